// --list and --extract: the readers of the window and the saves of the window, without it.
#include "app/icon_tool.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <ostream>
#include <sstream>

#include "iconfile/correct_icon_file.h"
#include "iconfile/stored_icon_file.h"
#include "platform/rtl/rtl.h"
#include "platform/rtl/safe_save.h"
#include "platform/shell/icon_container.h"
#include "platform/shell/icon_readers.h"
#include "platform/shell/shell.h"
#include "platform/vcl/icon_file_writer.h"

namespace app {

namespace {

// Turns an argument list into one options record, then either describes the icons of the given
// files or saves them as separate files. RunIconTool drives it: Parse fills the record, and no
// input is opened unless that succeeds; then List or Extract walks the files in the order given.
// Both go on after an input that is not a regular file and return 1 at the end. The listing goes
// to the output stream; problems, progress and the extraction summary go to the error stream. The
// argument list must not be empty, because Parse reads its first element unchecked.
struct Options {
    bool list = false;
    bool json = false;
    std::string format = "ico16";
    std::vector<uint32_t> indexes;  // empty: every icon
    // 0 means that --size was not given; Parse accepts nothing below 1, so the two cannot be
    // confused.
    int size = 0;
    std::string output = ".";
    std::string prefix = "icon";
    int digits = 3;
    int start = 0;
    std::vector<std::string> files;
};

// Takes plain decimal digits only, so a sign or a blank is refused, while "007" reads as 7.
// `*value` is written only on success.
bool ReadNumber(const std::string& text, int min, int max, int* value) {
    // Nine digits reach at most 999999999, which fits an int, so std::stoi below cannot throw.
    if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos) return false;
    const int v = std::stoi(text);
    if (v < min || v > max) return false;
    *value = v;
    return true;
}

// Parses the options; an empty text when they are sound, else what is wrong.
std::string Parse(const std::vector<std::string>& arguments, Options* o) {
    o->list = arguments.front() == "--list";
    bool options = true;
    for (size_t i = 1; i < arguments.size(); ++i) {
        const std::string& a = arguments[i];
        // A lone "-" and an empty argument count as files. After the first file everything is a
        // file: in `--list a.dll --json` the last word is taken as a file name.
        if (!options || a.size() < 2 || a[0] != '-') {
            o->files.push_back(a);
            options = false;  // options come before the files
            continue;
        }
        if (a == "--") {
            options = false;
            continue;
        }
        // Moves the loop's own index on, so the value is not read again as an option. The next
        // argument is taken whatever it looks like, even with a leading "-"; false means that
        // there is none.
        auto value = [&](std::string* v) {
            if (i + 1 >= arguments.size()) return false;
            *v = arguments[++i];
            return true;
        };
        std::string v;
        if (o->list && a == "--json") {
            o->json = true;
        } else if (!o->list && a == "--format") {
            if (!value(&v) || (v != "ico16" && v != "ico" && v != "png")) return "--format takes ico16, ico or png";
            o->format = v;
        } else if (!o->list && a == "--index") {
            if (!value(&v)) return "--index takes numbers";
            std::stringstream list(v);
            // An empty item between commas is refused by ReadNumber: "1,,2" fails. Order and
            // repeats are kept, and a second --index adds to the first, where the other options
            // replace their earlier value.
            for (std::string item; std::getline(list, item, ',');) {
                int n = 0;
                if (!ReadNumber(item, 0, 0x7FFFFFFF, &n)) return "--index takes numbers separated by commas";
                o->indexes.push_back(static_cast<uint32_t>(n));
            }
        } else if (!o->list && a == "--size") {
            if (!value(&v) || !ReadNumber(v, 1, 1024, &o->size)) return "--size takes 1 to 1024";
        } else if (!o->list && a == "--output") {
            if (!value(&o->output) || o->output.empty()) return "--output takes a folder";
        } else if (!o->list && a == "--prefix") {
            // The prefix is joined to the folder and the number as text, so a '/' in it would
            // change the folder that is written to.
            if (!value(&o->prefix) || o->prefix.find('/') != std::string::npos) return "--prefix takes a name without '/'";
        } else if (!o->list && a == "--digits") {
            if (!value(&v) || !ReadNumber(v, 0, 9, &o->digits)) return "--digits takes 0 to 9";
        } else if (!o->list && a == "--start") {
            // Start and a number from --index are each at most 999999999, so their sum in Extract,
            // at most 1999999998, still fits an int.
            if (!value(&v) || !ReadNumber(v, 0, 999999999, &o->start)) return "--start takes a number";
        } else {
            return "unknown option '" + a + "'";
        }
    }
    if (o->files.empty()) return "no FILE given";
    return {};
}

std::string JsonString(const std::string& s) {
    std::string out = "\"";
    for (unsigned char c : s) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20) {
            static const char hex[] = "0123456789abcdef";
            out += "\\u00";
            out += hex[c >> 4];
            out += hex[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

// A tab or line break in a name would break the line into fields: written as a blank.
std::string Field(std::string s) {
    for (char& c : s) {
        if (c == '\t' || c == '\n' || c == '\r') c = ' ';
    }
    return s;
}

// With --json the icons of all files share one flat array, so each object repeats its file's name.
int List(const Options& o, std::ostream& out, std::ostream& err) {
    int status = 0;
    bool first = true;
    if (o.json) out << "[";
    for (const std::string& path : o.files) {
        if (!std::filesystem::is_regular_file(path)) {
            err << "morvane: " << path << ": not a readable file\n";
            status = 1;
            continue;
        }
        // Opened and recognised once; each icon is read through a call of its own, with the
        // budgets of a call.
        const win::icons::IconContainer container(path.c_str());
        const uint32_t count = container.Count();
        for (uint32_t index = 0; index < count; ++index) {
            win::icons::IconCall file(container);
            const win::icons::StoredIcon icon = file.Images({false, index});
            const win::icons::ResourceName name = file.Name(index);
            // For the tab-separated line: the name, else the id as digits, else empty, which is
            // printed as "-". The JSON branch keeps the cases apart, so a group named "12" and the
            // id 12 differ there.
            const std::string group = !name.found ? "" : name.text.empty() ? std::to_string(name.id) : name.text;
            if (o.json) {
                out << (first ? "\n" : ",\n") << "  {\"file\": " << JsonString(path) << ", \"index\": " << index
                    << ", \"group\": ";
                if (!name.found) {
                    out << "null";
                } else if (name.text.empty()) {
                    out << "{\"id\": " << name.id << "}";
                } else {
                    out << "{\"name\": " << JsonString(name.text) << "}";
                }
                out << ", \"images\": [";
            } else {
                out << Field(path) << '\t' << index << '\t' << (group.empty() ? "-" : Field(group));
            }
            bool firstImage = true;
            for (const win::icons::StoredImage& image : icon.images) {
                imaging::ImageFacts facts;
                const bool usable = imaging::PeekImage(image.image, &facts);
                // The image's own header is preferred; when it cannot be read, the size and depth
                // recorded with the stored image are shown and the kind is "missing".
                const int width = usable ? facts.width : image.width, height = usable ? facts.height : image.height;
                const int bits = usable ? facts.bitsPerPixel : image.bitCount;
                const char* kind = !usable ? "missing" : facts.png ? "png" : "bitmap";
                if (o.json) {
                    out << (firstImage ? "" : ", ") << "{\"width\": " << width << ", \"height\": " << height
                        << ", \"bits\": " << bits << ", \"kind\": \"" << kind << "\"}";
                } else {
                    out << '\t' << width << 'x' << height << ' ' << bits << "-bit " << kind;
                }
                firstImage = false;
            }
            out << (o.json ? "]}" : "\n");
            first = false;
        }
    }
    // Separators are written before each object, so `first` is still true only when no icon was
    // listed, and the array then closes as "[]".
    if (o.json) out << (first ? "]\n" : "\n]\n");
    return status;
}

// Tries every requested icon of every file; one failure is reported and counted without stopping
// the rest. A single failure makes the status 1.
int Extract(const Options& o, std::ostream& err, bool progress) {
    const iconfile::SaveKind kind = o.format == "png"   ? iconfile::SaveKind::Png
                                    : o.format == "ico" ? iconfile::SaveKind::Original
                                                        : iconfile::SaveKind::SixteenColours;
    int written = 0, failed = 0;
    // Counts the files given, not those that could be read, so names do not depend on whether
    // another input is missing.
    const bool several = o.files.size() > 1;
    for (const std::string& path : o.files) {
        if (!std::filesystem::is_regular_file(path)) {
            err << "morvane: " << path << ": not a readable file\n";
            ++failed;
            continue;
        }
        // Opened and recognised once; each icon is read through a call of its own, with the
        // budgets of a call.
        const win::icons::IconContainer container(path.c_str());
        const uint32_t count = container.Count();
        // A fresh copy for each file: without --index it is filled from this file's own count,
        // which must not carry over to the next.
        std::vector<uint32_t> indexes = o.indexes;
        if (indexes.empty()) {
            for (uint32_t i = 0; i < count; ++i) indexes.push_back(i);
        }
        const std::string stem = std::filesystem::path(path).stem().string();
        // Files that replace earlier ones wait for one sync for the lot, as in the window.
        rtl::ReplacementBatch replacements;
        size_t done = 0;
        for (uint32_t index : indexes) {
            // The number comes from the icon's index, not its place in the list: with --start 10,
            // icon 2 gets 12 even if it is the only one asked for. Built outside the try so that
            // the handler can name the file.
            const std::string name = o.output + "/" + (several ? stem + "-" : "") + o.prefix +
                                     iconfile::SerialText(o.start + static_cast<int>(index), o.digits) + iconfile::ExtensionOf(kind);
            try {
                // Only --index can ask for an icon past the end; throwing sends it through the
                // same report as a failed save.
                if (index >= count) throw rtl::Exception("no such icon");
                if (kind == iconfile::SaveKind::SixteenColours) {
                    const win::HICON icon = container.Extract(index);
                    if (icon == 0) throw rtl::EInvalidGraphic(rtl::kInvalidIconMessage);
                    // Destroys the icon handle on every way out, including an exception from the
                    // writing below. Declared before `file`, it is released after it.
                    struct Release {
                        win::HICON icon;
                        ~Release() { win::DestroyIcon(icon); }
                    } release{icon};
                    rtl::SafeSave file(name, &replacements);
                    vcl::WriteIconFile(icon, file);
                    // Works on the file just written, so it has to follow WriteIconFile.
                    CorrectIconFile(file);
                } else {
                    win::icons::IconCall file(container);
                    const std::vector<uint8_t> bytes = iconfile::StoredIconFileBytes(file, index, kind, o.size);
                    if (bytes.empty()) throw rtl::EInvalidGraphic(rtl::kInvalidIconMessage);
                    vcl::WriteFileSafely(bytes, name, &replacements);
                }
                ++written;
            } catch (const rtl::Exception& e) {
                err << "morvane: " << path << ": icon " << index << ": " << name << ": " << e.Message() << "\n";
                ++failed;
            }
            // `done` advances only when progress is shown and at least 500 icons are wanted,
            // because the conditions before it short-circuit. Failed icons count too, and the line
            // is rewritten at 100, 200 and so on.
            if (progress && indexes.size() >= 500 && ++done % 100 == 0) {
                err << "\r" << path << ": " << done << " / " << indexes.size() << std::flush;
            }
        }
        try {
            // Called explicitly so that an error in the batch is caught and counted, as one
            // failure for the whole file.
            replacements.Finish();
        } catch (const rtl::Exception& e) {
            err << "morvane: " << path << ": " << e.Message() << "\n";
            ++failed;
        }
        // Clears the progress line so that the next message starts on an empty one.
        if (progress && indexes.size() >= 500) err << "\r\033[K";
    }
    err << "morvane: " << written << " written, " << failed << " failed\n";
    return failed == 0 ? 0 : 1;
}

}  // namespace

// Looks at the first argument only: `--json --list` is not accepted.
bool WantsIconTool(const std::vector<std::string>& arguments) {
    return !arguments.empty() && (arguments.front() == "--list" || arguments.front() == "--extract");
}

// A usage error returns 2 before any file is touched. `progress` has no effect on a listing.
int RunIconTool(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err, bool progress) {
    Options options;
    const std::string problem = Parse(arguments, &options);
    if (!problem.empty()) {
        err << "morvane: " << problem << "\nTry 'morvane --help' for more information.\n";
        return 2;
    }
    return options.list ? List(options, out, err) : Extract(options, err, progress);
}

}  // namespace app
