// The JSON printer of the listing. Every object is made and written by nlohmann-json; only the
// array that holds them is opened, separated and closed here, so that the icons stream out one
// a line as they are read.
#include <nlohmann/json.hpp>

#include <ostream>

#include "app/cli/listing.h"
#include "app/cli/text_data.h"

namespace cli {

namespace {

using Json = nlohmann::ordered_json;

// Puts `text` under `key`, well-formed; with its exact bytes under key + "_hex" when it was not.
void PutText(Json& object, const std::string& key, const std::string& text) {
    bool replaced = false;
    object[key] = WellFormedUtf8(text, &replaced);
    if (replaced) object[key + "_hex"] = HexBytes(text);
}

Json IconObject(const std::string& path, const IconListing& icon) {
    Json object = Json::object();
    PutText(object, "file", path);
    object["index"] = icon.index;
    if (!icon.group.found) {
        object["group"] = nullptr;
    } else if (icon.group.text.empty()) {
        object["group"] = {{"id", icon.group.id}};
    } else {
        Json group = Json::object();
        PutText(group, "name", icon.group.text);
        object["group"] = std::move(group);
    }
    Json images = Json::array();
    for (const StoredImageFacts& image : icon.images) {
        images.push_back({{"width", image.width},
                          {"height", image.height},
                          {"bits", image.bits},
                          {"kind", KindName(image.kind)},
                          {"bytes", image.storedBytes}});
    }
    object["images"] = std::move(images);
    return object;
}

}  // namespace

void JsonListingPrinter::Print(const FileListing& listing) {
    for (const IconListing& icon : listing.icons) {
        out_ << (first_ ? "[\n  " : ",\n  ") << IconObject(listing.path, icon).dump();
        first_ = false;
    }
}

void JsonListingPrinter::Finish() { out_ << (first_ ? "[]\n" : "\n]\n"); }

}  // namespace cli
