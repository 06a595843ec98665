#include "platform/vcl/icon_file_writer.h"

#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/rtl/little_endian.h"
#include "platform/rtl/rtl.h"
#include "platform/rtl/safe_save.h"

namespace vcl {
namespace {

using namespace win;

constexpr char kWriteErrorMessage[] = "ストリーム書き込みエラー";

// Releases the bitmap copies that GetIconInfo hands out, also when the save fails.
struct IconBitmaps {
    ICONINFO info;
    ~IconBitmaps() {
        if (info.hbmColor) DeleteObject(info.hbmColor);
        if (info.hbmMask) DeleteObject(info.hbmMask);
    }
};

struct MemoryDC {
    HDC dc = CreateCompatibleDC(0);
    ~MemoryDC() { DeleteDC(dc); }
};

BITMAPINFOHEADER DibHeader(const BITMAP& bm, uint16_t bitCount, uint32_t coloursUsed) {
    BITMAPINFOHEADER h;
    h.biSize = 40;
    h.biWidth = bm.bmWidth;
    h.biHeight = bm.bmHeight;
    h.biPlanes = 1;
    h.biBitCount = bitCount;
    h.biCompression = BI_RGB;
    h.biSizeImage = DibRowBytes(bm.bmWidth, bitCount) * static_cast<uint32_t>(bm.bmHeight);
    h.biClrUsed = coloursUsed;
    return h;
}

void PutHeader(std::vector<uint8_t>& out, const BITMAPINFOHEADER& h) {
    rtl::PutLittle32(out, h.biSize);
    rtl::PutLittle32(out, static_cast<uint32_t>(h.biWidth));
    rtl::PutLittle32(out, static_cast<uint32_t>(h.biHeight));
    rtl::PutLittle16(out, h.biPlanes);
    rtl::PutLittle16(out, h.biBitCount);
    rtl::PutLittle32(out, h.biCompression);
    rtl::PutLittle32(out, h.biSizeImage);
    rtl::PutLittle32(out, static_cast<uint32_t>(h.biXPelsPerMeter));
    rtl::PutLittle32(out, static_cast<uint32_t>(h.biYPelsPerMeter));
    rtl::PutLittle32(out, h.biClrUsed);
    rtl::PutLittle32(out, h.biClrImportant);
}

// Builds the whole file in memory, so that it reaches the disk in one write.
std::vector<uint8_t> EncodeIcon(HICON icon) {
    IconBitmaps bitmaps;
    if (icon == 0 || !GetIconInfo(icon, &bitmaps.info)) throw rtl::EInvalidGraphic(rtl::kInvalidIconMessage);
    BITMAP colourBitmap, maskBitmap;
    // A monochrome icon has no colour bitmap whose size the header could take.
    if (bitmaps.info.hbmColor == 0 || !GetObjectA(bitmaps.info.hbmColor, sizeof colourBitmap, &colourBitmap))
        throw rtl::EInvalidGraphic(rtl::kInvalidBitmapMessage);
    if (!GetObjectA(bitmaps.info.hbmMask, sizeof maskBitmap, &maskBitmap))
        throw rtl::EInvalidGraphic(rtl::kInvalidBitmapMessage);

    BITMAPINFO colourInfo{};
    colourInfo.bmiHeader = DibHeader(colourBitmap, 4, 16);
    BITMAPINFO maskInfo{};  // a working copy only: its header and table are not written
    maskInfo.bmiHeader = DibHeader(maskBitmap, 1, 0);

    std::vector<uint8_t> colourBits(colourInfo.bmiHeader.biSizeImage);
    std::vector<uint8_t> maskBits(maskInfo.bmiHeader.biSizeImage);
    {
        MemoryDC memory;
        if (!GetDIBits(memory.dc, bitmaps.info.hbmColor, 0, static_cast<UINT>(colourBitmap.bmHeight),
                       colourBits.data(), &colourInfo, DIB_RGB_COLORS) ||
            !GetDIBits(memory.dc, bitmaps.info.hbmMask, 0, static_cast<UINT>(maskBitmap.bmHeight),
                       maskBits.data(), &maskInfo, DIB_RGB_COLORS))
            throw rtl::EInvalidGraphic(rtl::kInvalidBitmapMessage);
    }

    const uint32_t tableBytes = 16 * 4;
    const uint32_t imageBytes = 40 + tableBytes + static_cast<uint32_t>(colourBits.size() + maskBits.size());
    std::vector<uint8_t> out;
    out.reserve(6 + 16 + imageBytes);
    // File header: reserved 0, type 1 (icon), one image.
    rtl::PutLittle16(out, 0);
    rtl::PutLittle16(out, 1);
    rtl::PutLittle16(out, 1);
    // Directory entry.
    const BITMAPINFOHEADER& ch = colourInfo.bmiHeader;
    out.push_back(static_cast<uint8_t>(ch.biWidth));
    out.push_back(static_cast<uint8_t>(ch.biHeight));
    rtl::PutLittle16(out, static_cast<uint32_t>(ch.biPlanes) * ch.biBitCount);
    rtl::PutLittle16(out, 0);
    rtl::PutLittle16(out, 0);
    rtl::PutLittle32(out, imageBytes);
    rtl::PutLittle32(out, 6 + 16);
    // The image: its header describes colour bits and mask together, hence twice the height.
    BITMAPINFOHEADER imageHeader = ch;
    imageHeader.biHeight *= 2;
    PutHeader(out, imageHeader);
    for (int i = 0; i < 16; ++i) {
        const RGBQUAD& q = colourInfo.bmiColors[i];
        out.insert(out.end(), {q.rgbBlue, q.rgbGreen, q.rgbRed, q.rgbReserved});
    }
    out.insert(out.end(), colourBits.begin(), colourBits.end());
    out.insert(out.end(), maskBits.begin(), maskBits.end());
    return out;
}

// How a failed write or sync is told. The icon save tells it as the platform's stream does,
// "ストリーム書き込みエラー", whatever the cause; the saves of our own kinds of file (the original icon,
// the PNG) say that the disk is full where it is (101), and fall back on the stream's words for
// any other cause.
enum class Telling { AsTheStream, DiskFull };

[[noreturn]] void WriteFailed(const rtl::SafeSave& file, Telling telling) {
    if (telling == Telling::DiskFull && rtl::CloseErrorCode(file.Error()) == 101) throw rtl::EInOutError(101);
    throw rtl::Exception(kWriteErrorMessage);
}

// Writes the whole file into the save: EFCreateError when the save could not make its file, a
// failed write as `telling` says.
void WriteInto(rtl::SafeSave& file, const std::vector<uint8_t>& bytes, Telling telling) {
    if (!file.IsOpen()) throw rtl::EFCreateError(file.Name());
    if (!file.Write(bytes)) WriteFailed(file, telling);
}

void Commit(rtl::SafeSave& file, Telling telling) {
    switch (file.Commit()) {
    case rtl::PlaceResult::Placed: return;
    case rtl::PlaceResult::SyncFailed: WriteFailed(file, telling);
    case rtl::PlaceResult::RenameFailed: throw rtl::EFCreateError(file.Name());
    }
}

void SaveWhole(const std::vector<uint8_t>& bytes, const std::string& fileName, rtl::ReplacementBatch* batch,
               Telling telling) {
    rtl::SafeSave file(fileName, batch);
    WriteInto(file, bytes, telling);
    Commit(file, telling);
}

}  // namespace

void WriteIconFile(HICON icon, rtl::SafeSave& file) { WriteInto(file, EncodeIcon(icon), Telling::AsTheStream); }

void WriteIconFile(HICON icon, const std::string& fileName, rtl::ReplacementBatch* batch) {
    SaveWhole(EncodeIcon(icon), fileName, batch, Telling::AsTheStream);
}

void WriteFileSafely(const std::vector<uint8_t>& bytes, const std::string& fileName, rtl::ReplacementBatch* batch) {
    SaveWhole(bytes, fileName, batch, Telling::DiskFull);
}

}  // namespace vcl
