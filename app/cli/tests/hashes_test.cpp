// The listing's digests against sha256sum: each icon's "sha256" is that of the file
// `--extract --format ico` writes for it, and each image's that of its bytes as stored, which
// that file carries unchanged (its directory says where).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/cli/tests/tool_run.h"
#include "tests/support/scratch_folder.h"

using Json = nlohmann::json;

namespace {

using namespace cli_test;

// sha256sum's digest of each file of `paths`, by path.
std::map<std::string, std::string> Sha256Sum(const std::vector<std::string>& paths) {
    std::map<std::string, std::string> digests;
    std::string command = "sha256sum";
    // The single quotes keep a path with spaces as one word for the shell.
    for (const std::string& path : paths) command += " '" + path + "'";
    FILE* p = ::popen(command.c_str(), "r");
    if (p == nullptr) return digests;
    char line[4096];
    while (std::fgets(line, sizeof line, p) != nullptr) {
        std::string text(line);
        // A line is 64 hex digits, two separator characters, the path and a newline, so the path
        // starts at 66 and its length is the line's less 67: a line of 71 characters holds a path
        // of 4. A piece without its newline is passed over.
        if (text.size() > 66 && text.back() == '\n') digests[text.substr(66, text.size() - 67)] = text.substr(0, 64);
    }
    ::pclose(p);
    return digests;
}

// Reads `width` bytes, at most 4, lowest byte first, by shifting them in from the last: 20 01
// gives 0x01, then 0x0120. The caller keeps `at + width` within `b`.
uint32_t Le(const Bytes& b, size_t at, int width) {
    uint32_t v = 0;
    for (int i = width - 1; i >= 0; --i) v = v << 8 | b[at + i];
    return v;
}

TEST(ToolHashes, EachDigestIsSha256SumOfWhatExtractWrites) {
    if (std::system("command -v sha256sum >/dev/null 2>&1") != 0) GTEST_SKIP() << "sha256sum (coreutils) is not installed";
    int icons = 0;
    for (const char* fixture : {"pe32/icons7.dll", "pe32/mixed.dll", "pe64/", "ne/named.exe", "ico/multi.ico",
                                "ico/png256.ico", "ico/arrow.cur", "ico/odd40x24.ico"}) {
        std::vector<std::string> files;
        if (fixture[std::string(fixture).size() - 1] == '/') {
            for (const auto& entry : fs::directory_iterator(kFixtures / fixture)) files.push_back(entry.path().string());
        } else {
            files.push_back((kFixtures / fixture).string());
        }
        for (const std::string& file : files) {
            SCOPED_TRACE(file);
            morvane_test::ScratchFolder out{"cli-hashes"};
            // The four digits fix the names that are rebuilt below from each index. The status
            // waits, since an input may hold an icon that cannot be written.
            const ToolRun extract = Tool({"-x", "-f", "ico", "--digits", "4", "-o", out.path(), file});
            const ToolRun list = Tool({"-l", "--json", file});
            ASSERT_EQ(list.status, 0) << list.err;
            // The stored images, cut out of the written files by their directories.
            std::vector<std::string> paths;
            // One entry for each listed icon, at the same position, left empty when no file was
            // written for it.
            std::vector<std::vector<std::string>> imagePaths;
            const Json listed = Json::parse(list.out);
            for (const Json& icon : listed) {
                // Pads the index to four digits, 12 to "0012"; this holds up to 9999.
                const std::string written = out.path() + "/icon" + std::string(4 - std::to_string(icon["index"].get<int>()).size(), '0') +
                                            std::to_string(icon["index"].get<int>()) + ".ico";
                imagePaths.emplace_back();
                if (!fs::exists(written)) continue;
                paths.push_back(written);
                const Bytes bytes = ReadBytes(written);
                // The header has its image count at byte 4, and directory entries of 16 bytes
                // follow from byte 6, with the size at 8 and the offset at 12 in each: for k = 1
                // these are bytes 30 and 34.
                const uint32_t count = Le(bytes, 4, 2);
                for (uint32_t k = 0; k < count; ++k) {
                    const uint32_t size = Le(bytes, 6 + 16 * k + 8, 4), offset = Le(bytes, 6 + 16 * k + 12, 4);
                    // Summed in 64 bits, so that a large offset and size cannot wrap around and
                    // pass.
                    ASSERT_LE(static_cast<uint64_t>(offset) + size, bytes.size());
                    const std::string image = written + "." + std::to_string(k);
                    // The unnamed stream closes at the end of the statement, so the bytes are on
                    // file before sha256sum reads them.
                    std::ofstream(image, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data() + offset), size);
                    imagePaths.back().push_back(image);
                    paths.push_back(image);
                }
            }
            std::map<std::string, std::string> digests = Sha256Sum(paths);
            for (size_t i = 0; i < listed.size(); ++i) {
                const Json& icon = listed[i];
                // Dropping the last suffix turns "icon0003.ico.0" back into the icon's own path.
                const std::string written = imagePaths[i].empty() ? "" : imagePaths[i][0].substr(0, imagePaths[i][0].rfind('.'));
                if (written.empty()) {
                    // Nothing could be written, and so there is no digest.
                    EXPECT_TRUE(icon["sha256"].is_null()) << icon;
                    EXPECT_EQ(extract.status, 1);
                    continue;
                }
                ++icons;
                // A path without a digest reads as empty text here, and so fails the comparison.
                EXPECT_EQ(icon["sha256"], digests[written]) << icon;
                // The images the file stores, in order, are those of the written file.
                std::vector<std::string> stored;
                for (const Json& image : icon["images"]) {
                    // A missing image has no bytes in the written file, so it is kept out of the
                    // list compared with the cut ones.
                    if (image["kind"] == "missing") {
                        EXPECT_TRUE(image["sha256"].is_null());
                    } else {
                        stored.push_back(image["sha256"]);
                    }
                }
                std::vector<std::string> cut;
                for (const std::string& image : imagePaths[i]) cut.push_back(digests[image]);
                EXPECT_EQ(stored, cut) << icon;
            }
        }
    }
    // Keeps the test from passing when hardly any icon was compared.
    EXPECT_GT(icons, 20);
}

}  // namespace
