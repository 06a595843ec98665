/*
 * Exercises drop handles from creation to release, and the per-window switch for accepting drops.
 * A handle from CreateDropHandle carries file names, a point and a flag, which DragQueryFileA and
 * DragQueryPoint read back until DragFinish ends it. The first test compares live handles with the
 * number at its start, so a drop left open elsewhere does not upset it.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/shell/shell.h"

using namespace win;

TEST(Drop, QueriesCountNamesAndPointThenFinishes) {
    size_t live = LiveDropCount();
    // The last argument, false here, is what DragQueryPoint returns below; the point is filled in
    // either way.
    HDROP drop = CreateDropHandle({"/tmp/a.dll", "/tmp/b.exe", "/tmp/ホ.ico"}, POINT{40, -3}, false);
    ASSERT_NE(drop, 0u);
    EXPECT_EQ(LiveDropCount(), live + 1);
    EXPECT_EQ(DragQueryFileA(drop, 0xFFFFFFFFu, nullptr, 0), 3u);

    char buffer[256];
    const char* expected[] = {"/tmp/a.dll", "/tmp/b.exe", "/tmp/ホ.ico"};
    for (UINT i = 0; i < 3; ++i) {
        // Without this fill, a zero left by an earlier name could hide a missing terminator.
        std::memset(buffer, 'x', sizeof buffer);
        UINT copied = DragQueryFileA(drop, i, buffer, 255);
        EXPECT_STREQ(buffer, expected[i]);
        EXPECT_EQ(copied, std::strlen(expected[i]));
        EXPECT_EQ(DragQueryFileA(drop, i, nullptr, 0), std::strlen(expected[i]));
    }
    EXPECT_EQ(DragQueryFileA(drop, 3, buffer, 255), 0u) << "index past the end";

    POINT pt;
    EXPECT_FALSE(DragQueryPoint(drop, &pt));
    EXPECT_EQ(pt.x, 40);
    EXPECT_EQ(pt.y, -3);

    DragFinish(drop);
    EXPECT_EQ(LiveDropCount(), live);
    EXPECT_EQ(DragQueryFileA(drop, 0xFFFFFFFFu, nullptr, 0), 0u) << "a finished drop is gone";
    DragFinish(drop);  // finishing twice is harmless
}

TEST(Drop, LongNamesAreCutToTheBufferWithoutSplittingACharacter) {
    const std::string ascii300 = "/" + std::string(299, 'a');
    // 253 ASCII bytes followed by a three-byte character: the cut at 254 bytes would fall
    // inside it, so the whole character is left out.
    const std::string multibyte = std::string(253, 'b') + "学" + "c";
    HDROP drop = CreateDropHandle({ascii300, multibyte}, POINT{}, true);
    char buffer[256];

    // The size includes the terminator, so 255 leaves 254 bytes for the 300-byte name.
    EXPECT_EQ(DragQueryFileA(drop, 0, buffer, 255), 254u);
    EXPECT_EQ(std::string(buffer), ascii300.substr(0, 254));

    EXPECT_EQ(DragQueryFileA(drop, 1, buffer, 255), 253u);
    EXPECT_EQ(std::string(buffer), std::string(253, 'b'));

    // A size of 257 leaves 256 bytes: 253 plus the three-byte character, with the final "c" cut.
    char roomier[300];
    EXPECT_EQ(DragQueryFileA(drop, 1, roomier, 257), 256u) << "room for the whole character";
    EXPECT_EQ(std::string(roomier), multibyte.substr(0, 256));
    // A size of 0 with a real buffer gives 0, whereas a null buffer asks for the name's length.
    EXPECT_EQ(DragQueryFileA(drop, 0, buffer, 0), 0u);
    DragFinish(drop);
}

TEST(Drop, AcceptanceIsPerWindow) {
    EXPECT_FALSE(WindowAcceptsDrops(77));
    DragAcceptFiles(77, -1);
    EXPECT_TRUE(WindowAcceptsDrops(77));
    EXPECT_FALSE(WindowAcceptsDrops(78));
    DragAcceptFiles(77, 0);
    EXPECT_FALSE(WindowAcceptsDrops(77));
    // Handle 0 names no window, so switching it on must leave no trace.
    DragAcceptFiles(0, -1);
    EXPECT_FALSE(WindowAcceptsDrops(0));
}

TEST(Drop, AnEmptyDropReportsNoFiles) {
    HDROP drop = CreateDropHandle({}, POINT{5, 6}, true);
    EXPECT_EQ(DragQueryFileA(drop, 0xFFFFFFFFu, nullptr, 0), 0u);
    POINT pt;
    EXPECT_TRUE(DragQueryPoint(drop, &pt));
    EXPECT_EQ(pt.x, 5);
    DragFinish(drop);
}
