// Exceptions and their messages, checked arithmetic, range checks and the conversions.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "platform/rtl/rtl.h"

using namespace rtl;

namespace {

// Compares the results of small rtl functions with literal values and catches what they throw at
// the edges of their ranges. The tests share nothing but the two limits below, so they can run in
// any order. Tables of cases run in loops whose checks are non-fatal, so a wrong value in one row
// does not hide the rows after it. Message texts are matched exactly, and some appear in more than
// one test, so rewording one means changing each place.
constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
constexpr int32_t kMax = std::numeric_limits<int32_t>::max();

TEST(RtlMessages, FixedMessages) {
    EXPECT_STREQ(EIntOverflow().what(), "整数のオーバーフロー");
    EXPECT_STREQ(ERangeError().what(), "範囲チェックエラー");
    EXPECT_STREQ(EDivByZero().what(), "0 による除算");
    EXPECT_EQ(EFCreateError("/tmp/学/ic000.ico").Message(), "ファイル /tmp/学/ic000.ico を作成できません");
    EXPECT_EQ(EInvalidGraphic(kInvalidIconMessage).Message(), "アイコンイメージが不正です");
    EXPECT_EQ(EInvalidGraphic(kInvalidBitmapMessage).Message(), "ビットマップイメージが不正です");
    // Every error of the library is an Exception, so one handler can show them all.
    try {
        throw EInOutError(2);
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "ファイルが見つかりません");
    }
}

TEST(RtlMessages, InOutErrorCodes) {
    // Codes 1, 6 and 102 border the ones with a text of their own; they, 103, zero and negatives
    // get the generic text with the number in it.
    const struct {
        int code;
        const char* message;
    } cases[] = {
        {2, "ファイルが見つかりません"},
        {3, "不正なファイル名です"},
        {4, "オープンしたファイルが多すぎます"},
        {5, "ファイルへのアクセスが拒否されました"},
        {100, "ファイルの末尾以降を読み込みました"},
        {101, "ディスクがいっぱいです"},
        {103, "I/O エラー (103)"},
        {1, "I/O エラー (1)"},
        {6, "I/O エラー (6)"},
        {102, "I/O エラー (102)"},
        {0, "I/O エラー (0)"},
        {-1, "I/O エラー (-1)"},
    };
    for (const auto& c : cases) {
        const EInOutError e(c.code);
        EXPECT_EQ(e.ErrorCode(), c.code);
        // what() is a C string, so its characters are compared; EXPECT_EQ on two char pointers
        // would compare addresses.
        EXPECT_STREQ(e.what(), c.message) << c.code;
        EXPECT_EQ(EInOutError::MessageFor(c.code), c.message) << c.code;
    }
}

TEST(RtlArithmetic, AddSubMul) {
    EXPECT_EQ(CheckedAdd(kMax - 1, 1), kMax);
    EXPECT_EQ(CheckedAdd(kMin, kMax), -1);
    EXPECT_THROW(CheckedAdd(kMax, 1), EIntOverflow);
    EXPECT_THROW(CheckedAdd(kMin, -1), EIntOverflow);
    EXPECT_EQ(CheckedSub(kMin + 1, 1), kMin);
    EXPECT_EQ(CheckedSub(-1, kMax), kMin);
    EXPECT_THROW(CheckedSub(kMin, 1), EIntOverflow);
    // The result would be 2147483648, one above kMax. Subtracting by adding the negated operand
    // would fail here, since -kMin does not fit either.
    EXPECT_THROW(CheckedSub(0, kMin), EIntOverflow);
    // 46340 is the largest number whose square fits; 46341 squared is 2147488281, past kMax.
    EXPECT_EQ(CheckedMul(46340, 46340), 2147395600);
    EXPECT_EQ(CheckedMul(-65536, 32768), kMin);
    EXPECT_THROW(CheckedMul(46341, 46341), EIntOverflow);
    EXPECT_THROW(CheckedMul(65536, 32768), EIntOverflow);
    EXPECT_THROW(CheckedMul(kMin, -1), EIntOverflow);
}

TEST(RtlArithmetic, DivisionTruncatesTowardZero) {
    // The remainder takes the sign of the dividend: -7 is -3 * 2 - 1, so the row holds -3 and -1,
    // where rounding down would give -4 and 1.
    const struct {
        int32_t a, b, quotient, remainder;
    } cases[] = {
        {7, 2, 3, 1},    {-7, 2, -3, -1}, {7, -2, -3, 1}, {-7, -2, 3, -1}, {-3, 2, -1, -1},
        {491, 2, 245, 1}, {-1, 2, 0, -1}, {kMin, 1, kMin, 0}, {kMax, -1, -kMax, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CheckedDiv(c.a, c.b), c.quotient) << c.a << " div " << c.b;
        EXPECT_EQ(CheckedMod(c.a, c.b), c.remainder) << c.a << " mod " << c.b;
    }
    EXPECT_THROW(CheckedDiv(kMin, -1), EIntOverflow);
    // The remainder would be 0, but the quotient does not fit, and the plain C++ % is undefined
    // for this pair.
    EXPECT_THROW(CheckedMod(kMin, -1), EIntOverflow);
    try {
        CheckedDiv(5, 0);
        ADD_FAILURE() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "0 による除算");
    }
    EXPECT_THROW(CheckedMod(5, 0), EDivByZero);
}

TEST(RtlArithmetic, RangeChecked) {
    // The extra parentheses keep the macro from splitting its arguments at the comma between the
    // template arguments.
    EXPECT_EQ((RangeChecked<int16_t, int32_t>(32767)), 32767);
    EXPECT_EQ((RangeChecked<int16_t, int32_t>(-32768)), -32768);
    EXPECT_THROW((RangeChecked<int16_t, int32_t>(32768)), ERangeError);
    EXPECT_THROW((RangeChecked<int16_t, int32_t>(-32769)), ERangeError);
    // A count with the top bit set does not fit a signed 32-bit place.
    EXPECT_EQ((RangeChecked<int32_t, uint32_t>(0x7FFFFFFFu)), kMax);
    EXPECT_THROW((RangeChecked<int32_t, uint32_t>(0x80000000u)), ERangeError);
    EXPECT_THROW((RangeChecked<int32_t, uint32_t>(0xFFFFFFFFu)), ERangeError);
    // Signed into unsigned: negatives never fit.
    EXPECT_EQ((RangeChecked<uint32_t, int32_t>(kMax)), 0x7FFFFFFFu);
    // Converted first, -1 would become 4294967295 and seem to fit, so the sign has to count.
    EXPECT_THROW((RangeChecked<uint32_t, int32_t>(-1)), ERangeError);
    EXPECT_THROW((RangeChecked<uint16_t, int32_t>(65536)), ERangeError);
    // Widening before the addition matters: kMax + 1 in 32 bits would itself overflow.
    EXPECT_THROW((RangeChecked<int32_t, int64_t>(int64_t{kMax} + 1)), ERangeError);
}

TEST(RtlConvert, IntToStr) {
    EXPECT_EQ(IntToStr(0), "0");
    EXPECT_EQ(IntToStr(-17), "-17");
    EXPECT_EQ(IntToStr(kMin), "-2147483648");
    EXPECT_EQ(IntToStr(std::numeric_limits<int64_t>::max()), "9223372036854775807");
}

TEST(RtlConvert, StrToIntAccepts) {
    // Hexadecimal digits give a 32-bit pattern, so $FFFFFFFF is -1, while decimal text must lie
    // within the signed range. Leading zeros do not count towards overflow.
    const struct {
        const char* text;
        int32_t value;
    } cases[] = {
        {"0", 0},
        {"3", 3},
        {"007", 7},
        {"  42", 42},
        {"+5", 5},
        {"-5", -5},
        {" -0", 0},
        {"2147483647", kMax},
        {"-2147483648", kMin},
        {"00000000000000000000012", 12},
        {"$1F", 31},
        {"$ff", 255},
        {"0x10", 16},
        {"0X7fffffff", kMax},
        {"-$10", -16},
        {"$FFFFFFFF", -1},
        {"$80000000", kMin},
    };
    for (const auto& c : cases) {
        try {
            EXPECT_EQ(StrToInt(c.text), c.value) << "'" << c.text << "'";
        } catch (const Exception& e) {
            ADD_FAILURE() << "'" << c.text << "': " << e.Message();
        }
    }
}

TEST(RtlConvert, StrToIntRejects) {
    // Leading spaces are accepted but a trailing space or a leading tab is not, and $100000000
    // needs a 33rd bit.
    const char* cases[] = {
        "", " ", "-", "+", "$", "0x", "12 ", "1 2", "12a", "--1", "+-1", "\t1", "1.0", "1e3", "x10",
        "2147483648", "-2147483649", "99999999999999999999", "$100000000", "$G", "0x1g", "３",
    };
    for (const char* text : cases) {
        try {
            StrToInt(text);
            ADD_FAILURE() << "accepted '" << text << "'";
        } catch (const EConvertError& e) {
            EXPECT_EQ(e.Message(), std::string("'") + text + "' は有効な整数値ではありません");
        }
    }
}

TEST(RtlConvert, UpperCaseLeavesMultiByteAlone) {
    EXPECT_EQ(UpperCase("/home/user/icons/shell32.dll"), "/HOME/USER/ICONS/SHELL32.DLL");
    // The characters `, {, @ and [ sit just outside the letter ranges, so an off-by-one bound
    // would change them.
    EXPECT_EQ(UpperCase("az AZ 09 `{@["), "AZ AZ 09 `{@[");
    // Japanese text and accented Latin are multi-byte in UTF-8; none of their bytes changes.
    EXPECT_EQ(UpperCase("/tmp/学校/ホーム/café.exe"), "/TMP/学校/ホーム/CAFé.EXE");
    std::string all;
    // The counter is an int because an unsigned char could never exceed 0xFF and the loop would
    // not end.
    for (int b = 0x80; b <= 0xFF; ++b) all += static_cast<char>(b);
    EXPECT_EQ(UpperCase(all), all);
    // The explicit length keeps the zero byte in the string; the letter after it must still be
    // converted.
    EXPECT_EQ(UpperCase(std::string("a\0b", 3)), std::string("A\0B", 3));
}

}  // namespace
