// --list and --extract: the readers of the window and the saves of the window, without it.
#include "app/cli/tool.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <filesystem>
#include <memory>
#include <new>
#include <tuple>
#include <ostream>
#include <unordered_map>

#include "app/cli/causes.h"
#include "app/cli/extract_summary.h"
#include "app/cli/icon_reading.h"
#include "app/cli/inputs.h"
#include "app/cli/listing.h"
#include "app/cli/output_file.h"
#include "app/cli/output_writer.h"
#include "app/cli/text_data.h"
#include "platform/rtl/rtl.h"
#include "platform/rtl/safe_save.h"

namespace cli {

namespace {

// "morvane: " and the escaped path, for a message about a file.
std::string About(const std::string& path) { return "morvane: " + EscapedForTerminal(path) + ": "; }

int List(const ToolOptions& o, std::ostream& out, std::ostream& err) {
    OutputWriter writer(out);
    std::unique_ptr<ListingPrinter> printer;
    if (o.json || o.jsonLines) {
        printer = std::make_unique<JsonListingPrinter>(writer, o.jsonLines);
    } else {
        printer = std::make_unique<TextListingPrinter>(writer);
    }
    int status = 0;
    const bool eachFile = o.jsonLines || ::isatty(1) != 0;
    Inputs inputs(o);
    Input input;
    while (inputs.Next(&input)) {
        const std::string problem =
            input.problem.empty() ? ListFile(input.path, o.json || o.jsonLines, o.mainOnly, *printer) : input.problem;
        if (!problem.empty()) {
            // After what was listed before it, as a terminal shows the two streams.
            writer.Flush();
            err << About(input.path) << problem << "\n";
            status = 1;
        }
        // A map step's output goes on as each file is read, and so does a terminal's.
        if (eachFile) writer.Flush();
    }
    printer->Finish();
    writer.Flush();
    return status;
}

// The names the icons of the input `path` are written to: the prefix, the serial text and the
// extension, after the input's name and "-" when there are several inputs. The part before the
// serial text is made once for the input.
class OutputNames {
public:
    OutputNames(const ToolOptions& o, const std::string& path) : o_(o) {
        head_ = o.output + "/";
        if (o.files.size() > 1) head_ += std::filesystem::path(path).stem().string() + "-";
        head_ += o.prefix;
    }
    // The name of icon `index`, valid until the next call.
    const std::string& Of(uint32_t index) {
        name_.assign(head_);
        name_ += iconfile::SerialText(o_.start + static_cast<int>(index), o_.digits);
        name_ += iconfile::ExtensionOf(o_.kind);
        return name_;
    }

private:
    const ToolOptions& o_;
    std::string head_, name_;
};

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
    if (o.mainOnly) {
        if (count > 0) indexes.push_back(0);
    } else if (o.indexes.empty()) {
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
// the names are sound, else the usage error that says which two would meet. The first inputs
// opened stay open in `kept`, for the writing (a few: each holds a descriptor).
constexpr size_t kKeptInputs = 16;
std::string SettleNames(ToolOptions* o, std::vector<std::unique_ptr<InputFile>>* kept) {
    std::vector<std::pair<std::string, std::vector<uint32_t>>> inputs;
    uint64_t largest = 0;
    for (const std::string& path : o->files) {
        auto file = std::make_unique<InputFile>(path);
        std::vector<uint32_t> indexes = IconsToWrite(*o, file->Count());
        if (kept->size() < kKeptInputs) kept->push_back(std::move(file));
        for (uint32_t i : indexes) largest = std::max<uint64_t>(largest, static_cast<uint64_t>(o->start) + i);
        inputs.emplace_back(path, std::move(indexes));
    }
    if (largest > 0x7FFFFFFF) return "--start " + std::to_string(o->start) + " takes the serial numbers past 2147483647";
    if (o->digits < 0) o->digits = std::max(3, DecimalDigits(largest));
    // A name is its input's name (with several), the prefix, the serial text and the extension,
    // whose lengths but the first are fixed: two names meet exactly when their inputs' names and
    // their serial texts do, and a serial text of W digits is the number modulo 10^W.
    uint64_t modulus = 1;
    for (int i = 0; i < o->digits && i < 10; ++i) modulus *= 10;
    const bool several = o->files.size() > 1;
    // Each name as its input's name (by a number for each distinct one) and its serial, in the
    // order they would be written; sorted only when they are not in order already (every icon
    // of one input with enough digits is), so that the usual run costs one pass.
    struct Name {
        uint32_t stem;
        uint64_t serial;
        uint32_t input, index;
        size_t order;
        bool operator<(const Name& other) const { return std::tie(stem, serial, order) < std::tie(other.stem, other.serial, other.order); }
    };
    std::vector<Name> names;
    std::unordered_map<std::string, uint32_t> stems;
    for (uint32_t input = 0; input < inputs.size(); ++input) {
        const std::string stem = several ? std::filesystem::path(inputs[input].first).stem().string() : std::string();
        const uint32_t id = stems.try_emplace(stem, static_cast<uint32_t>(stems.size())).first->second;
        for (uint32_t index : inputs[input].second) {
            const uint64_t number = static_cast<uint64_t>(o->start) + index;
            names.push_back({id, o->digits >= 10 ? number : number % modulus, input, index, names.size()});
        }
    }
    const auto same = [](const Name& a, const Name& b) { return a.stem == b.stem && a.serial == b.serial; };
    if (std::is_sorted(names.begin(), names.end()) && std::adjacent_find(names.begin(), names.end(), same) == names.end())
        return {};
    std::sort(names.begin(), names.end());
    // Of the names taken twice, the one whose second icon comes first, as a run would meet it.
    const Name* first = nullptr;
    const Name* second = nullptr;
    for (size_t i = 1; i < names.size(); ++i) {
        if (!same(names[i - 1], names[i]) || (second != nullptr && names[i].order >= second->order)) continue;
        first = &names[i - 1];
        second = &names[i];
        while (first != names.data() && same(first[-1], *second)) --first;
    }
    if (second == nullptr) return {};
    const std::string& firstPath = inputs[first->input].first;
    const std::string& path = inputs[second->input].first;
    return "icon " + std::to_string(first->index) + " of " + EscapedForTerminal(firstPath) + " and icon " +
           std::to_string(second->index) + " of " + EscapedForTerminal(path) + " would both be written to " +
           EscapedForTerminal(OutputNames(*o, path).Of(second->index)) + " (see --digits, --start and --prefix)";
}

int Extract(ToolOptions o, std::ostream& err, bool progress) {
    const std::string folderProblem = OutputFolderProblem(o.output);
    if (!folderProblem.empty()) {
        err << "morvane: " << EscapedForTerminal(o.output) << ": " << folderProblem << "; nothing written\n";
        return 1;
    }
    // The names are settled over every input before anything is written, so the inputs are
    // gathered first (their paths only); those already known to be unreadable are named after.
    std::vector<std::string> files;
    std::vector<bool> walked;
    std::vector<std::pair<std::string, std::string>> unreadable;
    {
        Inputs inputs(o);
        Input input;
        while (inputs.Next(&input)) {
            if (!input.problem.empty()) {
                unreadable.emplace_back(std::move(input.path), std::move(input.problem));
                continue;
            }
            files.push_back(std::move(input.path));
            walked.push_back(input.walked);
        }
    }
    o.files = std::move(files);
    o.hasFilesFrom = false;
    std::vector<std::unique_ptr<InputFile>> kept;
    const std::string clash = SettleNames(&o, &kept);
    if (!clash.empty()) {
        err << "morvane: " << clash << "; nothing written\n";
        return 2;
    }
    const bool sixteen = o.kind == iconfile::SaveKind::SixteenColours;
    ExtractSummary summary(err);
    for (const auto& [path, problem] : unreadable) summary.InputFailed(path, problem);
    for (size_t n = 0; n < o.files.size(); ++n) {
        const std::string& path = o.files[n];
        std::unique_ptr<InputFile> opened = n < kept.size() ? std::move(kept[n]) : std::make_unique<InputFile>(path);
        InputFile& file = *opened;
        if (!file.Problem().empty()) {
            summary.InputFailed(path, file.Problem());
            continue;
        }
        const uint32_t count = file.Count();
        std::vector<uint32_t> indexes = o.indexes;
        if (o.mainOnly || indexes.empty()) indexes = IconsToWrite(o, count);
        // A file a walk found that holds no icon has nothing to write.
        if (count == 0 && walked[n]) continue;
        // Files that replace earlier ones wait for one sync for the lot, as in the window.
        rtl::ReplacementBatch replacements;
        size_t done = 0;
        OutputNames names(o, path);
        for (uint32_t index : indexes) {
            const std::string& name = names.Of(index);
            try {
                if (index >= count) throw Failure("no such icon");
                const std::vector<uint8_t> bytes = file.SavedBytes(index, o.kind, o.size);
                if (bytes.empty()) throw Failure("not a valid icon image");
                summary.IconWritten(path, index, name, WriteOutputFile(bytes, name, sixteen, replacements));
            } catch (const Failure& e) {
                if (e.OfBatch()) summary.BatchFailed(e.Cause());
                summary.IconFailed(path, index, name, e.Cause());
            } catch (const rtl::Exception& e) {
                summary.IconFailed(path, index, name, EnglishCause(e));
            } catch (const std::bad_alloc&) {
                summary.IconFailed(path, index, name, "out of memory");
            }
            if (progress && indexes.size() >= 500 && ++done % 100 == 0) {
                err << "\r" << EscapedForTerminal(path) << ": " << done << " / " << indexes.size() << std::flush;
            }
        }
        // Every waiting file that did not take its name is named with the step's own cause.
        for (const rtl::NotPlaced& missed : replacements.FinishReporting()) {
            summary.NotPlaced(missed.name, SystemCause(missed.error));
        }
        summary.BatchFinished();
        if (progress && indexes.size() >= 500) err << "\r\033[K";
    }
    return summary.Finish();
}

}  // namespace

int RunTool(const ToolOptions& options, std::ostream& out, std::ostream& err, bool progress) {
    return options.list ? List(options, out, err) : Extract(options, err, progress);
}

}  // namespace cli
