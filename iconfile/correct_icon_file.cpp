#include "iconfile/correct_icon_file.h"

#include <cerrno>
#include <cstddef>
#include <utility>

#include "platform/rtl/rtl.h"

namespace {

constexpr int kNotFound = 2;
constexpr int kReadPastEnd = 100;

// Reads the next `count` bytes of the saved file into `buffer`, as BlockRead does.
void ReadBlock(rtl::SafeSave& saved, uint64_t& at, unsigned char* buffer, size_t count) {
    const ssize_t got = saved.ReadAt(at, buffer, count);
    if (got < 0) throw rtl::EInOutError(rtl::TransferErrorCode(errno));
    if (static_cast<size_t>(got) < count) throw rtl::EInOutError(kReadPastEnd);
    at += count;
}

// Writes `count` bytes to the copy, as BlockWrite does.
void WriteBlock(rtl::SafeSave& copy, const unsigned char* buffer, size_t count) {
    if (!copy.Write(buffer, count)) throw rtl::EInOutError(rtl::TransferErrorCode(copy.Error()));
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

    unsigned char buffer[256];
    uint64_t at = 0;
    ReadBlock(saved, at, buffer, 256);
    buffer[8] = 16;    // colour count of the directory entry
    buffer[42] = 128;  // low byte of biSizeImage: 0x280 = colour bits + mask bits
    WriteBlock(copy, buffer, 256);

    ReadBlock(saved, at, buffer, 256);
    WriteBlock(copy, buffer, 256);

    ReadBlock(saved, at, buffer, 254);
    WriteBlock(copy, buffer, 254);

    // The corrected copy takes the saved file's place; the uncorrected one goes with it.
    saved = std::move(copy);
    switch (saved.Commit()) {
    case rtl::PlaceResult::Placed: break;
    case rtl::PlaceResult::SyncFailed: throw rtl::EInOutError(rtl::CloseErrorCode(saved.Error()));
    case rtl::PlaceResult::RenameFailed: throw rtl::EFCreateError(saved.Name());
    }
}
