// Icon handles, bitmaps and the conversion to device-independent bits.
//
// An icon handle names an icon image. It holds two views of the same icon: what the board draws
// (pixels with a mask, below) and the platform's two bitmaps, which GetIconInfo hands out as
// copies: a 1-bit mask bitmap (1 = transparent) and a 32-bit colour bitmap. A monochrome icon has
// no colour bitmap; its mask bitmap is twice as high (the AND mask above the XOR image).
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/imaging/icon_image.h"
#include "platform/win/types.h"

namespace win {

// The icon image and its drawn view are the imaging layer's (platform/imaging/icon_image.h),
// named here as the platform names them.
using imaging::IconImage;
using imaging::kStandardIconSize;
using imaging::kMaxIconSide;
using imaging::kMaskAlphaThreshold;
using imaging::MaskFromAlpha;
using imaging::FormMaskFromAlpha;
using imaging::FormDrawnView;

// Makes a new icon handle owning a copy of the image; 0 when the image is not consistent
// (sides 1 .. kMaxIconSide, pixels and mask of width * height, colour and andMask empty or of
// width * height, mask values 0 or 1). The drawn copy's alpha is made to agree with its mask; a
// monochrome image keeps the colour of its pixels where the mask is 1, as that is its XOR image.
HICON CreateIconFromImage(IconImage image);
BOOL DestroyIcon(HICON icon);
// The image behind a live handle, or nullptr. Valid until the handle is destroyed.
const IconImage* GetIconImage(HICON icon);
size_t LiveIconCount();

struct ICONINFO {
    BOOL fIcon = 0;
    uint32_t xHotspot = 0;
    uint32_t yHotspot = 0;
    HBITMAP hbmMask = 0;
    HBITMAP hbmColor = 0;
};
// Hands out new bitmap copies; the caller releases them with DeleteObject. A colour icon gives
// a 1-bit mask bitmap, the image's own AND mask, and a 32-bit colour bitmap holding the image's
// own colour in every pixel, under a mask bit of 1 too, as the platform does. One mend: where
// the image has an alpha channel, a pixel of alpha 0 is transparent with colour black whatever
// the AND mask says, so that a saved icon neither loses its transparency nor inverts the screen
// around its shape. An icon without the platform's view gives its drawn pixels, black where the
// mask is 1. A monochrome icon gives hbmColor 0 and a 1-bit mask bitmap of twice the height: the
// AND mask in the top half, the XOR image (1 = white) in the bottom half.
BOOL GetIconInfo(HICON icon, ICONINFO* info);

struct BITMAP {
    int32_t bmType = 0;
    int32_t bmWidth = 0;
    int32_t bmHeight = 0;
    int32_t bmWidthBytes = 0;
    uint16_t bmPlanes = 0;
    uint16_t bmBitsPixel = 0;
    void* bmBits = nullptr;
};
// Fills a BITMAP for a bitmap handle; returns the bytes written, 0 for an unknown handle or a
// size too small for a BITMAP. With out null returns the size a BITMAP needs.
int GetObjectA(HBITMAP bitmap, int size, void* out);
BOOL DeleteObject(HBITMAP bitmap);
size_t LiveBitmapCount();

struct BITMAPINFOHEADER {
    uint32_t biSize = 0;
    int32_t biWidth = 0;
    int32_t biHeight = 0;
    uint16_t biPlanes = 0;
    uint16_t biBitCount = 0;
    uint32_t biCompression = 0;
    uint32_t biSizeImage = 0;
    int32_t biXPelsPerMeter = 0;
    int32_t biYPelsPerMeter = 0;
    uint32_t biClrUsed = 0;
    uint32_t biClrImportant = 0;
};

struct RGBQUAD {
    uint8_t rgbBlue = 0;
    uint8_t rgbGreen = 0;
    uint8_t rgbRed = 0;
    uint8_t rgbReserved = 0;
};

struct BITMAPINFO {
    BITMAPINFOHEADER bmiHeader;
    RGBQUAD bmiColors[256];
};

constexpr uint32_t BI_RGB = 0;
constexpr UINT DIB_RGB_COLORS = 0;

// Memory device contexts; GetDIBits only needs one to exist.
HDC CreateCompatibleDC(HDC dc);
BOOL DeleteDC(HDC dc);

// Converts lines [start, start + lines) of a bitmap into the form that info->bmiHeader asks
// for (biBitCount 1 or 4 here; rows bottom-up, each padded to 4 bytes) and fills the colour
// table: the platform's two colours for 1 bit, its standard 16 colours for 4 bits. With bits
// null only the header and the table are filled. Returns the number of lines copied, 0 on
// failure.
//
// The header must have biSize 40; dc must be a live memory context. The header's biWidth,
// biHeight, biPlanes, biCompression and biSizeImage are set from the bitmap (biSizeImage =
// padded row bytes x rows); biClrUsed and biClrImportant are left as the caller set them. Line
// 0 is the bottom row. Each pixel takes the nearest table colour (squared distance in red,
// green and blue; a tie goes to the lower entry), its alpha ignored. A 1-bit bitmap converts to
// entry 0 (black) and entry 15 (white) at 4 bits, and as it is at 1 bit. With biBitCount 0
// and bits null, the header is filled with the bitmap's own format and no table.
int GetDIBits(HDC dc, HBITMAP bitmap, UINT start, UINT lines, void* bits, BITMAPINFO* info,
              UINT usage);

// Bytes in one row of a device-independent bitmap: rows are padded to whole 32-bit words.
inline uint32_t DibRowBytes(int32_t width, int bitCount) {
    return ((static_cast<uint32_t>(width) * static_cast<uint32_t>(bitCount) + 31u) / 32u) * 4u;
}

// The platform's standard 16 colours, in its order, as 0x00BBGGRR:
// black, maroon, green, olive, navy, purple, teal, grey (128), silver (192), red, lime, yellow,
// blue, fuchsia, aqua, white.
extern const COLORREF kStandard16Colours[16];

}  // namespace win
