#include "mainwindow/form1_folder_scan.h"

#include <sys/stat.h>

#include <utility>

#include "platform/shell/icon_container.h"

FolderScan::FolderScan(std::string folder) : walk_(std::move(folder)) {}

bool FolderScan::Step(std::chrono::nanoseconds slice, uint64_t files) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point end = Clock::now() + slice;
    uint64_t looked = 0;
    rtl::WalkStep step;
    while (!over_ && !Full()) {
        if (!walk_.Next(&step)) {
            over_ = true;
            break;
        }
        if (step.kind == rtl::WalkStep::Kind::File) {
            ++lookedAt_;
            ++looked;
            if (HoldsIcons(step.path)) found_.push_back(std::move(step.path));
        }
        if (looked >= files || Clock::now() >= end) break;
    }
    return !over_ && !Full();
}

bool FolderScan::HoldsIcons(const std::string& path) {
    const win::icons::IconContainer icons(path.c_str());
    if (icons.Size() > 0) return icons.Count() > 0;
    // A file that opens as empty is empty, or could not be opened: the walk found a regular
    // file there, so one that is not empty now, or not there at all, was not readable.
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || (S_ISREG(st.st_mode) && st.st_size > 0)) ++unopened_;
    return false;
}
