// The one safe save: a file written as a whole under a name or not at all, in the manner of Qt's
// QSaveFile. Every save of the program (the icon save and its correction, the original icon and
// PNG saves, the command line, the thumbnailer) goes through SafeSave, so that what a save
// promises is kept here once:
// - no name ever holds a partial file: the file is written beside the name and takes it, complete,
//   in one rename (or one link, where the name held nothing);
// - nothing is ever written through what stands at the name, nor into anything but a regular file
//   of our own: a link there is replaced, never followed; a pipe is never opened;
// - a folder at the name, and a regular file that is read-only (no write permission for anyone,
//   whoever runs the program) or that this process may not write, are refused, never replaced;
// - a file that replaces an existing entry is on the disk before the rename (synced first, or
//   held back for the one sync of a ReplacementBatch);
// - no litter: a failed or abandoned save removes what it made, and where the folder's file
//   system has unnamed files (O_TMPFILE) a kill leaves nothing either.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <sys/types.h>
#include <vector>

namespace rtl {

class ReplacementBatch;

enum class PlaceResult { Placed, SyncFailed, RenameFailed };

// A file committed into a ReplacementBatch that did not take its name: the name, the step that
// failed (SyncFailed: the batch's sync, so that the file never replaced anything; RenameFailed:
// its rename, or its file was gone) and the system's error (errno) of that step.
struct NotPlaced {
    std::string name;
    PlaceResult failed = PlaceResult::RenameFailed;
    int error = 0;
};

// One file on its way to a name. The constructor makes the new file in the folder of `name`:
// unnamed where the file system can (O_TMPFILE), so that until Commit it has no name at all;
// otherwise (no unnamed files there, see AllowUnnamedFiles) under a fresh name that nobody can
// predict (".~" and 16 random hexadecimal digits), created exclusively, so that nothing that
// already exists is ever opened. It gets 0666 less the umask, as any new file. Nothing at `name`
// is touched before Commit.
//
// The steps report failure by their result and keep the system's error (errno) in Error(); a
// failed step ends the save, and every later step fails too. The destructor discards a save that
// was not committed: an unnamed file goes with its descriptor, a named temporary is removed.
class SafeSave {
public:
    // With `batch`, a file that would replace an existing entry waits for the batch's one sync
    // (see ReplacementBatch); the batch must outlive the save's Commit.
    explicit SafeSave(std::string name, ReplacementBatch* batch = nullptr);
    ~SafeSave();
    SafeSave(SafeSave&& other) noexcept;
    // Discards what this save holds, then takes over `other`'s file.
    SafeSave& operator=(SafeSave&& other) noexcept;
    SafeSave(const SafeSave&) = delete;
    SafeSave& operator=(const SafeSave&) = delete;

    // The name the file is to take.
    const std::string& Name() const { return name_; }
    ReplacementBatch* Batch() const { return batch_; }
    // Whether the save holds a file still to be committed: false once it failed, was committed
    // or discarded.
    bool IsOpen() const { return fd_ >= 0; }
    // The system's error of the step that failed, 0 when none did.
    int Error() const { return error_; }
    // The syncs that this save made itself (0 or 1; a file held by a batch is synced by the batch).
    uint64_t Syncs() const { return syncs_; }

    // Appends `size` bytes to the file. False when they could not all be written (a full disk:
    // ENOSPC), the save then failed.
    bool Write(const void* data, size_t size);
    bool Write(const std::vector<uint8_t>& bytes) { return Write(bytes.data(), bytes.size()); }
    // Reads back up to `size` bytes of what was written, from `offset`: the count read, fewer at
    // the end of the file; -1, errno set, when the read failed (the save goes on).
    ssize_t ReadAt(uint64_t offset, void* buffer, size_t size);

    // Puts the complete file in place of whatever has the name, in one step: a name that holds
    // nothing is given the file directly; any other entry (a file, a link, a pipe) is replaced by
    // a rename, never followed, after the file was synced, or, with a batch, the file waits for
    // the batch's sync (and so does every file after it, so that they take their names in the
    // order they were committed). A folder or a read-only file at the name is refused
    // (RenameFailed, EISDIR or EACCES), also for a file that waits; so is an entry that this
    // process may not replace, with the system's error kept (EPERM: another user's entry in a
    // sticky folder such as /tmp). SyncFailed when the sync failed (a full disk). On any failure
    // the name keeps what it had and the file is discarded. A file that waits in a batch is not
    // yet in place: the batch tells which of its files did not take their names (see
    // ReplacementBatch::FinishReporting).
    PlaceResult Commit();
    // Gives the file the name only where the name holds nothing: anything there (a file, a
    // link, a pipe, a folder), also one that came after the save began, is left as it is
    // (RenameFailed, EEXIST). No batch takes part and no sync is needed.
    PlaceResult CommitAsNew();
    // Gives up the file: the name keeps what it had. The destructor does the same.
    void Discard();

private:
    friend class ReplacementBatch;
    bool Fail(int error);
    PlaceResult Refuse(int error);

    std::string name_;
    ReplacementBatch* batch_ = nullptr;
    int fd_ = -1;
    std::string temp_;  // the named temporary's path; empty for an unnamed file
    dev_t device_ = 0;
    ino_t inode_ = 0;
    int error_ = 0;
    uint64_t syncs_ = 0;
};

// Saving many files over earlier ones with one sync: each SafeSave given this batch whose file
// would replace an existing entry (and every save committed after it) waits, unnamed where the
// file system allows, through its descriptor, which the batch takes over (a named temporary waits
// under its name). The waiting files are then synced together (one syncfs of their file system;
// fsync for a single file), renamed over their names in the order they were committed, and their
// folders synced: by Finish, when the batch goes, each time 256 files wait, and when a save of
// the batch finds the process out of descriptors (the waiting files then give theirs back). So
// no existing file is ever replaced by contents that are not on the disk, at the cost of one sync
// for the lot rather than one for each. A batch that only writes new names holds nothing and
// syncs nothing.
class ReplacementBatch {
public:
    ReplacementBatch() = default;
    // Puts in place what still waits, reporting nothing: on the way out of a failed save, so that
    // every file committed before the failure is saved.
    ~ReplacementBatch();
    ReplacementBatch(const ReplacementBatch&) = delete;
    ReplacementBatch& operator=(const ReplacementBatch&) = delete;
    // Puts in place what waits now, and gives every file committed into the batch (its Commit
    // said Placed) that did not take its name, since the batch began or the last Finish, in the
    // order they were committed: the files whose sync failed (they were discarded, and the files
    // they were to replace stay as they were) and those whose rename failed (the folder changed,
    // the file at the name may not be replaced: EPERM in a sticky folder). Those put in place
    // early (256 waiting, descriptors short) count as well. Every other file is in place.
    std::vector<NotPlaced> FinishReporting();
    // FinishReporting, raising for the first file that did not take its name, as a save of its
    // own would: a failed sync EInOutError (a full disk 101), a refused rename EFCreateError
    // naming the file. The files before and after it are in place all the same.
    void Finish();
    // The syncs this batch made to bring its waiting files to the disk (each fsync or syncfs
    // counts one; the folders' syncs after the renames are not counted).
    uint64_t Syncs() const { return syncs_; }
    // The files waiting now.
    size_t Waiting() const { return held_.size(); }

private:
    friend class SafeSave;
    struct Held {
        std::string temp;  // the temporary name of a file that waits named
        int fd = -1;       // the batch's descriptor of a file that waits unnamed
        std::string target;
        dev_t device = 0;
        ino_t inode = 0;
    };
    PlaceResult Hold(SafeSave& save);
    bool PutHeldInPlace();

    std::vector<Held> held_;
    std::vector<NotPlaced> notPlaced_;
    uint64_t syncs_ = 0;
};

// Whether saves may make unnamed files (true unless changed), so that the named way can be tried
// on a file system that has unnamed files.
void AllowUnnamedFiles(bool allowed);

}  // namespace rtl
