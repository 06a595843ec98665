// The steps that the safe save and the replacement batch share inside the run-time library.
#pragma once
#include <string>
#include <sys/types.h>

namespace rtl::save_steps {

// Gives the unnamed file `fd` a fresh temporary name beside `name`, for the rename that follows at
// once. Empty, errno set, when it cannot.
std::string LinkUnnamedBeside(int fd, const std::string& name);
// Whether `name` is still the entry of the file `device`, `inode` (never following a link).
bool IsStill(const std::string& name, dev_t device, ino_t inode);
// Closes `fd`, keeping errno for the caller's report.
void CloseKeepingErrno(int fd);

}  // namespace rtl::save_steps
