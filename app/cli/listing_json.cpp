// The JSON printer of the listing. Every object is made and written by nlohmann-json; only the
// array that holds them is opened, separated and closed here, so that the icons stream out one
// a line as they are read.
#include <nlohmann/json.hpp>

#include "app/cli/listing.h"
#include "app/cli/output_writer.h"
#include "app/cli/text_data.h"

namespace cli {

namespace {

using Json = nlohmann::ordered_json;

// Appends `value` under `key` to `object`, whose keys the caller keeps distinct: the object's
// members are a vector in their order, so this is one push, not a search.
void Put(Json& object, const char* key, Json value) { object.get_ref<Json::object_t&>().emplace_back(key, std::move(value)); }

// Puts `text` under `key`, well-formed; with its exact bytes under key + "_hex" when it was not.
void PutText(Json& object, const std::string& key, const std::string& text) {
    bool replaced = false;
    Put(object, key.c_str(), WellFormedUtf8(text, &replaced));
    if (replaced) Put(object, (key + "_hex").c_str(), HexBytes(text));
}

Json Digest(const Sha256& sha256) { return sha256.present ? Json(HexOf(sha256)) : Json(nullptr); }

Json GroupValue(const GroupName& group) {
    if (!group.found) return nullptr;
    Json value = Json::object();
    if (group.text.empty()) {
        Put(value, "id", group.id);
    } else {
        PutText(value, "name", group.text);
    }
    return value;
}

Json ImagesValue(const std::vector<StoredImageFacts>& images) {
    Json value = Json::array();
    Json::array_t& list = value.get_ref<Json::array_t&>();
    list.reserve(images.size());
    for (const StoredImageFacts& image : images) {
        Json object = Json::object();
        object.get_ref<Json::object_t&>().reserve(6);
        Put(object, "width", image.width);
        Put(object, "height", image.height);
        Put(object, "bits", image.bits);
        Put(object, "kind", KindName(image.kind));
        Put(object, "bytes", image.storedBytes);
        Put(object, "sha256", Digest(image.sha256));
        list.push_back(std::move(object));
    }
    return value;
}

}  // namespace

// One object for a file's icons: its path is made once, the rest each icon in turn.
struct JsonListingPrinter::FileObject {
    Json object = Json::object();
};

JsonListingPrinter::JsonListingPrinter(OutputWriter& out, bool lines)
    : out_(out), file_(std::make_unique<FileObject>()), lines_(lines) {}
JsonListingPrinter::~JsonListingPrinter() = default;

void JsonListingPrinter::BeginFile(const std::string& path) {
    Json& object = file_->object;
    object = Json::object();
    PutText(object, "file", path);
    Put(object, "index", 0);
    Put(object, "group", nullptr);
    Put(object, "sha256", nullptr);
    Put(object, "images", Json::array());
}

void JsonListingPrinter::Print(const IconListing& icon) {
    Json::object_t& members = file_->object.get_ref<Json::object_t&>();
    members.end()[-4].second = icon.index;
    members.end()[-3].second = GroupValue(icon.group);
    members.end()[-2].second = Digest(icon.sha256);
    members.end()[-1].second = ImagesValue(icon.images);
    if (!lines_) out_.Put(first_ ? "[\n  " : ",\n  ");
    out_.Put(file_->object.dump());
    if (lines_) out_.Put('\n');
    first_ = false;
}

void JsonListingPrinter::Finish() {
    if (!lines_) out_.Put(first_ ? "[]\n" : "\n]\n");
}

}  // namespace cli
