// File functions of the platform.
#pragma once
#include "platform/win/types.h"

namespace win {

// Removes a file. FALSE when it could not be removed (missing, a directory, no access).
BOOL DeleteFileA(const char* path);

}  // namespace win
