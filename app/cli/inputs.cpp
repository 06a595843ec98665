/*
 * Serves a run's inputs one per call: Next takes a name from NextName, and a name that proves to
 * be a folder becomes a walk whose steps are all served before another name is asked for. The
 * place reached lives in operand_, list_ and walk_, so an object gives a single pass, and the
 * options it refers to must outlive it.
 */
#include "app/cli/inputs.h"

#include <sys/stat.h>

#include <cerrno>
#include <fstream>
#include <iostream>

#include "app/cli/causes.h"

namespace cli {

Inputs::Inputs(const ToolOptions& o) : o_(o) {}
Inputs::~Inputs() = default;

bool Inputs::NextName(std::string* name, std::string* problem) {
    if (operand_ < o_.files.size()) {
        *name = o_.files[operand_++];
        return true;
    }
    if (!o_.hasFilesFrom) return false;
    if (!listOpened_) {
        // Set before the open is tried: a list that fails to open comes back once as an input with
        // its problem, and the next call finds list_ null and ends.
        listOpened_ = true;
        if (o_.filesFrom == "-") {
            list_ = &std::cin;
        } else {
            auto file = std::make_unique<std::ifstream>(o_.filesFrom, std::ios::binary);
            if (!file->is_open()) {
                const int error = errno;
                *name = o_.filesFrom;
                *problem = SystemCause(error != 0 ? error : ENOENT);
                return true;
            }
            listFile_ = std::move(file);
            list_ = listFile_.get();
        }
    }
    if (list_ == nullptr) return false;
    // An empty name names no file: blank lines and doubled separators are passed over.
    const char end = o_.nullSeparated ? '\0' : '\n';
    while (std::getline(*list_, *name, end)) {
        if (!name->empty()) return true;
    }
    if (list_->bad()) {
        *name = o_.filesFrom;
        *problem = "could not be read to its end";
        list_ = nullptr;
        return true;
    }
    list_ = nullptr;
    return false;
}

bool Inputs::Next(Input* input) {
    for (;;) {
        if (walk_ != nullptr) {
            rtl::WalkStep step;
            if (walk_->Next(&step)) {
                input->path = std::move(step.path);
                input->problem = step.kind == rtl::WalkStep::Kind::Unreadable ? SystemCause(step.error) : std::string();
                input->walked = true;
                return true;
            }
            walk_.reset();
        }
        input->problem.clear();
        input->walked = false;
        if (!NextName(&input->path, &input->problem)) return false;
        struct stat st;
        // stat follows links, so a named link to a folder is walked too. When stat fails the name
        // is passed on with no problem set.
        if (o_.recursive && input->problem.empty() && ::stat(input->path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
            walk_ = std::make_unique<rtl::FolderWalk>(input->path);
            continue;
        }
        return true;
    }
}

}  // namespace cli
