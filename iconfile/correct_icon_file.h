// The correction of a saved icon file.
#pragma once

#include "platform/rtl/safe_save.h"

// Corrects the 766-byte icon file that `saved` holds, as the icon save wrote it and before it has
// its name, and puts the corrected file under that name: a copy is written on the way, setting
// the colour count of its directory entry to 16 (byte 8) and the low byte of the image size in
// its bitmap header to 0x80 (byte 42, making it 640: colour bits and mask together). Reads 256,
// 256 and 254 bytes; every step is checked and a failure raises rtl::EInOutError with the
// platform's code (a file shorter than 766 bytes: 100; a full disk: 101). A save that holds no
// file raises the code of its failure (a missing folder: 3), or, when it was already committed
// or discarded, 2 (the file is not found).
//
// The copy is a new file of its own (rtl::SafeSave, unnamed where the file system allows) that
// takes the place of the uncorrected one in `saved`, which goes. What has the copy's name, `name`
// + "$", is removed first, as on the platform, where the copy stood under that name: a link goes,
// not what it points to; a folder or a read-only file there is refused with access denied (5)
// and left as it is.
//
// The corrected file then takes its name as every save does (see rtl::SafeSave::Commit): whole,
// synced to the disk first when it replaces an entry, or held back for the sync of the save's
// rtl::ReplacementBatch. A failed sync raises rtl::EInOutError (a full disk 101), a name that may
// not be replaced (a folder, a read-only file) rtl::EFCreateError. On any failure nothing is put
// under the name, which keeps what it had, and nothing of the save or its copy is left.
void CorrectIconFile(rtl::SafeSave& saved);
