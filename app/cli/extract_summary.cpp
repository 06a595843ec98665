#include "app/cli/extract_summary.h"

#include <algorithm>
#include <ostream>
#include <string>

#include "app/cli/text_data.h"

namespace cli {

// Each message is made whole and then written, one write to an unbuffered stream.

void ExtractSummary::InputFailed(const std::string& path, const std::string& cause) {
    err_ << "morvane: " + EscapedForTerminal(path) + ": " + cause + "\n";
    ++failed_;
}

void ExtractSummary::IconFailed(const std::string& path, uint32_t index, const std::string& name, const std::string& cause) {
    err_ << "morvane: " + EscapedForTerminal(path) + ": icon " + std::to_string(index) + ": " + EscapedForTerminal(name) + ": " +
                cause + "\n";
    ++failed_;
}

void ExtractSummary::IconWritten(const std::string& path, uint32_t index, const std::string& name, const Written& written) {
    if (!written.waiting) {
        ++written_;
        return;
    }
    waiting_.push_back({path, index, name, written.earlier, false});
}

void ExtractSummary::NotPlaced(const std::string& name, const std::string& cause) {
    const auto at = std::find_if(waiting_.begin(), waiting_.end(), [&](const Waiting& w) { return !w.told && w.name == name; });
    if (at == waiting_.end()) return;
    IconFailed(at->path, at->index, at->name, cause);
    at->told = true;
}

void ExtractSummary::BatchFinished() {
    // A waiting file that took its name has replaced the earlier entry (or filled an empty
    // name): the name no longer leads to what it led to while the file waited.
    for (const Waiting& w : waiting_) {
        if (w.told) continue;
        const EntryIdentity now = IdentityAt(w.name);
        if (now.present && now != w.earlier) {
            ++written_;
        } else {
            IconFailed(w.path, w.index, w.name,
                       !batchCause_.empty() ? batchCause_
                       : w.earlier.present  ? "the earlier file could not be replaced"
                                            : "the file could not take its name");
        }
    }
    waiting_.clear();
    batchCause_.clear();
}

int ExtractSummary::Finish() {
    err_ << "morvane: " + std::to_string(written_) + " written, " + std::to_string(failed_) + " failed\n";
    return failed_ == 0 ? 0 : 1;
}

}  // namespace cli
