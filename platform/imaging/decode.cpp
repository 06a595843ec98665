// The decode entry: what an image's header says, which decoder takes it, and the last few
// decodes of this thread, so that icons that share one image decode it once.
#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/imaging/image.h"
#include "platform/imaging/png/png_decode.h"

namespace imaging {

namespace {

constexpr uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};

bool ValidSide(int64_t side) { return side >= 1 && side <= kMaxIconSide; }

bool IsPngStream(Bytes image) {
    if (!image.Has(0, 8)) return false;
    for (size_t i = 0; i < 8; ++i) {
        if (image.U8(i) != kPngSignature[i]) return false;
    }
    return true;
}

bool PeekPng(Bytes image, ImageFacts* facts) {
    // Signature, then the IHDR chunk: length 13, "IHDR", width, height, depth, colour type.
    if (!image.Has(0, 8 + 8 + 13) || image.U32BigEndian(8) != 13 ||
        image.U32BigEndian(12) != 0x49484452u) {
        return false;
    }
    const uint32_t width = image.U32BigEndian(16);
    const uint32_t height = image.U32BigEndian(20);
    if (!ValidSide(width) || !ValidSide(height)) return false;
    const int depth = image.U8(24);
    const int channels[7] = {1, 0, 3, 1, 2, 0, 4};
    const int colourType = image.U8(25);
    if (colourType > 6 || channels[colourType] == 0) return false;
    const int bits = colourType == 3 ? depth : depth * channels[colourType];
    facts->width = static_cast<int32_t>(width);
    facts->height = static_cast<int32_t>(height);
    facts->bitsPerPixel = bits > 32 ? 32 : bits;
    facts->png = true;
    return true;
}


// A PNG image decoded lately: its bytes, the size it was decoded to, what its rows cost against
// the budget, and the result (or none, for bytes that cannot be decoded whatever the budget).
struct Decoded {
    std::vector<uint8_t> bytes;
    int32_t width = 0;
    int32_t height = 0;
    uint64_t charged = 0;
    bool ok = false;
    DecodedImage image;
};

// The decodes kept: two, the last used first, of images whose rows cost at least 64 KiB to
// inflate, from streams of at most 2 MiB, decoded to at most 256 x 256 pixels. Smaller images
// decode about as fast as their bytes are compared; larger ones are decoded for a program's own
// use at their own size, once.
constexpr size_t kKept = 2;
constexpr uint64_t kKeptRows = 64u << 10;
constexpr uint64_t kKeptStream = 2u << 20;
constexpr int64_t kKeptPixels = 256 * 256;

std::vector<std::unique_ptr<Decoded>>& Kept() {
    thread_local std::vector<std::unique_ptr<Decoded>> kept;
    return kept;
}

bool DecodePngKept(Bytes image, DecodedImage* out, const DecodeTo& to) {
    ImageFacts facts;
    if (!PeekImage(image, &facts)) return false;
    const int32_t width = to.width > 0 ? to.width : facts.width, height = to.height > 0 ? to.height : facts.height;
    const bool keepable = !to.once && image.size <= kKeptStream && int64_t{width} * height <= kKeptPixels;
    auto& kept = Kept();
    for (size_t i = 0; keepable && i < kept.size(); ++i) {
        Decoded& d = *kept[i];
        if (d.width != width || d.height != height || d.bytes.size() != image.size ||
            std::memcmp(d.bytes.data(), image.data, image.size) != 0) {
            continue;
        }
        std::rotate(kept.begin(), kept.begin() + static_cast<std::ptrdiff_t>(i),
                    kept.begin() + static_cast<std::ptrdiff_t>(i) + 1);
        // The call pays for the rows as if it inflated them.
        if (to.budget != nullptr && !to.budget->Inflate(d.charged)) return false;
        if (!d.ok) return false;
        *out = kept.front()->image;
        return true;
    }
    uint64_t charged = 0;
    const bool ok = png::Decode(image, out, to, &charged);
    // A decode that the budget ended says nothing of the bytes; one refused before its rows were
    // accounted for cost nothing to find out.
    if (!keepable || charged < kKeptRows || (!ok && to.budget != nullptr && to.budget->spent())) return ok;
    auto d = std::make_unique<Decoded>();
    d->ok = ok;
    d->charged = charged;
    if (ok) d->image = *out;
    d->bytes.assign(image.data, image.data + image.size);
    d->width = width;
    d->height = height;
    if (kept.size() == kKept) kept.pop_back();
    kept.insert(kept.begin(), std::move(d));
    return ok;
}

}  // namespace

bool IsPng(Bytes image) { return IsPngStream(image); }

bool PeekImage(Bytes image, ImageFacts* facts) {
    if (IsPngStream(image)) return PeekPng(image, facts);
    if (!image.Has(0, 40)) return false;
    const uint32_t headerSize = image.U32(0);
    const int64_t width = image.I32(4);
    const int64_t doubledHeight = image.I32(8);
    const int bits = image.U16(14);
    if (headerSize < 40 || !image.Has(0, headerSize)) return false;
    if (!ValidSide(width) || !ValidSide(doubledHeight / 2) || !ValidDepth(bits)) return false;
    facts->width = static_cast<int32_t>(width);
    facts->height = static_cast<int32_t>(doubledHeight / 2);
    facts->bitsPerPixel = bits;
    facts->png = false;
    return true;
}

bool DecodeImage(Bytes image, DecodedImage* out, const DecodeTo& to) {
    return IsPngStream(image) ? DecodePngKept(image, out, to) : DecodeBitmapImage(image, out, to);
}

}  // namespace imaging
