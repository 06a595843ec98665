#include "iconfile/correct_icon_file.h"

#include <cstdio>
#include <fcntl.h>

#include "platform/rtl/rtl.h"
#include "platform/win/files.h"

namespace {

// Closes what is still open, and removes the copy when this correction made it, so that a
// failed correction leaves no half-written "$" file behind. The saved file itself is untouched.
struct CorrectionFiles {
    rtl::File source;
    rtl::File copy;
    bool copyCreated = false;
    bool finished = false;

    ~CorrectionFiles() {
        if (finished) return;
        rtl::CloseQuietly(source);
        rtl::CloseQuietly(copy);
        if (copyCreated) win::DeleteFileA(copy.name.c_str());
    }
};

// Puts the corrected copy in the file's place in one atomic step. Renaming over an existing file
// makes ext4 allocate and start writing the new file's blocks at once (its guard for replacing a
// file by rename), which costs several times the whole save of an icon; exchanging the two names
// is just as atomic and leaves the writing to the usual delayed write-back. The old, uncorrected
// contents then stand under the copy's name and are removed. Where the file system cannot
// exchange names, a rename over the file does the same job. When both fail, the corrected copy
// stays where it is rather than being deleted. Like the deletions of the original order, this
// step reports nothing.
void PutCopyInPlace(const std::string& copyName, const std::string& name) {
    if (::renameat2(AT_FDCWD, copyName.c_str(), AT_FDCWD, name.c_str(), RENAME_EXCHANGE) == 0) {
        win::DeleteFileA(copyName.c_str());
        return;
    }
    rtl::RenameFile(copyName, name);
}

}  // namespace

void CorrectIconFile(const std::string& name) {
    const std::string copyName = name + "$";
    unsigned char buffer[256];

    CorrectionFiles files;
    rtl::AssignFile(files.source, name);
    rtl::Reset(files.source);
    rtl::AssignFile(files.copy, copyName);
    rtl::Rewrite(files.copy);
    files.copyCreated = true;

    rtl::BlockRead(files.source, buffer, 256);
    buffer[8] = 16;    // colour count of the directory entry
    buffer[42] = 128;  // low byte of biSizeImage: 0x280 = colour bits + mask bits
    rtl::BlockWrite(files.copy, buffer, 256);

    rtl::BlockRead(files.source, buffer, 256);
    rtl::BlockWrite(files.copy, buffer, 256);

    rtl::BlockRead(files.source, buffer, 254);
    rtl::BlockWrite(files.copy, buffer, 254);

    rtl::CloseFile(files.source);
    rtl::CloseFile(files.copy);
    files.finished = true;

    PutCopyInPlace(copyName, name);
}
