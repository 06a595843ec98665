// The programs' one reader of command lines: GNU's forms, read in the order given, the errors
// by the argument that caused them, and a fresh state for every reading.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "app/cli/options.h"

namespace {

enum { kList, kOutput, kJson, kSize, kStart };
const std::vector<cli::OptionRule> kRules = {
    {kList, "list", 'l', false}, {kOutput, "output", 'o', true}, {kJson, "json", 0, false},
    {kSize, "size", 's', true},  {kStart, "start", 0, true},
};

// The options read as "id=value" texts, the operands, and the error.
struct Read {
    std::vector<std::string> options, operands;
    std::string error, errorWord;
};
Read ReadOf(const std::vector<std::string>& arguments) {
    const cli::ParsedArguments parsed = cli::ParseArguments(arguments, kRules);
    Read r;
    for (const cli::ParsedOption& o : parsed.options) r.options.push_back(std::to_string(o.id) + "=" + o.value);
    r.operands = parsed.operands;
    r.error = parsed.error;
    r.errorWord = parsed.errorWord;
    return r;
}

std::string O(int id, const std::string& value = "") { return std::to_string(id) + "=" + value; }

TEST(Options, ReadGnusFormsInTheOrderGiven) {
    struct Case {
        std::vector<std::string> arguments;
        std::vector<std::string> options, operands;
        std::string error, errorWord;
    };
    const Case cases[] = {
        {{}, {}, {}, "", ""},
        {{"-l", "F"}, {O(kList)}, {"F"}, "", ""},
        {{"F", "--list"}, {O(kList)}, {"F"}, "", ""},
        {{"--output=D", "F"}, {O(kOutput, "D")}, {"F"}, "", ""},
        {{"--output", "D", "F"}, {O(kOutput, "D")}, {"F"}, "", ""},
        {{"-o", "D", "F"}, {O(kOutput, "D")}, {"F"}, "", ""},
        {{"-oD", "F"}, {O(kOutput, "D")}, {"F"}, "", ""},
        {{"-lo", "D"}, {O(kList), O(kOutput, "D")}, {}, "", ""},
        {{"--output=", "F"}, {O(kOutput, "")}, {"F"}, "", ""},
        {{"--output", "-l"}, {O(kOutput, "-l")}, {}, "", ""},  // a value may start with a dash
        {{"--out=D", "--js"}, {O(kOutput, "D"), O(kJson)}, {}, "", ""},
        {{"A", "-l", "B", "--", "-l", "--json", "--"}, {O(kList)}, {"A", "B", "-l", "--json", "--"}, "", ""},
        {{"-", "-l"}, {O(kList)}, {"-"}, "", ""},
        {{"-s", "1", "-s", "2"}, {O(kSize, "1"), O(kSize, "2")}, {}, "", ""},
        // Errors: the reading stops at the argument, which is named as written.
        {{"A", "-l", "--bogus", "B"}, {O(kList)}, {"A"}, "unknown option '--bogus'", "--bogus"},
        {{"-platform"}, {}, {}, "unknown option '-platform'", "-platform"},
        {{"-lq"}, {O(kList)}, {}, "unknown option '-lq'", "-lq"},
        {{"--s=1"}, {}, {}, "ambiguous option '--s'", "--s=1"},
        {{"--json=1"}, {}, {}, "option '--json' takes no value", "--json=1"},
        {{"--list=yes"}, {}, {}, "option '--list' takes no value", "--list=yes"},
        {{"F", "--output"}, {}, {"F"}, "option '--output' needs a value", "--output"},
        {{"-o"}, {}, {}, "option '-o' needs a value", "-o"},
        {{"--start"}, {}, {}, "option '--start' needs a value", "--start"},
    };
    for (const Case& c : cases) {
        std::string shown;
        for (const std::string& a : c.arguments) shown += "[" + a + "] ";
        SCOPED_TRACE(shown);
        const Read r = ReadOf(c.arguments);
        EXPECT_EQ(r.options, c.options);
        EXPECT_EQ(r.operands, c.operands);
        EXPECT_EQ(r.error, c.error);
        EXPECT_EQ(r.errorWord, c.errorWord);
    }
}

// A reading that stopped inside a group of short options leaves getopt's own state there; the
// next reading starts afresh all the same.
TEST(Options, EachReadingStartsAfresh) {
    EXPECT_EQ(ReadOf({"-lqo", "D"}).error, "unknown option '-lqo'");
    EXPECT_EQ(ReadOf({"-o", "D"}).options, std::vector<std::string>{O(kOutput, "D")});
    EXPECT_EQ(ReadOf({"F", "-l"}).operands, std::vector<std::string>{"F"});
    EXPECT_EQ(ReadOf({"F", "-l"}).options, std::vector<std::string>{O(kList)});
}

// POSIXLY_CORRECT would make getopt stop at the first operand; the reading is the same with it.
TEST(Options, TheSameWithPosixlyCorrect) {
    ::setenv("POSIXLY_CORRECT", "1", 1);
    const Read r = ReadOf({"F", "-l", "G"});
    ::unsetenv("POSIXLY_CORRECT");
    EXPECT_EQ(r.options, std::vector<std::string>{O(kList)});
    EXPECT_EQ(r.operands, (std::vector<std::string>{"F", "G"}));
}

}  // namespace
