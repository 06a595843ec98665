// The thumbnail: the image of the first icon that suits the size, drawn as RGBA and brought to
// fit by the imaging layer, and written as a PNG file.
#include "thumbnailer/thumbnail.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/imaging/png/png_format.h"
#include "platform/imaging/png/png_header.h"
#include "platform/imaging/png/png_write.h"
#include "platform/imaging/resample.h"

#include "platform/shell/image_ranking.h"

namespace thumbnail {

using win::icons::Bytes;
using win::icons::ImageFacts;
using win::icons::StoredIcon;

std::vector<size_t> Preference(const StoredIcon& icon, int size) {
    return win::icons::RankStoredImages(icon, win::icons::ImagePolicy::AtLeastSize, size);
}

bool DecodePicture(Bytes image, win::icons::Source& budget, Picture* out) {
    win::icons::DecodedImage decoded;
    // At its own size, against the call's budgets: its colour, and its mask where its alpha
    // does not say all.
    return win::icons::DecodeImage(image, &decoded, {.format = imaging::PixelFormat::kColour, .budget = &budget}) &&
           imaging::ToPicture(decoded.image, out);
}

bool MakeThumbnail(win::icons::Source& file, int size, Picture* out) {
    if (size < 1 || size > kMaxSize) return false;
    size = std::min(size, kMaxDrawn);
    const StoredIcon icon = win::icons::GroupImages(file, {false, 0});
    if (file.spent()) return false;
    // The best image that decodes: one that its header calls usable but that is damaged
    // further in gives way to the next.
    for (size_t index : Preference(icon, size)) {
        Picture picture;
        if (DecodePicture(icon.images[index].image, file, &picture)) {
            *out = imaging::Fit(picture, size);
            return true;
        }
        if (file.spent()) return false;
    }
    return false;
}

namespace {

using imaging::png::EncodePng;

// Whether an image is a PNG that Fit halves, which can then be halved as its rows are decoded.
bool HalvedAsDecoded(const ImageFacts& facts, int size) {
    const Picture half = imaging::ShrunkSize(facts.width, facts.height, size);
    return facts.png && std::max(facts.width, facts.height) > size && facts.width == 2 * half.width &&
           facts.height == 2 * half.height;
}

// A PNG image halved as its rows are decoded (HalvedAsDecoded), without the image held whole,
// into the PNG stream of the halved rows; false when it does not decode whole.
bool HalvedPng(Bytes image, const ImageFacts& facts, int size, win::icons::Source& budget, std::vector<uint8_t>* png) {
    const Picture half = imaging::ShrunkSize(facts.width, facts.height, size);
    imaging::Halver halver(half.width, half.height, imaging::Halver::Layout::kPngRows);
    win::icons::DecodedImage decoded;
    if (!win::icons::DecodeImage(image, &decoded, {.format = imaging::PixelFormat::kRgbaRows, .budget = &budget, .sink = &halver}) ||
        decoded.image.width != facts.width || decoded.image.height != facts.height) {
        return false;
    }
    return imaging::png::EncodePngRows(half.width, half.height, halver.TakeRows().data(), png);
}

// The joined image data of a PNG image that is 8-bit RGBA without interlacing, whose chunks lie
// whole inside it up to its end chunk; false for any other image.
bool RgbaPngData(Bytes image, imaging::png::Header* header, std::vector<uint8_t>* data) {
    return imaging::png::ReadHeader(image, header) && header->bitDepth == 8 && header->colourType == imaging::png::kRgbAlpha &&
           header->compression == 0 && header->filter == 0 && header->interlace == 0 &&
           imaging::png::JoinedImageData(image, data);
}

}  // namespace

bool MakeThumbnailPng(win::icons::Source& file, int size, std::vector<uint8_t>* png) {
    if (size < 1 || size > kMaxSize) return false;
    size = std::min(size, kMaxDrawn);
    const StoredIcon icon = win::icons::GroupImages(file, {false, 0});
    if (file.spent()) return false;
    for (size_t index : Preference(icon, size)) {
        const Bytes image = icon.images[index].image;
        ImageFacts facts;
        win::icons::PeekImage(image, &facts);
        const int side = std::max(facts.width, facts.height);
        imaging::png::Header header;
        std::vector<uint8_t> data;
        if (side <= size && size < 2 * side && RgbaPngData(image, &header, &data)) {
            // A PNG of the pixels that the thumbnail shows as they are: its compressed rows are
            // the thumbnail's, once they have decoded whole (handed to a sink that keeps
            // nothing), in a stream of their own.
            imaging::DiscardRows nothing;
            win::icons::DecodedImage decoded;
            if (win::icons::DecodeImage(image, &decoded, {.format = imaging::PixelFormat::kRgbaRows, .budget = &file, .sink = &nothing}) &&
                static_cast<uint32_t>(decoded.image.width) == header.width &&
                static_cast<uint32_t>(decoded.image.height) == header.height) {
                imaging::png::AssemblePng(header.width, header.height, data.data(), data.size(), png);
                return true;
            }
        } else if (HalvedAsDecoded(facts, size)) {
            if (HalvedPng(image, facts, size, file, png)) return true;
        } else {
            Picture picture;
            if (DecodePicture(image, file, &picture)) return EncodePng(imaging::Fit(picture, size), png);
        }
        if (file.spent()) return false;
    }
    return false;
}

std::string WritePng(const std::string& path, const Picture& picture) {
    std::vector<uint8_t> png;
    if (!EncodePng(picture, &png)) return "cannot make the PNG stream";
    return WritePngStream(path, png);
}

}  // namespace thumbnail
