#include "iconfile/correct_icon_file.h"

#include "platform/rtl/rtl.h"
#include "platform/win/files.h"

namespace {

// Closes what is still open, and removes the copy when this correction made it under its name,
// so that a failed correction leaves no half-written "$" file behind (an unnamed copy goes with
// its descriptor). The saved file itself is untouched.
struct CorrectionFiles {
    rtl::File source;
    rtl::File copy;
    bool copyCreated = false;
    bool finished = false;

    ~CorrectionFiles() {
        if (finished) return;
        rtl::CloseQuietly(source);
        rtl::CloseQuietly(copy);
        if (copyCreated && !copy.unnamed) win::DeleteFileA(copy.name.c_str());
    }
};

}  // namespace

void CorrectIconFile(const std::string& name) {
    const std::string copyName = name + "$";
    unsigned char buffer[256];

    CorrectionFiles files;
    rtl::AssignFile(files.source, name);
    rtl::ResetPlaced(files.source);
    rtl::AssignFile(files.copy, copyName);
    // Whatever had the copy's name goes; the copy itself has no name until it takes the file's.
    rtl::RewriteUnnamed(files.copy);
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
    // The copy goes in place while still open, so that it can be synced first and the rename
    // is sure to move this very file; the result of the rename is not tested.
    if (rtl::PutInPlace(files.copy, name)) files.copyCreated = false;
    rtl::CloseFile(files.copy);
    files.finished = true;
}
