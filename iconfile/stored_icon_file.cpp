// The original icon file and the PNG file of an icon's image.
#include "iconfile/stored_icon_file.h"

#include <algorithm>
#include <cstdlib>
#include <unordered_map>

#include "platform/imaging/png/png_write.h"
#include "platform/imaging/rgba.h"
#include "platform/rtl/little_endian.h"
#include "platform/shell/image_ranking.h"

namespace iconfile {

namespace {

// The image for a PNG, decoded: the images are ranked by their headers and decoded in that order
// until one decodes, so that usually one image is decoded. -1 when none does.
int BestDecoded(const win::icons::StoredIcon& icon, int size, imaging::DecodedImage* decoded) {
    using win::icons::ImagePolicy;
    const ImagePolicy policy = size > 0 ? ImagePolicy::NearestSize : ImagePolicy::Largest;
    for (size_t index : win::icons::RankStoredImages(icon, policy, size)) {
        if (imaging::DecodeImage(icon.images[index].image, decoded)) return static_cast<int>(index);
    }
    return -1;
}

// The PNG file (8-bit RGBA) of a decoded image, by the imaging layer's one conversion to RGBA
// and its one PNG writer.
std::vector<uint8_t> PngOf(const win::IconImage& image) {
    imaging::Picture picture;
    std::vector<uint8_t> out;
    if (!imaging::ToPicture(image, &picture) || !imaging::png::EncodePng(picture, &out)) return {};
    return out;
}

}  // namespace

EIconTooLarge::EIconTooLarge()
    : rtl::Exception("the icon is too large to save (over " + std::to_string(imaging::kMaxSavedBytes >> 20) + " MiB)") {}

const char* ExtensionOf(SaveKind kind) { return kind == SaveKind::Png ? ".png" : ".ico"; }

std::string SerialText(int32_t n, int32_t digits) {
    // Six zeros go in front and the last `digits` characters are kept: 42 with 4 digits gives
    // "0042", 12345 with 3 gives "345". The padding ends at those six zeros, so 7 with 10 digits
    // gives just "0000007".
    const std::string text = "000000" + std::to_string(n);
    if (digits <= 0) return "";
    if (static_cast<size_t>(digits) >= text.size()) return text;
    return text.substr(text.size() - static_cast<size_t>(digits));
}

namespace {

// The icon file of the images `present` of `icon`, in that order (see OriginalIconFile).
std::vector<uint8_t> IconFileOf(const win::icons::StoredIcon& icon,
                                const std::vector<const win::icons::StoredImage*>& present) {
    // Each entry with its image's offset in the file written; an image that several entries
    // name (the same view of the source's bytes) is written once, at the offset of its first
    // entry, and its later entries give that offset too. An icon directory's entry names its
    // image by size and offset alone and nothing in the format says that two entries' ranges
    // are apart, so readers take each entry's bytes where it says, as the file being saved had
    // them. An icon whose images are all its own is written as before: images back to back.
    if (present.empty()) return {};
    std::vector<uint32_t> offsets(present.size());
    std::vector<size_t> written;  // the entries whose images are written, in order
    std::unordered_map<imaging::Bytes, uint32_t, win::icons::SameView, win::icons::SameView> writtenAt;
    uint64_t end = 6 + 16 * uint64_t{present.size()};
    for (size_t i = 0; i < present.size(); ++i) {
        const imaging::Bytes stored = present[i]->stored;
        if (const auto same = writtenAt.find(stored); same != writtenAt.end()) {
            offsets[i] = same->second;
            continue;
        }
        // Checked before anything is allocated: a file may name many different pieces of the
        // bytes that one call holds.
        if (stored.size > imaging::kMaxSavedBytes - end) throw EIconTooLarge();
        offsets[i] = static_cast<uint32_t>(end);
        writtenAt.emplace(stored, offsets[i]);
        end += stored.size;
        written.push_back(i);
    }
    std::vector<uint8_t> out;
    out.reserve(static_cast<size_t>(end));
    rtl::PutLittle16(out, 0);
    rtl::PutLittle16(out, icon.cursor ? 2 : 1);
    rtl::PutLittle16(out, static_cast<uint32_t>(present.size()));
    for (size_t i = 0; i < present.size(); ++i) {
        const win::icons::StoredImage* image = present[i];
        out.push_back(static_cast<uint8_t>(image->width >= 256 ? 0 : image->width));
        out.push_back(static_cast<uint8_t>(image->height >= 256 ? 0 : image->height));
        out.push_back(image->colourCount);
        out.push_back(0);
        rtl::PutLittle16(out, image->planes);
        rtl::PutLittle16(out, image->bitCount);
        rtl::PutLittle32(out, static_cast<uint32_t>(image->stored.size));
        rtl::PutLittle32(out, offsets[i]);
    }
    for (size_t k : written) {
        const imaging::Bytes stored = present[k]->stored;
        out.insert(out.end(), stored.data, stored.data + stored.size);
    }
    return out;
}

}  // namespace

std::vector<uint8_t> OriginalIconFile(const win::icons::StoredIcon& icon) {
    std::vector<const win::icons::StoredImage*> present;
    for (const win::icons::StoredImage& image : icon.images) {
        if (image.stored.size != 0) present.push_back(&image);
    }
    return IconFileOf(icon, present);
}

std::vector<uint8_t> OneImageIconFile(const win::icons::StoredIcon& icon, int index) {
    if (index < 0 || static_cast<size_t>(index) >= icon.images.size()) return {};
    const win::icons::StoredImage& image = icon.images[static_cast<size_t>(index)];
    if (image.stored.size == 0) return {};
    return IconFileOf(icon, {&image});
}

// The result indexes icon.images and can be handed to PngFile, which decodes the image again and
// answers -1 with an empty file.
int PngImageIndex(const win::icons::StoredIcon& icon, int size) {
    imaging::DecodedImage decoded;
    return BestDecoded(icon, size, &decoded);
}

std::vector<uint8_t> PngFile(const win::icons::StoredIcon& icon, int index) {
    if (index < 0 || static_cast<size_t>(index) >= icon.images.size()) return {};
    imaging::DecodedImage decoded;
    if (!imaging::DecodeImage(icon.images[static_cast<size_t>(index)].image, &decoded)) return {};
    return PngOf(decoded.image);
}

std::vector<uint8_t> StoredIconFileBytes(const std::string& path, uint32_t index, SaveKind kind, int size) {
    const win::icons::IconContainer icons(path.c_str());
    win::icons::IconCall call(icons);
    return StoredIconFileBytes(call, index, kind, size);
}

std::vector<uint8_t> StoredIconFileBytes(win::icons::IconCall& call, uint32_t index, SaveKind kind, int size) {
    if (kind == SaveKind::Png) {
        const win::icons::StoredIcon icon = call.Images({false, index});
        imaging::DecodedImage decoded;
        return BestDecoded(icon, size, &decoded) < 0 ? std::vector<uint8_t>{} : PngOf(decoded.image);
    }
    const win::icons::StoredIcon icon = call.Images({false, index}, true);
    if (size > 0) {
        // The image a PNG of this size would show, as the one image of an icon file.
        imaging::DecodedImage decoded;
        return OneImageIconFile(icon, BestDecoded(icon, size, &decoded));
    }
    return OriginalIconFile(icon);
}

}  // namespace iconfile
