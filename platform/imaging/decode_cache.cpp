// The decode cache: a decode is kept when it cost enough to inflate and its stream and picture
// are small enough to keep; a later decode of the same bytes at the same size takes it.
#include "platform/imaging/decode_cache.h"

#include <algorithm>
#include <cstring>

#include "platform/imaging/png/png_decode.h"

namespace imaging {

namespace {

// The decodes kept: two, the last used first, of images whose rows cost at least 64 KiB to
// inflate, from streams of at most 2 MiB, decoded to at most 256 x 256 pixels. Smaller images
// decode about as fast as their bytes are compared; larger ones are decoded for a program's own
// use at their own size, once.
constexpr size_t kKept = 2;
constexpr uint64_t kKeptRows = 64u << 10;
constexpr uint64_t kKeptStream = 2u << 20;
constexpr int64_t kKeptPixels = 256 * 256;

}  // namespace

// A PNG image decoded lately: its bytes, the size it was decoded to, what its rows cost against
// the budget, and the result (or none, for bytes that cannot be decoded whatever the budget).
struct DecodeCache::Decoded {
    std::vector<uint8_t> bytes;
    int32_t width = 0;
    int32_t height = 0;
    uint64_t charged = 0;
    bool ok = false;
    DecodedImage image;
};

DecodeCache::DecodeCache() = default;
DecodeCache::~DecodeCache() = default;

bool DecodeCache::Decode(Bytes image, DecodedImage* out, const DecodeTo& to) {
    if (!IsPng(image) || to.format != PixelFormat::kIcon) return DecodeImage(image, out, to);
    ImageFacts facts;
    if (!PeekImage(image, &facts)) return false;
    const int32_t width = to.width > 0 ? to.width : facts.width, height = to.height > 0 ? to.height : facts.height;
    const bool keepable = image.size <= kKeptStream && int64_t{width} * height <= kKeptPixels;
    for (size_t i = 0; keepable && i < kept_.size(); ++i) {
        Decoded& d = *kept_[i];
        if (d.width != width || d.height != height || d.bytes.size() != image.size ||
            std::memcmp(d.bytes.data(), image.data, image.size) != 0) {
            continue;
        }
        std::rotate(kept_.begin(), kept_.begin() + static_cast<std::ptrdiff_t>(i),
                    kept_.begin() + static_cast<std::ptrdiff_t>(i) + 1);
        // The call pays for the rows as if it inflated them.
        if (to.budget != nullptr && !to.budget->Inflate(d.charged)) return false;
        if (!d.ok) return false;
        *out = kept_.front()->image;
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
    if (kept_.size() == kKept) kept_.pop_back();
    kept_.insert(kept_.begin(), std::move(d));
    return ok;
}

}  // namespace imaging
