// The run-time library: exceptions with the platform's messages, overflow- and range-checked
// integer arithmetic, number and text conversions, and untyped files of one-byte records with
// an I/O check after every step. Strings are UTF-8 byte strings.
#pragma once
#include <cstdint>
#include <exception>
#include <limits>
#include <string>

namespace rtl {

class Exception : public std::exception {
public:
    explicit Exception(std::string message);
    ~Exception() override;
    const std::string& Message() const { return message_; }
    const char* what() const noexcept override { return message_.c_str(); }

private:
    std::string message_;
};

// "整数のオーバーフロー"
class EIntOverflow : public Exception {
public:
    EIntOverflow();
};

// "範囲チェックエラー"
class ERangeError : public Exception {
public:
    ERangeError();
};

// Division by zero: "0 による除算"
class EDivByZero : public Exception {
public:
    EDivByZero();
};

// StrToInt of a text that is no integer: "'%s' は有効な整数値ではありません"
class EConvertError : public Exception {
public:
    using Exception::Exception;
};

// An I/O failure with the platform's code: 2, 3, 4, 5, 100, 101 have their own messages,
// any other code reads "I/O エラー (%d)".
class EInOutError : public Exception {
public:
    explicit EInOutError(int code);
    int ErrorCode() const { return code_; }
    static std::string MessageFor(int code);

private:
    int code_;
};

// "ファイル %s を作成できません"
class EFCreateError : public Exception {
public:
    explicit EFCreateError(const std::string& fileName);
};

class EInvalidGraphic : public Exception {
public:
    using Exception::Exception;
};
inline constexpr const char* kInvalidIconMessage = "アイコンイメージが不正です";
inline constexpr const char* kInvalidBitmapMessage = "ビットマップイメージが不正です";

// Checked 32-bit arithmetic: EIntOverflow when the exact result does not fit.
int32_t CheckedAdd(int32_t a, int32_t b);
int32_t CheckedSub(int32_t a, int32_t b);
int32_t CheckedMul(int32_t a, int32_t b);
// Integer division truncating toward zero (-3 div 2 = -1); EIntOverflow for INT32_MIN div -1.
// Division by zero raises EDivByZero ("0 による除算").
int32_t CheckedDiv(int32_t a, int32_t b);
int32_t CheckedMod(int32_t a, int32_t b);

// Stores a value into a narrower place: ERangeError when it does not fit.
template <typename Narrow, typename Wide>
Narrow RangeChecked(Wide value) {
    if constexpr (std::numeric_limits<Wide>::is_signed == std::numeric_limits<Narrow>::is_signed) {
        if (value < static_cast<Wide>(std::numeric_limits<Narrow>::min()) ||
            value > static_cast<Wide>(std::numeric_limits<Narrow>::max()))
            throw ERangeError();
    } else if constexpr (std::numeric_limits<Wide>::is_signed) {
        if (value < 0 || static_cast<std::make_unsigned_t<Wide>>(value) >
                             static_cast<std::make_unsigned_t<Wide>>(std::numeric_limits<Narrow>::max()))
            throw ERangeError();
    } else {
        if (value > static_cast<std::make_unsigned_t<Narrow>>(std::numeric_limits<Narrow>::max()))
            throw ERangeError();
    }
    return static_cast<Narrow>(value);
}

std::string IntToStr(int64_t value);
// Leading blanks, an optional sign, then decimal digits or "$"/"0x" hexadecimal (which may use
// all 32 bits: "$FFFFFFFF" is -1); EConvertError for anything else, trailing blanks included,
// and for values beyond 32 bits.
int32_t StrToInt(const std::string& text);
// Turns the single-byte letters a-z into A-Z; every other byte, and so every multi-byte
// character, is left unchanged.
std::string UpperCase(const std::string& text);
// Whether two texts are equal when the single-byte letters a-z count as A-Z.
bool SameText(const std::string& a, const std::string& b);

// Renames a file, replacing an existing file of the new name in one atomic step.
// False when the rename failed.
bool RenameFile(const std::string& oldName, const std::string& newName);

// Creates a new regular file `name` for reading and writing, with 0666 less the umask, only if
// nothing has that name: an existing entry of any kind (a file, a link, even a dangling one, a
// pipe, a folder) fails the creation with EEXIST, so no link is followed and nothing but a new
// file is ever opened. The descriptor, or -1 with errno set.
int CreateNewFile(const std::string& name);

// Creates a new file for reading and writing, to be put in place of `name` by PutFileInPlace.
// Where the folder's file system can (O_TMPFILE), the file is made unnamed in the folder of
// `name` and `tempName` is set empty: until it is put in place it has no name at all, so a
// process killed before that leaves nothing behind. Otherwise it is created under a fresh name
// in that folder that nobody can predict (".~" and 16 random hexadecimal digits), exclusively as
// CreateNewFile does, and `tempName` is set to it. The descriptor, or -1 with errno set.
int CreateFileBeside(const std::string& name, std::string& tempName);

// Whether CreateFileBeside and RewriteUnnamed may make unnamed files (true unless changed), so
// that the named way can be tried on a file system that has unnamed files.
void AllowUnnamedFiles(bool allowed);

enum class PlaceResult { Placed, SyncFailed, RenameFailed };

// Puts the file open as `fd`, completely written under `fromName`, in place of `toName` in one
// rename: whatever entry had that name (a file, a link, a pipe) is replaced, never followed, and
// the name is never missing. An empty `fromName` stands for an unnamed file (CreateFileBeside,
// RewriteUnnamed): it is linked under `toName` directly when that name holds nothing, and
// otherwise under a temporary name beside it only just before the rename, so that a name of its
// own stands for it only between those two calls: `linkAs` when given and free, a fresh name
// otherwise (and always for a file a batch holds). A folder, or a regular file that is read-only (no write permission
// for anyone, whoever runs the program) or that this process may not write, is not replaced. The
// entry `fromName` must still be the file `fd`.
//
// Nothing that may already be on the disk is replaced by contents that are not: when the rename
// replaces an entry, the file is first synced (fsync). A name that held nothing takes the file
// without that wait. With `rewritingLastPlaced` (a correction rewriting the file just saved), so
// does the file that the previous call put under the same name, if that call replaced nothing:
// that file was new and never known to be on the disk, so no earlier contents can be lost. The
// folder itself is not synced: after a power cut the name holds either the old file or the new
// one, complete.
//
// While a ReplacementBatch is open, a file that would replace an entry is held back instead,
// complete under `fromName` (an unnamed file unnamed, through a descriptor of the batch's own),
// and so is every later file until the batch puts them in place; a correction rewriting a held
// file leaves its new file in the held one's place. The result is
// then Placed, and the checks above (folder, read-only file) are made at once.
//
// The file put in place is remembered for ResetPlaced. Failures leave errno set; `fromName` is
// then left for the caller to remove (an unnamed file goes when the caller closes it).
PlaceResult PutFileInPlace(int fd, const std::string& fromName, const std::string& toName,
                           bool rewritingLastPlaced = false, const std::string& linkAs = {});

// Saving many files over earlier ones with one sync: while an object of this class lives, every
// file that PutFileInPlace would put over an existing entry (and every file after it) waits,
// unnamed where the file system allows and under its temporary name otherwise. The waiting files
// are then synced together (one syncfs of their file system; fsync for a single file), renamed
// over their names in the order they were made, and their folder synced: by Finish, when the object goes, or each time 256 files wait. So no
// existing file is ever replaced by contents that are not on the disk, at the cost of one sync
// for the lot rather than one for each. A batch that only writes new names holds nothing and
// syncs nothing. Batches nest; the outermost one does the work.
class ReplacementBatch {
public:
    ReplacementBatch();
    // Puts in place what still waits, reporting nothing: on the way out of a failed save, so that
    // every file made before the failure is saved.
    ~ReplacementBatch();
    ReplacementBatch(const ReplacementBatch&) = delete;
    ReplacementBatch& operator=(const ReplacementBatch&) = delete;
    // Puts in place what waits now. A failed sync raises EInOutError (a full disk 101); the
    // waiting files are then removed and the files they were to replace stay as they were.
    void Finish();
};

// The syncs made so far, by this process, to bring a replacing file to the disk before its
// rename (each fsync or syncfs counts one).
uint64_t ReplacementSyncs();

// Untyped files of one-byte records. Every operation raises EInOutError when it fails
// (the I/O check after each step). File-system errors map to the platform's codes: not
// found 2, path not found 3, too many open files 4, access denied 5, otherwise errno.
enum class OpenMode { ReadOnly = 0, WriteOnly = 1, ReadWrite = 2 };
// The mode in which Reset opens an existing file; the platform's default is read/write.
extern OpenMode FileMode;

struct File {
    int fd = -1;
    std::string name;
    bool unnamed = false;  // opened by RewriteUnnamed as a file without a name
};

// Names the file; a file still open under its old name is closed first, without a check.
void AssignFile(File& f, const std::string& name);
// Operations on a file that is not open raise EInOutError(103). Reset and Rewrite close the
// file first when it is open.
// Opens an existing file in FileMode.
void Reset(File& f);
// Opens f.name for reading (whatever FileMode says), but only if it is the regular file that
// PutFileInPlace last put under that name (or holds back for it): a link there is not followed, a
// pipe not waited on, and any other entry (another file, a link, a pipe) is refused before
// anything is read, as a missing file (2).
void ResetPlaced(File& f);
// Creates a new file for reading and writing in place of whatever had the name: an existing
// entry is removed (a link, not what it points to) and the file created as CreateNewFile does,
// so that an entry appearing in between fails the creation (EEXIST, 17) and is left alone. A
// folder (5) and a regular file that is read-only or may not be written (5, see
// PutFileInPlace) are not replaced.
void Rewrite(File& f);
// Rewrite for a file that only PutInPlace is to name: the entry f.name is removed, and a folder
// or read-only file refused, as Rewrite does, but the new file is made unnamed in its folder
// (f.unnamed set) where the file system can, so that a process killed before PutInPlace leaves
// nothing under f.name; elsewhere it is Rewrite.
void RewriteUnnamed(File& f);
// Reads exactly count bytes: fewer raises EInOutError(100).
void BlockRead(File& f, void* buffer, int32_t count);
// Writes exactly count bytes: fewer (a full disk) raises EInOutError(101).
void BlockWrite(File& f, const void* buffer, int32_t count);
void CloseFile(File& f);
// PutFileInPlace for the open file f (named f.name; an unnamed one takes f.name just before its
// rename, as a named one would have it) over `newName`, rewriting the file put there last: a failed sync raises EInOutError (a full disk 101); a failed rename gives false and
// reports nothing. The file stays open either way.
bool PutInPlace(File& f, const std::string& newName);
// Closes the file if it is open and reports nothing, for clean-up after a failure.
void CloseQuietly(File& f);

}  // namespace rtl
