// `morvane --list`: the listing of a file's icons as a model, read from the file, and the two
// ways it is printed. Each icon is printed as soon as it is read, so a file of many icons costs
// no more memory than one icon.
#pragma once
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "app/cli/icon_reading.h"

namespace cli {

class OutputWriter;

struct IconListing {
    uint32_t index = 0;
    GroupName group;
    std::vector<StoredImageFacts> images;
    Sha256 sha256;  // of the original icon file, for the JSON
};

const char* KindName(StoredImageFacts::Kind kind);  // "bitmap", "png" or "missing"

class ListingPrinter {
public:
    virtual ~ListingPrinter() = default;
    // Before the icons of the file at `path` (as given).
    virtual void BeginFile(const std::string& path) = 0;
    // One icon of that file.
    virtual void Print(const IconListing& icon) = 0;
    // After the last file.
    virtual void Finish() {}
};

// Reads the listing of the file at `path` into `printer`: every icon, in the order and count the
// window shows; with `storedBytes`, each image's stored size too (the JSON gives it, the text
// does not); with `mainOnly`, icon 0 alone, the one Windows shows for the file. Why the file
// could not be read, in English; empty when it could.
std::string ListFile(const std::string& path, bool storedBytes, bool mainOnly, ListingPrinter& printer);

// One line per icon, its fields separated by tabs: the file, the index, the group's name or id
// ("-" for none), then for each image "WxH B-bit KIND". Names and paths are escaped for the
// terminal (EscapedForTerminal), so a field never holds a tab or a line break.
class TextListingPrinter : public ListingPrinter {
public:
    explicit TextListingPrinter(OutputWriter& out) : out_(out) {}
    void BeginFile(const std::string& path) override;
    void Print(const IconListing& icon) override;

private:
    OutputWriter& out_;
    std::string path_;  // escaped
};

// One JSON array of every icon of every file, an icon a line, each icon's object written by
// nlohmann-json: {"file", "index", "group" (null, {"id": N} or {"name": TEXT}), "sha256" (of
// the file --extract --format ico writes; null when none can be made), "images": [{"width",
// "height", "bits", "kind", "bytes", "sha256" (of the bytes stored; null when none are)}]}. The output is always well-formed UTF-8: a
// name or path that is not has each stray byte as U+FFFD in its text and, beside it, its exact
// bytes in hexadecimal ("file_hex", "name_hex"). With `lines` (--json-lines), the same objects
// each on a line of its own, with no array around them.
class JsonListingPrinter : public ListingPrinter {
public:
    explicit JsonListingPrinter(OutputWriter& out, bool lines = false);
    ~JsonListingPrinter() override;
    void BeginFile(const std::string& path) override;
    void Print(const IconListing& icon) override;
    void Finish() override;

private:
    struct FileObject;
    OutputWriter& out_;
    std::unique_ptr<FileObject> file_;
    bool lines_ = false;
    bool first_ = true;
};

}  // namespace cli
