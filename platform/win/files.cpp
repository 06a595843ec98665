#include "platform/win/files.h"

#include <sys/stat.h>
#include <unistd.h>

namespace win {

BOOL DeleteFileA(const char* path) {
    if (path == nullptr) return FALSE_;
    struct stat st {};
    // Like the original platform, DeleteFile removes files only, never a directory.
    if (::lstat(path, &st) != 0 || S_ISDIR(st.st_mode)) return FALSE_;
    return ::unlink(path) == 0 ? TRUE_ : FALSE_;
}

}  // namespace win
