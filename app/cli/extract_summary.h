// What a run of `morvane --extract` did, told on standard error: every icon or file that was not
// written as asked is named once with its cause, the counts close the run, and the exit status
// says whether everything was written.
#pragma once
#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include "app/cli/output_file.h"

namespace cli {

class ExtractSummary {
public:
    explicit ExtractSummary(std::ostream& err) : err_(err) {}

    // An input that gave nothing: "morvane: PATH: CAUSE".
    void InputFailed(const std::string& path, const std::string& cause);
    // Icon `index` of `path`, to be written at `name`, was not: "morvane: PATH: icon N: NAME: CAUSE".
    void IconFailed(const std::string& path, uint32_t index, const std::string& name, const std::string& cause);
    // Icon `index` of `path` was written at `name`; when it waits for the batch's sync, it
    // counts as written only once the batch has put it in place (BatchFinished).
    void IconWritten(const std::string& path, uint32_t index, const std::string& name, const Written& written);

    // The batch that the waiting icons belong to failed to bring them to the disk (a failed
    // sync, its cause in English): those that did not take their names fail with that cause.
    void BatchFailed(const std::string& cause) { batchCause_ = cause; }
    // A waiting file that the batch could not put at `name`, with its cause: named and counted
    // as failed. The one call for a batch that reports the names it could not place.
    void NotPlaced(const std::string& name, const std::string& cause);
    // The batch of the waiting icons has finished: each is written if it took its name, failed
    // otherwise (the earlier entry still there, or nothing there).
    void BatchFinished();

    // "morvane: N written, M failed"; the exit status (0 when nothing failed, else 1).
    int Finish();

private:
    struct Waiting {
        std::string path;
        uint32_t index;
        std::string name;
        EntryIdentity earlier;
        bool told;  // already named by NotPlaced
    };
    std::ostream& err_;
    uint64_t written_ = 0, failed_ = 0;
    std::vector<Waiting> waiting_;
    std::string batchCause_;
};

}  // namespace cli
