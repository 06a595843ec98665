#include "platform/win/files.h"

#include <unistd.h>

namespace win {

BOOL DeleteFileA(const char* path) {
    if (path == nullptr) return FALSE_;
    // Files only, never a directory: unlink refuses directories (EISDIR) on Linux.
    return ::unlink(path) == 0 ? TRUE_ : FALSE_;
}

}  // namespace win
