#include "app/cli/listing.h"

#include <ostream>

#include "app/cli/text_data.h"

namespace cli {

FileListing ReadListing(const std::string& path) {
    FileListing listing;
    listing.path = path;
    InputFile file(path);
    listing.problem = file.Problem();
    const uint32_t count = file.Count();
    listing.icons.reserve(count);
    for (uint32_t index = 0; index < count; ++index) {
        InputFile::Icon icon = file.Describe(index);
        listing.icons.push_back({index, std::move(icon.group), std::move(icon.images)});
    }
    return listing;
}

const char* KindName(StoredImageFacts::Kind kind) {
    switch (kind) {
    case StoredImageFacts::Kind::Bitmap: return "bitmap";
    case StoredImageFacts::Kind::Png: return "png";
    case StoredImageFacts::Kind::Missing: break;
    }
    return "missing";
}

void TextListingPrinter::Print(const FileListing& listing) {
    const std::string path = EscapedForTerminal(listing.path);
    for (const IconListing& icon : listing.icons) {
        out_ << path << '\t' << icon.index << '\t';
        if (!icon.group.found) {
            out_ << '-';
        } else if (icon.group.text.empty()) {
            out_ << icon.group.id;
        } else {
            out_ << EscapedForTerminal(icon.group.text);
        }
        for (const StoredImageFacts& image : icon.images)
            out_ << '\t' << image.width << 'x' << image.height << ' ' << image.bits << "-bit " << KindName(image.kind);
        out_ << '\n';
    }
}

}  // namespace cli
