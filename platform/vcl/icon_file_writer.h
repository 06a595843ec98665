// The icon save of TIcon: writes an icon handle as a single-image icon file.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/win/types.h"

namespace vcl {

// Writes `icon` to `fileName` as an icon file of one image, 4 bits per pixel with the
// platform's 16-colour table: a 6-byte header, one 16-byte directory entry, the colour bitmap
// header with its table, the colour bits and the mask bits (766 bytes for a 32 x 32 icon).
// The directory entry's colour-count field holds planes x bits per pixel (4) and the bitmap
// header's biSizeImage counts the colour bits only; CorrectIconFile mends both afterwards.
//
// The file is written as a new file in the same folder, unnamed where the file system allows
// and otherwise under a fresh, unpredictable name, and put in place of `fileName` once complete
// (synced first when it replaces an entry, or held back for the sync of an
// rtl::ReplacementBatch; see rtl::PutFileInPlace). Whatever had the name (a file, a link, a
// pipe) is replaced by the new file, never followed or opened, and stays as it was when the save
// fails; the temporary file never outlives a failure, and an unnamed one not even a kill.
//
// The icon is checked before the file is touched: no icon raises EInvalidGraphic
// "アイコンイメージが不正です", an icon without a colour bitmap EInvalidGraphic
// "ビットマップイメージが不正です". A file that cannot be created or put in place (no folder, no
// access, a folder or a read-only file at the name, for root too) raises EFCreateError; a failed
// write or sync raises "ストリーム書き込みエラー".
void WriteIconFile(win::HICON icon, const std::string& fileName);

// Writes `bytes` to `fileName` with the same safety as WriteIconFile: a fresh name beside it,
// renamed into place once complete, never through what stands at the name; EFCreateError or
// "ストリーム書き込みエラー" as there.
void WriteFileSafely(const std::vector<uint8_t>& bytes, const std::string& fileName);

}  // namespace vcl
