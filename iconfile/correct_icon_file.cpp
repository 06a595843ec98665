#include "iconfile/correct_icon_file.h"

#include <cerrno>
#include <cstddef>
#include <utility>

#include "platform/rtl/rtl.h"

namespace {

constexpr int kNotFound = 2;
constexpr int kReadPastEnd = 100;

// The saved file is copied in the blocks BlockRead and BlockWrite copied it in: 256, 256 and 254
// bytes. They are read back in one call and written in one, which fails as the blocks would
// have: a block that the file does not hold whole is a read past the end, once the blocks before
// it are written.
constexpr size_t kBlocks[] = {256, 256, 254};
constexpr size_t kFileBytes = 256 + 256 + 254;

void WriteBlocks(rtl::SafeSave& copy, const unsigned char* buffer, size_t count) {
    if (count > 0 && !copy.Write(buffer, count)) throw rtl::EInOutError(rtl::TransferErrorCode(copy.Error()));
}

}  // namespace

void CorrectIconFile(rtl::SafeSave& saved) {
    if (!saved.IsOpen())
        throw rtl::EInOutError(saved.Error() != 0 ? rtl::OpenErrorCode(saved.Error(), saved.Name()) : kNotFound);
    const std::string copyName = saved.Name() + "$";
    // Whatever had the copy's name goes; the copy itself has no name until it takes the file's.
    rtl::RemoveEntry(copyName);
    rtl::SafeSave copy(saved.Name(), saved.Batch());
    if (!copy.IsOpen()) throw rtl::EInOutError(rtl::OpenErrorCode(copy.Error(), copyName));

    unsigned char buffer[kFileBytes];
    const ssize_t got = saved.ReadAt(0, buffer, kFileBytes);
    if (got < 0) throw rtl::EInOutError(rtl::TransferErrorCode(errno));
    if (static_cast<size_t>(got) >= kBlocks[0]) {
        buffer[8] = 16;    // colour count of the directory entry
        buffer[42] = 128;  // low byte of biSizeImage: 0x280 = colour bits + mask bits
    }
    size_t whole = 0;
    for (size_t block : kBlocks) {
        if (static_cast<size_t>(got) < whole + block) {
            WriteBlocks(copy, buffer, whole);
            throw rtl::EInOutError(kReadPastEnd);
        }
        whole += block;
    }
    WriteBlocks(copy, buffer, whole);

    // The corrected copy takes the saved file's place; the uncorrected one goes with it.
    saved = std::move(copy);
    switch (saved.Commit()) {
    case rtl::PlaceResult::Placed: break;
    case rtl::PlaceResult::SyncFailed: throw rtl::EInOutError(rtl::CloseErrorCode(saved.Error()));
    case rtl::PlaceResult::RenameFailed: throw rtl::EFCreateError(saved.Name());
    }
}
