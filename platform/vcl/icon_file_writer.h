// The icon save of TIcon: writes an icon handle as a single-image icon file.
#pragma once
#include <string>

#include "platform/win/types.h"

namespace vcl {

// Writes `icon` to `fileName` as an icon file of one image, 4 bits per pixel with the
// platform's 16-colour table: a 6-byte header, one 16-byte directory entry, the colour bitmap
// header with its table, the colour bits and the mask bits (766 bytes for a 32 x 32 icon).
// The directory entry's colour-count field holds planes x bits per pixel (4) and the bitmap
// header's biSizeImage counts the colour bits only; CorrectIconFile mends both afterwards.
//
// The icon is checked before the file is touched, so an existing file of that name survives an
// icon that cannot be saved: no icon raises EInvalidGraphic "アイコンイメージが不正です", an icon
// without a colour bitmap EInvalidGraphic "ビットマップイメージが不正です". A file that cannot be
// created raises EFCreateError; a failed write raises "ストリーム書き込みエラー".
void WriteIconFile(win::HICON icon, const std::string& fileName);

}  // namespace vcl
