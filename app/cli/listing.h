// `morvane --list`: the listing of a file's icons as a model, read from the file, and the two
// ways it is printed. Each file's listing is printed once read, so a file of many icons costs
// memory in proportion to itself only.
#pragma once
#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include "app/cli/icon_reading.h"

namespace cli {

struct IconListing {
    uint32_t index = 0;
    GroupName group;
    std::vector<StoredImageFacts> images;
};

struct FileListing {
    std::string path;     // as given
    std::string problem;  // why it could not be read (in English); empty when it was
    std::vector<IconListing> icons;
};

// Reads the listing of the file at `path`: every icon, in the order and count the window shows.
FileListing ReadListing(const std::string& path);

const char* KindName(StoredImageFacts::Kind kind);  // "bitmap", "png" or "missing"

class ListingPrinter {
public:
    virtual ~ListingPrinter() = default;
    virtual void Print(const FileListing& listing) = 0;
    // After the last file.
    virtual void Finish() {}
};

// One line per icon, its fields separated by tabs: the file, the index, the group's name or id
// ("-" for none), then for each image "WxH B-bit KIND". Names and paths are escaped for the
// terminal (EscapedForTerminal), so a field never holds a tab or a line break.
class TextListingPrinter : public ListingPrinter {
public:
    explicit TextListingPrinter(std::ostream& out) : out_(out) {}
    void Print(const FileListing& listing) override;

private:
    std::ostream& out_;
};

// One JSON array of every icon of every file, an icon a line, each icon's object written by
// nlohmann-json: {"file", "index", "group" (null, {"id": N} or {"name": TEXT}), "images":
// [{"width", "height", "bits", "kind", "bytes"}]}. The output is always well-formed UTF-8: a
// name or path that is not has each stray byte as U+FFFD in its text and, beside it, its exact
// bytes in hexadecimal ("file_hex", "name_hex").
class JsonListingPrinter : public ListingPrinter {
public:
    explicit JsonListingPrinter(std::ostream& out) : out_(out) {}
    void Print(const FileListing& listing) override;
    void Finish() override;

private:
    std::ostream& out_;
    bool first_ = true;
};

}  // namespace cli
