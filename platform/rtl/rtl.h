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

// Untyped files of one-byte records. Every operation raises EInOutError when it fails
// (the I/O check after each step). File-system errors map to the platform's codes: not
// found 2, path not found 3, too many open files 4, access denied 5, otherwise errno.
enum class OpenMode { ReadOnly = 0, WriteOnly = 1, ReadWrite = 2 };
// The mode in which Reset opens an existing file; the platform's default is read/write.
extern OpenMode FileMode;

struct File {
    int fd = -1;
    std::string name;
};

// The platform's code for a failed opening or creation of `name` with the system's error `err`:
// not found 2, path not found 3, too many open files 4, access denied 5, otherwise `err`.
int OpenErrorCode(int err, const std::string& name);
// The platform's code for a failed close or sync: a full disk or a file grown to its size limit
// is "disk full" (101), anything else keeps the system's number.
int CloseErrorCode(int err);
// The platform's code for a failed read or write: as for a close, and besides a descriptor
// opened without read (or write) access, which refuses that transfer with EBADF, is access denied.
int TransferErrorCode(int err);

// Names the file; a file still open under its old name is closed first, without a check.
void AssignFile(File& f, const std::string& name);
// Operations on a file that is not open raise EInOutError(103). Reset and Rewrite close the
// file first when it is open.
// Opens an existing file in FileMode.
void Reset(File& f);
// Creates a new file for reading and writing in place of whatever had the name: an existing
// entry is removed (a link, not what it points to) and the file created as CreateNewFile does,
// so that an entry appearing in between fails the creation (EEXIST, 17) and is left alone. A
// folder (5) and a regular file that is read-only or may not be written (5, see RemoveEntry) are
// not replaced.
void Rewrite(File& f);
// Removes whatever entry has `name`, as Rewrite replaces it: a link goes, not what it points to,
// and a name that holds nothing is left so. A folder (5) and a regular file that nobody may write
// or that this process may not write (5, as rtl::SafeSave refuses them) are refused with
// EInOutError, as is a name that cannot be looked up (a path through a file 3, a name too long).
void RemoveEntry(const std::string& name);
// Reads exactly count bytes: fewer raises EInOutError(100).
void BlockRead(File& f, void* buffer, int32_t count);
// Writes exactly count bytes: fewer (a full disk) raises EInOutError(101).
void BlockWrite(File& f, const void* buffer, int32_t count);
void CloseFile(File& f);
// Closes the file if it is open and reports nothing, for clean-up after a failure.
void CloseQuietly(File& f);

}  // namespace rtl
