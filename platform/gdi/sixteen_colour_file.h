// The bytes of the platform's 16-colour icon file, built from an icon handle: the file that
// TIcon's save writes and the command line's ico16 format writes, made in one place.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/win/types.h"

namespace win {

// Why an icon gave no file: no icon at the handle, or an icon without a colour bitmap (or
// bitmaps that do not convert).
enum class IconFileResult { Made, NoIcon, NoBitmap };

// Builds in `bytes` the icon file of one image of `icon`, 4 bits per pixel with the platform's
// 16-colour table: a 6-byte header, one 16-byte directory entry, the colour bitmap header with
// its table, the colour bits and the mask bits (766 bytes for a 32 x 32 icon), all from
// GetIconInfo's bitmaps and their GetDIBits conversion. The directory entry's colour-count
// field holds planes x bits per pixel (4) and the bitmap header's biSizeImage counts the colour
// bits only, as the platform's save writes them (CorrectIconFile mends both afterwards).
// `bytes` is left empty unless the result is Made.
IconFileResult SixteenColourIconFile(HICON icon, std::vector<uint8_t>* bytes);

}  // namespace win
