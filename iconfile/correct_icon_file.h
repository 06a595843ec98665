// The correction of a saved icon file.
#pragma once
#include <string>

// Rewrites the 766-byte icon file `name` through a copy named `name` + "$", setting on the way
// the colour count of its directory entry to 16 (byte 8) and the low byte of the image size in
// its bitmap header to 0x80 (byte 42, making it 640: colour bits and mask together). Reads
// 256, 256 and 254 bytes; every open, read, write and close is checked and a failure raises
// rtl::EInOutError with the platform's code (a file shorter than 766 bytes: 100).
//
// `name` is opened for reading only if it is still the regular file that the icon save put there
// (or that a batch holds back for it), never through a link: any other entry under that name (a
// link, a pipe, another file) fails as a missing file (2) and is left as it is. It is only read,
// so a saved file that the umask made read-only is corrected all the same. Whatever had the copy's
// name is replaced: the entry is removed (a link, not what it points to) and the copy created as
// a new file, unnamed where the file system allows (see rtl::RewriteUnnamed), so that a process
// killed during the correction leaves no copy behind.
//
// The complete copy then takes the file's place in one rename, synced to the disk first when
// the file it replaces may be there already (inside an rtl::ReplacementBatch it waits for the
// batch's one sync instead), so the name never lacks a complete file. When a
// step before that fails, the file keeps what the icon save wrote and the incomplete copy is
// removed; when the rename fails, a named corrected copy stays under its own name (an unnamed
// one goes).
void CorrectIconFile(const std::string& name);
