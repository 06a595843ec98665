// Names from files as data: the terminal's escapes and well-formed UTF-8 for JSON.
#include <gtest/gtest.h>

#include <string>

#include "app/cli/text_data.h"

namespace {

TEST(TextData, ControlsAndStrayBytesAreEscapedVisiblyForTheTerminal) {
    const struct {
        std::string text, shown;
    } cases[] = {
        {"MAINICON", "MAINICON"},
        {"アイコン", "アイコン"},                               // UTF-8 kept
        {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},               // four bytes
        {"\x1b]0;title\x07", "\\x1b]0;title\\x07"},             // a title change
        {"\x1b[2J", "\\x1b[2J"},                                // clearing the screen
        {std::string("a\0b", 3), "a\\x00b"},
        {"tab\there\nline\r", "tab\\x09here\\x0aline\\x0d"},
        {"del\x7f", "del\\x7f"},
        {"\xC2\x9B" "2J", "\\xc2\\x9b2J"},                      // U+009B, a C1 CSI
        {"\xC2\xA0", "\xC2\xA0"},                               // U+00A0 is no control
        {"\xff\xfe", "\\xff\\xfe"},
        {"\xC0\xAF", "\\xc0\\xaf"},                             // an overlong '/'
        {"\xED\xA0\x80", "\\xed\\xa0\\x80"},                    // a surrogate
        {"\xF4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"},           // above U+10FFFF
        {"\xE3\x82", "\\xe3\\x82"},                             // cut short
        {"back\\slash", "back\\\\slash"},                       // so that escapes read back
    };
    for (const auto& c : cases) EXPECT_EQ(cli::EscapedForTerminal(c.text), c.shown) << c.shown;
}

TEST(TextData, JsonTextIsWellFormedWithTheStrayBytesReplaced) {
    bool replaced = true;
    EXPECT_EQ(cli::WellFormedUtf8("アイコン\x1b", &replaced), "アイコン\x1b");
    EXPECT_FALSE(replaced);
    EXPECT_EQ(cli::WellFormedUtf8("a\xff" "b\xE3\x82", &replaced), "a\xEF\xBF\xBD" "b\xEF\xBF\xBD\xEF\xBF\xBD");
    EXPECT_TRUE(replaced);
    EXPECT_EQ(cli::HexBytes(std::string("\x00\x1b\xff", 3)), "001bff");
}

}  // namespace
