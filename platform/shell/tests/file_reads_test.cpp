// How an opened file is read by many calls: a run over every icon of a large DLL takes a few
// large reads, not one a piece; the pieces that calls still hold stay as they were while later
// calls read on; and a large file whose headers ask for little is read little. The reads are
// the system's own count of this process's reads (/proc/self/io).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/shell/icon_container.h"
#include "platform/shell/tests/icon_builders.h"

using namespace win::icons;

namespace {

std::string Fixture(const std::string& name) { return std::string(MORVANE_FIXTURES_DIR) + "/" + name; }

// This process's count of read calls and of bytes they read, so far; false without /proc.
bool ReadsSoFar(uint64_t* calls, uint64_t* bytes) {
    std::ifstream io("/proc/self/io");
    std::string key;
    uint64_t value = 0;
    bool gotCalls = false, gotBytes = false;
    while (io >> key >> value) {
        if (key == "syscr:") *calls = value, gotCalls = true;
        if (key == "rchar:") *bytes = value, gotBytes = true;
    }
    return gotCalls && gotBytes;
}

void ExpectSameImages(const StoredIcon& a, const StoredIcon& b) {
    ASSERT_EQ(a.images.size(), b.images.size());
    for (size_t i = 0; i < a.images.size(); ++i) {
        ASSERT_EQ(a.images[i].stored.size, b.images[i].stored.size) << "image " << i;
        if (a.images[i].stored.size > 0) {
            EXPECT_EQ(std::memcmp(a.images[i].stored.data, b.images[i].stored.data, a.images[i].stored.size), 0) << "image " << i;
        }
        ASSERT_EQ(a.images[i].image.size, b.images[i].image.size) << "image " << i;
        if (a.images[i].image.size > 0) {
            EXPECT_EQ(std::memcmp(a.images[i].image.data, b.images[i].image.data, a.images[i].image.size), 0) << "image " << i;
        }
    }
}

TEST(FileReads, EveryIconOfALargeDllInAFewLargeReadsAndHeldPiecesStayAsTheyWere) {
    uint64_t calls = 0, bytes = 0;
    if (!ReadsSoFar(&calls, &bytes)) GTEST_SKIP() << "/proc/self/io cannot be read here";
    struct Case {
        const char* file;
        uint32_t groups;
        uint64_t reads;  // at most
    };
    // A piece a read was 8,805 reads for large2000.dll and 1,227 for system300.dll.
    for (const Case& c : {Case{"large/large2000.dll", 2000, 100}, Case{"large/system300.dll", 300, 150}}) {
        const std::string path = Fixture(c.file);
        SCOPED_TRACE(path);
        const test_icons::Bytes contents = test_icons::ReadFile(path);
        const IconContainer memory({contents.data(), contents.size()});
        for (const bool asStored : {false, true}) {
            uint64_t callsBefore = 0, bytesBefore = 0, callsAfter = 0, bytesAfter = 0;
            ASSERT_TRUE(ReadsSoFar(&callsBefore, &bytesBefore));
            const IconContainer file(path.c_str());
            ASSERT_EQ(file.Count(), c.groups);
            // Every tenth call is held to the end, its icon's views with it, while the calls
            // after it read on.
            std::vector<std::unique_ptr<IconCall>> held;
            std::vector<StoredIcon> heldIcons;
            for (uint32_t g = 0; g < c.groups; ++g) {
                auto call = std::make_unique<IconCall>(file);
                StoredIcon icon = call->Images({false, g}, asStored);
                ASSERT_FALSE(icon.images.empty()) << "group " << g;
                if (g % 10 == 0) {
                    held.push_back(std::move(call));
                    heldIcons.push_back(std::move(icon));
                }
            }
            ASSERT_TRUE(ReadsSoFar(&callsAfter, &bytesAfter));
            EXPECT_LE(callsAfter - callsBefore, c.reads);
            EXPECT_LE(bytesAfter - bytesBefore, 2 * contents.size());
            for (size_t k = 0; k < heldIcons.size(); ++k) {
                SCOPED_TRACE("group " + std::to_string(k * 10));
                IconCall call(memory);
                ExpectSameImages(heldIcons[k], call.Images({false, static_cast<uint32_t>(k * 10)}, asStored));
            }
        }
    }
}

TEST(FileReads, ALargeFileWhoseHeadersAskLittleIsReadLittle) {
    uint64_t calls = 0, bytes = 0;
    if (!ReadsSoFar(&calls, &bytes)) GTEST_SKIP() << "/proc/self/io cannot be read here";
    // icons7.dll and then 256 MiB that no structure of it names (a hole: nothing is written).
    const test_icons::Bytes dll = test_icons::ReadFile(Fixture("pe32/icons7.dll"));
    const test_icons::TempFile file(dll, "padded.dll");
    constexpr off_t kPadded = off_t{256} << 20;
    ASSERT_EQ(::truncate(file.path(), kPadded), 0);
    const IconContainer memory({dll.data(), dll.size()});
    uint64_t before = 0, after = 0;
    ASSERT_TRUE(ReadsSoFar(&calls, &before));
    const IconContainer icons(file.path());
    ASSERT_EQ(icons.Count(), 7u);
    // Many rounds over its icons, past the first reads that are exactly what was asked.
    for (int round = 0; round < 20; ++round) {
        for (uint32_t g = 0; g < 7; ++g) {
            IconCall call(icons), inMemory(memory);
            ExpectSameImages(call.Images({false, g}, true), inMemory.Images({false, g}, true));
        }
    }
    ASSERT_TRUE(ReadsSoFar(&calls, &after));
    EXPECT_LE(after - before, 4u << 20) << "of a file of " << kPadded << " bytes";
}

}  // namespace
