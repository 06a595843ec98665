#include "app/cli/output_file.h"

#include <sys/stat.h>

#include "app/cli/causes.h"
#include "iconfile/correct_icon_file.h"
#include "platform/rtl/rtl.h"

namespace cli {

EntryIdentity IdentityAt(const std::string& name) {
    struct stat st;
    if (::lstat(name.c_str(), &st) != 0) return {};
    return {true, st.st_dev, st.st_ino};
}

namespace {

// The cause of a failed step of `file`: the system's error it kept, else `otherwise`.
std::string CauseOf(const rtl::SafeSave& file, const std::string& otherwise) {
    return file.Error() != 0 ? SystemCause(file.Error()) : otherwise;
}

}  // namespace

Written WriteOutputFile(const std::vector<uint8_t>& bytes, const std::string& name, bool sixteenColours,
                        rtl::ReplacementBatch& batch) {
    rtl::SafeSave file(name, &batch);
    if (!file.IsOpen() || !file.Write(bytes)) throw Failure(CauseOf(file, "the file could not be created"));
    if (sixteenColours) {
        // The correction commits the corrected copy; a failure leaves its step's error in `file`
        // once the copy has taken its place there.
        try {
            CorrectIconFile(file);
        } catch (const rtl::EInOutError& e) {
            // With a batch a save never syncs on its own: a failed commit's I/O error (the step's
            // error kept in `file`) is the batch's sync.
            throw Failure(CauseOf(file, EnglishCause(e)), file.Error() != 0);
        } catch (const rtl::Exception& e) {
            throw Failure(CauseOf(file, EnglishCause(e)));
        }
    } else {
        switch (file.Commit()) {
        case rtl::PlaceResult::Placed: break;
        case rtl::PlaceResult::SyncFailed: throw Failure(CauseOf(file, "the file could not be synced"), true);
        case rtl::PlaceResult::RenameFailed: throw Failure(CauseOf(file, "the file could not take its name"));
        }
    }
    // A file that waits has not taken its name yet: what has it now is the earlier entry.
    if (batch.Waiting() == 0) return {};
    return {true, IdentityAt(name)};
}

}  // namespace cli
