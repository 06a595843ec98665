// --list and --extract: the readers of the window and the saves of the window, without it.
#include "app/cli/tool.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <filesystem>
#include <memory>
#include <new>
#include <ostream>
#include <unordered_map>

#include "app/cli/causes.h"
#include "app/cli/icon_reading.h"
#include "app/cli/listing.h"
#include "app/cli/output_file.h"
#include "app/cli/text_data.h"
#include "platform/rtl/rtl.h"

namespace cli {

namespace {

// "morvane: " and the escaped path, for a message about a file.
std::string About(const std::string& path) { return "morvane: " + EscapedForTerminal(path) + ": "; }

int List(const ToolOptions& o, std::ostream& out, std::ostream& err) {
    std::unique_ptr<ListingPrinter> printer;
    if (o.json) {
        printer = std::make_unique<JsonListingPrinter>(out);
    } else {
        printer = std::make_unique<TextListingPrinter>(out);
    }
    int status = 0;
    for (const std::string& path : o.files) {
        const FileListing listing = ReadListing(path);
        if (!listing.problem.empty()) {
            err << About(path) << listing.problem << "\n";
            status = 1;
        }
        printer->Print(listing);
    }
    printer->Finish();
    return status;
}

// The name icon `index` of the input `path` is written to: the prefix, the serial text and the
// extension, after the input's name and "-" when there are several inputs.
std::string NameOf(const ToolOptions& o, const std::string& path, uint32_t index) {
    const std::string stem = o.files.size() > 1 ? std::filesystem::path(path).stem().string() + "-" : "";
    return o.output + "/" + stem + o.prefix + iconfile::SerialText(o.start + static_cast<int>(index), o.digits) +
           iconfile::ExtensionOf(o.kind);
}

// Why nothing can be written into `folder`, in English; empty when it can be.
std::string OutputFolderProblem(const std::string& folder) {
    struct stat st;
    if (::stat(folder.c_str(), &st) != 0) return errno == ENOENT ? "no such folder" : SystemCause(errno);
    if (!S_ISDIR(st.st_mode)) return "not a folder";
    if (::access(folder.c_str(), W_OK | X_OK) != 0) return SystemCause(errno);
    return {};
}

// The icons of one input that a run writes: those asked for that the file has.
std::vector<uint32_t> IconsToWrite(const ToolOptions& o, uint32_t count) {
    std::vector<uint32_t> indexes;
    if (o.indexes.empty()) {
        for (uint32_t i = 0; i < count; ++i) indexes.push_back(i);
    } else {
        for (uint32_t i : o.indexes) {
            if (i < count) indexes.push_back(i);
        }
    }
    return indexes;
}

int DecimalDigits(uint64_t n) {
    int digits = 1;
    for (; n >= 10; n /= 10) ++digits;
    return digits;
}

// The names a run writes are settled before anything is written: the serial number's digits
// when none were given (enough for the largest number, at least the window's 3), and then no
// two icons may share a name, whether by too few digits or by two inputs of one name. Empty when
// the names are sound, else the usage error that says which two would meet.
std::string SettleNames(ToolOptions* o) {
    std::vector<std::pair<std::string, std::vector<uint32_t>>> inputs;
    uint64_t largest = 0;
    for (const std::string& path : o->files) {
        InputFile file(path);
        std::vector<uint32_t> indexes = IconsToWrite(*o, file.Count());
        for (uint32_t i : indexes) largest = std::max<uint64_t>(largest, static_cast<uint64_t>(o->start) + i);
        inputs.emplace_back(path, std::move(indexes));
    }
    if (largest > 0x7FFFFFFF) return "--start " + std::to_string(o->start) + " takes the serial numbers past 2147483647";
    if (o->digits < 0) o->digits = std::max(3, DecimalDigits(largest));
    std::unordered_map<std::string, std::pair<const std::string*, uint32_t>> written;
    for (const auto& [path, indexes] : inputs) {
        for (uint32_t index : indexes) {
            const auto [at, fresh] = written.try_emplace(NameOf(*o, path, index), &path, index);
            if (fresh) continue;
            return "icon " + std::to_string(at->second.second) + " of " + EscapedForTerminal(*at->second.first) + " and icon " +
                   std::to_string(index) + " of " + EscapedForTerminal(path) + " would both be written to " +
                   EscapedForTerminal(at->first) + " (see --digits, --start and --prefix)";
        }
    }
    return {};
}

int Extract(ToolOptions o, std::ostream& err, bool progress) {
    const std::string folderProblem = OutputFolderProblem(o.output);
    if (!folderProblem.empty()) {
        err << "morvane: " << EscapedForTerminal(o.output) << ": " << folderProblem << "; nothing written\n";
        return 1;
    }
    const std::string clash = SettleNames(&o);
    if (!clash.empty()) {
        err << "morvane: " << clash << "; nothing written\n";
        return 2;
    }
    const bool sixteen = o.kind == iconfile::SaveKind::SixteenColours;
    int written = 0, failed = 0;
    for (const std::string& path : o.files) {
        InputFile file(path);
        if (!file.Problem().empty()) {
            err << About(path) << file.Problem() << "\n";
            ++failed;
            continue;
        }
        const uint32_t count = file.Count();
        std::vector<uint32_t> indexes = o.indexes;
        if (indexes.empty()) {
            for (uint32_t i = 0; i < count; ++i) indexes.push_back(i);
        }
        // Files that replace earlier ones wait for one sync for the lot, as in the window.
        rtl::ReplacementBatch replacements;
        size_t done = 0;
        for (uint32_t index : indexes) {
            const std::string name = NameOf(o, path, index);
            try {
                if (index >= count) throw Failure("no such icon");
                const std::vector<uint8_t> bytes = file.SavedBytes(index, o.kind, o.size);
                if (bytes.empty()) throw Failure("not a valid icon image");
                WriteOutputFile(bytes, name, sixteen);
                ++written;
            } catch (const Failure& e) {
                err << About(path) << "icon " << index << ": " << EscapedForTerminal(name) << ": " << e.Cause() << "\n";
                ++failed;
            } catch (const rtl::Exception& e) {
                err << About(path) << "icon " << index << ": " << EscapedForTerminal(name) << ": " << EnglishCause(e) << "\n";
                ++failed;
            } catch (const std::bad_alloc&) {
                err << About(path) << "icon " << index << ": " << EscapedForTerminal(name) << ": out of memory\n";
                ++failed;
            }
            if (progress && indexes.size() >= 500 && ++done % 100 == 0) {
                err << "\r" << EscapedForTerminal(path) << ": " << done << " / " << indexes.size() << std::flush;
            }
        }
        try {
            replacements.Finish();
        } catch (const rtl::Exception& e) {
            err << About(path) << EnglishCause(e) << "\n";
            ++failed;
        }
        if (progress && indexes.size() >= 500) err << "\r\033[K";
    }
    err << "morvane: " << written << " written, " << failed << " failed\n";
    return failed == 0 ? 0 : 1;
}

}  // namespace

int RunTool(const ToolOptions& options, std::ostream& out, std::ostream& err, bool progress) {
    return options.list ? List(options, out, err) : Extract(options, err, progress);
}

}  // namespace cli
