// The icon save of TIcon: writes an icon handle as a single-image icon file.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/rtl/safe_save.h"
#include "platform/win/types.h"

namespace vcl {

// Writes `icon` into `file` as an icon file of one image, 4 bits per pixel with the platform's
// 16-colour table: a 6-byte header, one 16-byte directory entry, the colour bitmap header with
// its table, the colour bits and the mask bits (766 bytes for a 32 x 32 icon). The directory
// entry's colour-count field holds planes x bits per pixel (4) and the bitmap header's
// biSizeImage counts the colour bits only; CorrectIconFile mends both before the file gets its
// name.
//
// The icon is checked before the file is written: no icon raises EInvalidGraphic
// "アイコンイメージが不正です", an icon without a colour bitmap EInvalidGraphic
// "ビットマップイメージが不正です". A save that could not make its file (no folder, no access)
// raises EFCreateError; a failed write "ストリーム書き込みエラー". Either way the save has failed and
// its name keeps what it had.
void WriteIconFile(win::HICON icon, rtl::SafeSave& file);

// The icon save on its own: the file written as above into a new rtl::SafeSave of `fileName`
// (with `batch`, see rtl::ReplacementBatch) and committed at once, uncorrected. Whatever had the
// name (a file, a link, a pipe) is replaced by the new file, never followed or opened, and stays
// as it was when the save fails; the temporary file never outlives a failure, and an unnamed one
// not even a kill. A name that may not be replaced (a folder, a read-only file, for root too)
// raises EFCreateError as a file that cannot be created does; a failed sync
// "ストリーム書き込みエラー".
void WriteIconFile(win::HICON icon, const std::string& fileName, rtl::ReplacementBatch* batch = nullptr);

// Writes `bytes` to `fileName` with the same safety as WriteIconFile: a new rtl::SafeSave,
// committed once complete; EFCreateError as there. A full disk (no space, a quota reached, a file
// too large) raises EInOutError(101) "ディスクがいっぱいです"; any other failed write or sync
// "ストリーム書き込みエラー".
void WriteFileSafely(const std::vector<uint8_t>& bytes, const std::string& fileName,
                     rtl::ReplacementBatch* batch = nullptr);

}  // namespace vcl
