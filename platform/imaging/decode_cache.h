// The last few PNG images decoded, for a caller that decodes the same images again: the icons
// of a file that share one large image then inflate it once. Kept by the caller that wants it
// (the shell's ExtractIconA keeps one for its thread), never inside the decoders.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/imaging/image.h"

namespace imaging {

class DecodeCache {
public:
    DecodeCache();
    ~DecodeCache();
    DecodeCache(const DecodeCache&) = delete;
    DecodeCache& operator=(const DecodeCache&) = delete;

    // DecodeImage, but the same PNG bytes decoded to the same size as one of the last few
    // decodes kept here are taken from it (their rows are still counted against the budget).
    // Only decodes to the platform's icon (PixelFormat::kIcon) are kept and taken.
    bool Decode(Bytes image, DecodedImage* out, const DecodeTo& to = {});

private:
    struct Decoded;
    std::vector<std::unique_ptr<Decoded>> kept_;  // the last used first
};

}  // namespace imaging
