// --list and --extract: the readers of the window and the saves of the window, without it.
#include "app/cli/tool.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <memory>
#include <new>
#include <ostream>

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

// Why nothing can be written into `folder`, in English; empty when it can be.
std::string OutputFolderProblem(const std::string& folder) {
    struct stat st;
    if (::stat(folder.c_str(), &st) != 0) return errno == ENOENT ? "no such folder" : SystemCause(errno);
    if (!S_ISDIR(st.st_mode)) return "not a folder";
    if (::access(folder.c_str(), W_OK | X_OK) != 0) return SystemCause(errno);
    return {};
}

int Extract(const ToolOptions& o, std::ostream& err, bool progress) {
    const std::string folderProblem = OutputFolderProblem(o.output);
    if (!folderProblem.empty()) {
        err << "morvane: " << EscapedForTerminal(o.output) << ": " << folderProblem << "; nothing written\n";
        return 1;
    }
    const bool sixteen = o.kind == iconfile::SaveKind::SixteenColours;
    int written = 0, failed = 0;
    const bool several = o.files.size() > 1;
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
        const std::string stem = std::filesystem::path(path).stem().string();
        // Files that replace earlier ones wait for one sync for the lot, as in the window.
        rtl::ReplacementBatch replacements;
        size_t done = 0;
        for (uint32_t index : indexes) {
            const std::string name = o.output + "/" + (several ? stem + "-" : "") + o.prefix +
                                     iconfile::SerialText(o.start + static_cast<int>(index), o.digits) +
                                     iconfile::ExtensionOf(o.kind);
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
