// Names in a run of the command line: no two icons written to one name, and names from files
// shown as data in the text listing, the JSON and the messages.
#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "app/cli/tests/tool_run.h"
#include "tests/support/scratch_folder.h"

namespace {

using namespace cli_test;
using Json = nlohmann::json;

// No name is written twice in one run: the digits by default are as many as the numbers need,
// and digits, a start or inputs that would give two icons one name are refused before writing.
TEST(Tool, NoNameIsWrittenTwiceInOneRun) {
    const std::string large = (kFixtures / "large/large2000.dll").string();
    const std::string dll120 = (kFixtures / "pe32/icons120.dll").string();
    const std::string other7 = (kFixtures / "pe64/icons7.dll").string();  // another icons7
    struct Case {
        std::vector<std::string> arguments;
        int status;
        size_t files;
        std::string first;  // the first name written, or what the refusal says
    };
    const Case cases[] = {
        {{"-f", "ico", large}, 0, 2000, "icon0000.ico"},
        {{"--start", "999", kDll}, 0, 7, "icon0999.ico"},
        {{"--digits", "3", "--start", "995", kDll}, 0, 7, "icon000.ico"},  // 995 to 1001: 000 and 001 once each
        {{"--digits", "3", large}, 2, 0, "icon 0 of " + large + " and icon 1000 of " + large + " would both be written to "},
        {{"--digits", "1", dll120}, 2, 0, "icon 0 of " + dll120 + " and icon 10 of " + dll120},
        {{"--digits", "0", kDll}, 2, 0, "icon 0 of " + kDll + " and icon 1 of "},
        {{"--digits", "0", "--index", "3", kDll}, 0, 1, "icon.ico"},
        {{"--start", "5000", "--digits", "2", kDll}, 0, 7, "icon00.ico"},
        {{"--start", "5000", "--digits", "2", dll120}, 2, 0, "icon 0 of " + dll120 + " and icon 100 of "},
        {{"-i", "0", kDll, other7}, 2, 0, "icon 0 of " + kDll + " and icon 0 of " + other7},
        {{"-i", "0", kDll, kDll}, 2, 0, "icon 0 of " + kDll + " and icon 0 of " + kDll},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.front() + " " + c.arguments.back());
        morvane_test::ScratchFolder folder{"cli-names"};
        std::vector<std::string> arguments = {"-x", "-o", folder.path()};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        const ToolRun run = Tool(arguments);
        EXPECT_EQ(run.status, c.status) << run.err;
        const std::set<std::string> names = Listing(folder.path());
        EXPECT_EQ(names.size(), c.files);
        if (c.status == 0) {
            ASSERT_FALSE(names.empty());
            EXPECT_EQ(*names.begin(), c.first);
            EXPECT_NE(run.err.find(std::to_string(c.files) + " written, 0 failed"), std::string::npos) << run.err;
        } else {
            EXPECT_EQ(run.err.rfind("morvane: " + c.first, 0), 0u) << run.err;
            EXPECT_NE(run.err.find("nothing written"), std::string::npos) << run.err;
        }
    }
}


// A 16-bit program whose group name holds terminal controls and bytes that are not UTF-8
// (NE names are bytes as stored), under a file name that holds an escape and a stray byte.
TEST(Tool, NamesFromFilesAreDataInTheTextAndTheJson) {
    morvane_test::ScratchFolder folder{"cli-hostile"};
    Bytes ne = ReadBytes(kFixtures / "ne/named.exe");
    const std::string plain = "APPICON";
    const std::string hostile = "\x1b]0;\xff\x07\x7f";  // as long as APPICON: the table keeps its shape
    ASSERT_EQ(hostile.size(), plain.size());
    const auto at = std::search(ne.begin(), ne.end(), plain.begin(), plain.end());
    ASSERT_NE(at, ne.end());
    std::copy(hostile.begin(), hostile.end(), at);
    const std::string path = folder.path() + "/evil\x1b[2J\xfe.exe";
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(ne.data()), static_cast<std::streamsize>(ne.size()));

    const ToolRun text = Tool({"-l", path});
    ASSERT_EQ(text.status, 0) << text.err;
    const std::vector<std::string> lines = Lines(text.out);
    ASSERT_GE(lines.size(), 1u);
    EXPECT_EQ(lines[0].rfind(folder.path() + "/evil\\x1b[2J\\xfe.exe\t0\t\\x1b]0;\\xff\\x07\\x7f\t", 0), 0u) << lines[0];
    for (const char c : text.out) EXPECT_TRUE(c == '\t' || c == '\n' || static_cast<unsigned char>(c) >= 0x20) << int(c);

    const ToolRun json = Tool({"-l", "--json", path});
    ASSERT_EQ(json.status, 0) << json.err;
    const Json parsed = Json::parse(json.out);  // throws on anything but well-formed UTF-8 JSON
    ASSERT_GE(parsed.size(), 1u);
    EXPECT_EQ(parsed[0]["file"], folder.path() + "/evil\x1b[2J\xEF\xBF\xBD.exe");
    EXPECT_EQ(parsed[0]["file_hex"].get<std::string>().size(), path.size() * 2);
    EXPECT_EQ(parsed[0]["group"]["name"], "\x1b]0;\xEF\xBF\xBD\x07\x7f");
    EXPECT_EQ(parsed[0]["group"]["name_hex"], "1b5d303bff077f");
    EXPECT_FALSE(parsed[1].contains("file_hex") && parsed[1]["group"].contains("name_hex"));
    // The raw bytes are there to be had again.
    std::string raw;
    const std::string hex = parsed[0]["file_hex"];
    for (size_t i = 0; i + 1 < hex.size(); i += 2) raw += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    EXPECT_EQ(raw, path);

    // A message about the file escapes its name too.
    const ToolRun missing = Tool({"-l", path + "\x1b"});
    EXPECT_NE(missing.err.find("evil\\x1b[2J\\xfe.exe\\x1b: No such file"), std::string::npos) << missing.err;
}


}  // namespace
