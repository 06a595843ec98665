#include "platform/gdi/sixteen_colour_file.h"

#include "platform/gdi/gdi.h"
#include "platform/rtl/little_endian.h"

namespace win {
namespace {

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

}  // namespace

// The whole file is built in memory, so that it reaches the disk in one write.
IconFileResult SixteenColourIconFile(HICON icon, std::vector<uint8_t>* bytes) {
    bytes->clear();
    IconBitmaps bitmaps;
    if (icon == 0 || !GetIconInfo(icon, &bitmaps.info)) return IconFileResult::NoIcon;
    BITMAP colourBitmap, maskBitmap;
    // A monochrome icon has no colour bitmap whose size the header could take.
    if (bitmaps.info.hbmColor == 0 || !GetObjectA(bitmaps.info.hbmColor, sizeof colourBitmap, &colourBitmap))
        return IconFileResult::NoBitmap;
    if (!GetObjectA(bitmaps.info.hbmMask, sizeof maskBitmap, &maskBitmap))
        return IconFileResult::NoBitmap;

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
            return IconFileResult::NoBitmap;
    }

    const uint32_t tableBytes = 16 * 4;
    const uint32_t imageBytes = 40 + tableBytes + static_cast<uint32_t>(colourBits.size() + maskBits.size());
    std::vector<uint8_t>& out = *bytes;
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
    return IconFileResult::Made;
}


}  // namespace win
