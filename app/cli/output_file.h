// Writing one file of `morvane --extract`: the one place where the command line's bytes reach
// the disk, through the program's one safe save (rtl::SafeSave), as the window's saves do.
#pragma once
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/rtl/safe_save.h"

namespace cli {

// What has a name in the file system: a file by its device and inode, or nothing.
struct EntryIdentity {
    bool present = false;
    dev_t device = 0;
    ino_t inode = 0;
    bool operator==(const EntryIdentity&) const = default;
};
EntryIdentity IdentityAt(const std::string& name);

// How a written file stands once WriteOutputFile returns.
struct Written {
    // It waits for the batch's sync to take its name (it replaces an earlier entry, or comes
    // after one that does); `earlier` is what has the name until then.
    bool waiting = false;
    EntryIdentity earlier;
};

// Writes `bytes` at `name` through an rtl::SafeSave of `batch`: a new file beside the name,
// unnamed where the file system allows, that takes the name whole (at once over a new name, after
// the batch's sync over an earlier entry), never written through what stands there. With
// `sixteenColours`, the bytes are the platform's 16-colour file and are corrected
// (CorrectIconFile) before the file has its name. A failure raises Failure with its cause in
// English; the name then keeps what it had and nothing is left beside it.
Written WriteOutputFile(const std::vector<uint8_t>& bytes, const std::string& name, bool sixteenColours,
                        rtl::ReplacementBatch& batch);

}  // namespace cli
