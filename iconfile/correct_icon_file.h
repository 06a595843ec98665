// The correction of a saved icon file.
#pragma once
#include <string>

// Rewrites the 766-byte icon file `name` through a copy named `name` + "$", setting on the way
// the colour count of its directory entry to 16 (byte 8) and the low byte of the image size in
// its bitmap header to 0x80 (byte 42, making it 640: colour bits and mask together). Reads
// 256, 256 and 254 bytes; every open, read, write and close is checked and a failure raises
// rtl::EInOutError with the platform's code (a file shorter than 766 bytes: 100).
//
// The corrected copy takes the file's place in one atomic step (an exchange of the two names, or
// a rename over the file), so the file is never missing and a failed step keeps the corrected
// copy. When a step before that fails, the file keeps what
// the icon save wrote and the incomplete copy is removed.
void CorrectIconFile(const std::string& name);
