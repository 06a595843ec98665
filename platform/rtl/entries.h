// What the untyped files and the safe save share inside the run-time library: how an entry of the
// file system is looked at before it is replaced.
#pragma once
#include <string>
#include <sys/stat.h>

namespace rtl::entries {

// A regular file at `name` (of status `st`, from lstat) that is not to be replaced: 0 when there
// is none, otherwise the reason (EACCES, EPERM, EROFS). A file without write permission for
// anyone (owner, group or others) is read-only, refused whoever runs the program, root included:
// that is what the platform's read-only attribute is on this system (Wine, for one, shows exactly
// those files as read-only). A file that this process may not write besides (another user's, an
// immutable one, one on a read-only file system) is refused too, as the platform refuses a file it
// has no write access to.
int ReadOnlyFileError(const std::string& name, const struct stat& st);

// The folder part of `name` with its slash ("" for a name without one).
std::string FolderPrefixOf(const std::string& name);
// The folder that holds `name` ("." for a name without a slash).
std::string FolderOf(const std::string& name);

}  // namespace rtl::entries
