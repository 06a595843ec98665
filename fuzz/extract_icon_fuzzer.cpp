// libFuzzer target over the icon extraction: arbitrary bytes as the contents of a file. It
// counts the icons, extracts every index (at most 64) and resource ids 2 to 4 (index -1 is the
// count), takes each icon's bitmaps and converts them to 4 and 1 bits, and releases everything;
// any handle left over is a leak and stops the run. The bytes are also written to a real file
// and read through the file reader of ExtractIconA, which must agree with the reader of memory
// in its result and in the work it does (bytes read, entries examined, bytes inflated). The PNG
// decoder checks every checksum as in the program; the mutator (checksum_mutator.cpp) puts them
// right after each mutation, so that mutated chunks reach it, and the dictionary gives it the
// PNG chunk names and the icon formats' tokens (png.dict, icon.dict). That file is anonymous
// (memfd_create), reached through /proc/self/fd: it has no name in any folder that another
// user could plant a link at or read.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sys/mman.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/shell/icon_container.h"
#include "platform/shell/icon_readers.h"
#include "platform/shell/shell.h"

namespace {

void Convert(win::HDC dc, win::HBITMAP bitmap, win::UINT bitCount) {
    if (bitmap == 0) return;
    win::BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(win::BITMAPINFOHEADER);
    info.bmiHeader.biBitCount = static_cast<uint16_t>(bitCount);
    if (win::GetDIBits(dc, bitmap, 0, 0, nullptr, &info, win::DIB_RGB_COLORS) == 0) abort();
    std::vector<uint8_t> bits(info.bmiHeader.biSizeImage);
    const int lines = info.bmiHeader.biHeight;
    if (win::GetDIBits(dc, bitmap, 0, static_cast<win::UINT>(lines), bits.data(), &info,
                       win::DIB_RGB_COLORS) != lines) {
        abort();
    }
}

void Exercise(win::HICON icon) {
    if (icon == 0) return;
    const win::IconImage* image = win::GetIconImage(icon);
    if (image == nullptr || image->width != win::kStandardIconSize || image->height != win::kStandardIconSize) {
        abort();
    }
    win::ICONINFO info;
    if (!win::GetIconInfo(icon, &info)) abort();
    const win::HDC dc = win::CreateCompatibleDC(0);
    Convert(dc, info.hbmColor, 4);
    Convert(dc, info.hbmColor, 1);
    Convert(dc, info.hbmMask, 1);
    win::DeleteDC(dc);
    if (info.hbmColor) win::DeleteObject(info.hbmColor);
    win::DeleteObject(info.hbmMask);
    win::DestroyIcon(icon);
}

// The anonymous file that each input is written to, opened once for the whole run.
int ScratchDescriptor() {
    static const int fd = memfd_create("morvane-fuzz", MFD_CLOEXEC);
    if (fd < 0) abort();
    return fd;
}

const std::string& ScratchFile() {
    static const std::string path = "/proc/self/fd/" + std::to_string(ScratchDescriptor());
    return path;
}

void WriteScratch(const uint8_t* data, size_t size) {
    const int fd = ScratchDescriptor();
    if (ftruncate(fd, 0) != 0) abort();
    for (off_t at = 0; size > 0;) {
        const ssize_t n = pwrite(fd, data, size, at);
        if (n <= 0) abort();
        data += n;
        at += n;
        size -= static_cast<size_t>(n);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const win::icons::Bytes file{data, size};
    const uint32_t count = win::icons::ExtractIconFromBytes(file, 0xFFFFFFFFu);
    const uint32_t limit = count < 64 ? count : 64;
    for (uint32_t i = 0; i <= limit; ++i) Exercise(win::icons::ExtractIconFromBytes(file, i));
    for (int32_t id = 2; id <= 4; ++id) Exercise(win::icons::ExtractIconFromBytes(file, static_cast<uint32_t>(-id)));

    WriteScratch(data, size);
    if (win::ExtractIconA(0, ScratchFile().c_str(), 0xFFFFFFFFu) != count) abort();
    for (uint32_t i = 0; i < limit && i < 4; ++i) {
        // Both readers also do the same work, so that they run out of budget alike.
        win::icons::Work fileWork;
        const win::HICON fromFile = win::icons::ExtractIconFromPath(ScratchFile().c_str(), i, &fileWork);
        win::icons::MemorySource memory(file);
        const win::HICON fromMemory = win::icons::ExtractIconFrom(memory, i);
        if (fileWork.bytesRead != memory.work().bytesRead || fileWork.entriesVisited != memory.work().entriesVisited ||
            fileWork.bytesInflated != memory.work().bytesInflated || fileWork.exhausted != memory.work().exhausted) {
            abort();
        }
        if ((fromFile == 0) != (fromMemory == 0)) abort();
        if (fromFile && win::GetIconImage(fromFile)->pixels != win::GetIconImage(fromMemory)->pixels) abort();
        Exercise(fromFile);
        Exercise(fromMemory);
    }
    // The containers of the file and of the bytes: each call of them gives the images, and does
    // the work, of a call that reads the headers itself, so that what the container keeps gives
    // no call work its budget would not allow.
    const win::icons::IconContainer onDisk(ScratchFile().c_str()), inMemory(file);
    if (onDisk.Count() != count || inMemory.Count() != count) abort();
    for (uint32_t i = 0; i < limit && i < 4; ++i) {
        win::icons::IconCall a(onDisk), b(inMemory);
        win::icons::MemorySource plain(file);
        const win::icons::StoredIcon x = a.Images({false, i}, true), y = b.Images({false, i}, true);
        const win::icons::StoredIcon z = win::icons::GroupImages(plain, {false, i}, true);
        if (x.images.size() != y.images.size() || x.images.size() != z.images.size()) abort();
        for (size_t k = 0; k < x.images.size(); ++k) {
            if (x.images[k].image.size != z.images[k].image.size || y.images[k].stored.size != z.images[k].stored.size) abort();
        }
        for (const win::icons::Source* s : {static_cast<const win::icons::Source*>(&a), static_cast<const win::icons::Source*>(&b)}) {
            if (s->work().bytesRead != plain.work().bytesRead || s->work().entriesVisited != plain.work().entriesVisited ||
                s->work().exhausted != plain.work().exhausted) {
                abort();
            }
        }
    }
    if (win::LiveIconCount() != 0 || win::LiveBitmapCount() != 0) abort();
    return 0;
}
