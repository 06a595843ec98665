// Exceptions, checked arithmetic and the number and text conversions of the run-time library.
#include "platform/rtl/rtl.h"

#include <algorithm>
#include <cstdio>
#include <utility>

namespace rtl {

Exception::Exception(std::string message) : message_(std::move(message)) {}
Exception::~Exception() = default;

EIntOverflow::EIntOverflow() : Exception("整数のオーバーフロー") {}
ERangeError::ERangeError() : Exception("範囲チェックエラー") {}
EDivByZero::EDivByZero() : Exception("0 による除算") {}

std::string EInOutError::MessageFor(int code) {
    switch (code) {
    case 2: return "ファイルが見つかりません";
    case 3: return "不正なファイル名です";
    case 4: return "オープンしたファイルが多すぎます";
    case 5: return "ファイルへのアクセスが拒否されました";
    case 100: return "ファイルの末尾以降を読み込みました";
    case 101: return "ディスクがいっぱいです";
    default: return "I/O エラー (" + std::to_string(code) + ")";
    }
}

EInOutError::EInOutError(int code) : Exception(MessageFor(code)), code_(code) {}

EFCreateError::EFCreateError(const std::string& fileName)
    : Exception("ファイル " + fileName + " を作成できません") {}

int32_t CheckedAdd(int32_t a, int32_t b) {
    int32_t r;
    if (__builtin_add_overflow(a, b, &r)) throw EIntOverflow();
    return r;
}

int32_t CheckedSub(int32_t a, int32_t b) {
    int32_t r;
    if (__builtin_sub_overflow(a, b, &r)) throw EIntOverflow();
    return r;
}

int32_t CheckedMul(int32_t a, int32_t b) {
    int32_t r;
    if (__builtin_mul_overflow(a, b, &r)) throw EIntOverflow();
    return r;
}

// The processor's division faults on INT32_MIN / -1 for both quotient and remainder, and the
// platform reports that fault as an integer overflow.
static void CheckDivisor(int32_t a, int32_t b) {
    if (b == 0) throw EDivByZero();
    if (a == std::numeric_limits<int32_t>::min() && b == -1) throw EIntOverflow();
}

int32_t CheckedDiv(int32_t a, int32_t b) {
    CheckDivisor(a, b);
    return a / b;  // C++ division truncates toward zero, like div
}

int32_t CheckedMod(int32_t a, int32_t b) {
    CheckDivisor(a, b);
    return a % b;  // the sign follows the dividend, like mod
}

std::string IntToStr(int64_t value) { return std::to_string(value); }

// Leading spaces, an optional sign, then decimal digits or "$"/"0x" followed by hexadecimal
// digits, and nothing after them. A hexadecimal text may use all 32 bits ("$FFFFFFFF" is -1);
// a decimal one must lie within the signed 32-bit range.
int32_t StrToInt(const std::string& text) {
    auto fail = [&]() -> EConvertError { return EConvertError("'" + text + "' は有効な整数値ではありません"); };
    size_t i = 0;
    const size_t n = text.size();
    while (i < n && text[i] == ' ') ++i;
    bool negative = false;
    if (i < n && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';

    int base = 10;
    if (i < n && text[i] == '$') {
        base = 16;
        ++i;
    } else if (i + 1 < n && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }
    if (i == n) throw fail();

    // Accumulate the magnitude in 64 bits and stop as soon as it leaves the 32-bit range.
    const uint64_t limit = base == 16 ? 0xFFFFFFFFull : (negative ? 0x80000000ull : 0x7FFFFFFFull);
    uint64_t magnitude = 0;
    for (; i < n; ++i) {
        const char c = text[i];
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            throw fail();
        magnitude = magnitude * base + digit;
        if (magnitude > limit) throw fail();
    }
    const uint32_t bits = static_cast<uint32_t>(magnitude);
    return static_cast<int32_t>(negative ? 0u - bits : bits);
}

namespace {
char UpperAscii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
}  // namespace

std::string UpperCase(const std::string& text) {
    std::string result = text;
    for (char& c : result) c = UpperAscii(c);
    return result;
}

bool SameText(const std::string& a, const std::string& b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return UpperAscii(x) == UpperAscii(y); });
}

}  // namespace rtl
