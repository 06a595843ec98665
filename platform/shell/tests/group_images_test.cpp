// GroupImages: every image of an icon as its file stores it, in directory order, with what the
// directory says of each. Checked on the fixtures against the pictures that their README
// describes, against the image that ExtractIconA takes from the same group, and on hostile
// files against the call's budgets.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/shell/icon_readers.h"
#include "platform/shell/tests/crafted_files.h"
#include "platform/shell/tests/icon_builders.h"

using namespace win;
using namespace win::icons;

namespace {

std::string Fixture(const std::string& name) { return std::string(MORVANE_FIXTURES_DIR) + "/" + name; }

// The colour (0xRRGGBB) at the centre of an image decoded at its own size, or -1.
int64_t CentreColour(Bytes image) {
    DecodedImage decoded;
    if (!DecodeImage(image, &decoded)) return -1;
    const win::IconImage& picture = decoded.image;
    return picture.colour[(picture.height / 2) * picture.width + picture.width / 2] & 0xFFFFFF;
}

struct Listed {
    int width, height, bitCount;
    uint32_t centre;
};

TEST(GroupImages, ListsEveryImageOfAGroupInItsOrderWithItsDirectoryFacts) {
    // mixed.dll's three groups and multi.ico, as the fixtures' README lists them (PNG images
    // are listed by their directories as 32 bits).
    const struct {
        const char* file;
        uint32_t group;
        std::vector<Listed> images;
    } cases[] = {
        {"pe32/mixed.dll", 0,
         {{48, 48, 32, 0xFF00FF}, {16, 16, 4, 0xFFFF00}, {32, 32, 4, 0x000080}, {32, 32, 32, 0x00FF00},
          {32, 32, 8, 0x800000}, {256, 256, 32, 0x808080}}},
        {"pe32/mixed.dll", 1, {{16, 16, 4, 0x00FFFF}, {48, 48, 32, 0x0000FF}, {32, 32, 8, 0x808000}, {32, 32, 4, 0x800080}}},
        {"pe32/mixed.dll", 2, {{32, 32, 4, 0xFF0000}, {32, 32, 1, 0xFFFFFF}, {256, 256, 32, 0xFFFF00}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " group " + std::to_string(c.group));
        FileSource file(Fixture(c.file).c_str());
        const StoredIcon icon = GroupImages(file, {false, c.group});
        EXPECT_FALSE(icon.cursor);
        ASSERT_EQ(icon.images.size(), c.images.size());
        uint16_t previousId = 0;
        for (size_t i = 0; i < c.images.size(); ++i) {
            SCOPED_TRACE("image " + std::to_string(i));
            const StoredImage& image = icon.images[i];
            EXPECT_EQ(image.width, c.images[i].width);
            EXPECT_EQ(image.height, c.images[i].height);
            EXPECT_EQ(image.bitCount, c.images[i].bitCount);
            EXPECT_GT(image.id, previousId);  // windres numbers a group's icons in its order
            previousId = image.id;
            // The 1-bit checkerboard has white at its centre; every other image its colour.
            EXPECT_EQ(CentreColour(image.image), c.images[i].centre);
        }
    }
}

TEST(GroupImages, AnIconFileIsOneGroupAndACursorFileSaysSo) {
    {
        FileSource file(Fixture("ico/multi.ico").c_str());
        const StoredIcon icon = GroupImages(file, {false, 0});
        EXPECT_FALSE(icon.cursor);
        const int sides[] = {16, 32, 32, 32, 32, 48, 256};
        const int bits[] = {4, 1, 4, 8, 32, 32, 32};
        ASSERT_EQ(icon.images.size(), 7u);
        for (size_t i = 0; i < 7; ++i) {
            EXPECT_EQ(icon.images[i].width, sides[i]);
            EXPECT_EQ(icon.images[i].bitCount, bits[i]);
            EXPECT_EQ(icon.images[i].id, 0);
            ImageFacts facts;
            ASSERT_TRUE(PeekImage(icon.images[i].image, &facts));
            EXPECT_EQ(facts.width, sides[i]);
            EXPECT_EQ(facts.png, i == 6);
        }
        FileSource again(Fixture("ico/multi.ico").c_str());
        EXPECT_TRUE(GroupImages(again, {false, 1}).images.empty());
    }
    {
        // A cursor's planes and bit count are its hot spot, as the file stores it.
        const test_icons::Bytes bytes = test_icons::ReadFile(Fixture("ico/arrow.cur"));
        FileSource file(Fixture("ico/arrow.cur").c_str());
        const StoredIcon icon = GroupImages(file, {false, 0});
        EXPECT_TRUE(icon.cursor);
        ASSERT_EQ(icon.images.size(), 1u);
        EXPECT_EQ(icon.images[0].planes, test_icons::GetU16(bytes, 6 + 4));
        EXPECT_EQ(icon.images[0].bitCount, test_icons::GetU16(bytes, 6 + 6));
        EXPECT_GE(CentreColour(icon.images[0].image), 0);
    }
}

// For every group of every fixture, the image that ExtractIconA makes the icon from is one of
// the group's images, and every group it can extract has images here.
TEST(GroupImages, HoldsTheImageThatExtractIconTakesForEveryGroupOfEveryFixture) {
    size_t groups = 0;
    for (const char* folder : {"pe32", "pe64", "ne", "ico", "damaged", "large"}) {
        for (const auto& entry : std::filesystem::directory_iterator(Fixture(folder))) {
            const std::string path = entry.path().string();
            SCOPED_TRACE(path);
            const test_icons::Bytes bytes = test_icons::ReadFile(path);
            MemorySource counting({bytes.data(), bytes.size()});
            const uint32_t count = ExtractIconFrom(counting, 0xFFFFFFFFu);
            const IconContainer memory({bytes.data(), bytes.size()});
            for (uint32_t g = 0; g < count; ++g) {
                IconCall source(memory);
                const Bytes chosen = source.Chosen({false, g});
                FileSource file(path.c_str());
                const StoredIcon icon = GroupImages(file, {false, g});
                if (chosen.size == 0) continue;
                ++groups;
                bool found = false;
                for (const StoredImage& image : icon.images) {
                    found |= image.image.size == chosen.size && std::memcmp(image.image.data, chosen.data, chosen.size) == 0;
                }
                EXPECT_TRUE(found) << "group " << g;
            }
            FileSource past(path.c_str());
            EXPECT_TRUE(GroupImages(past, {false, count}).images.empty());
        }
    }
    EXPECT_GT(groups, 2000u);
}

// Groups read one after another through one opened file: each call gets the same images, the
// same stored bytes and the same account of its work as a call through a file of its own, even
// where the pieces it reads were kept from an earlier call, and a hostile file spends each call
// alike.
TEST(GroupImages, CallsThroughOneOpenedFileKeepTheImagesAndAccountsOfCallsOfTheirOwn) {
    const auto same = [](const char* path, uint32_t groups) {
        SCOPED_TRACE(path);
        OpenFile opened(path);
        for (uint32_t g = 0; g <= groups; ++g) {
            SCOPED_TRACE("group " + std::to_string(g));
            FileSource shared(opened), alone(path);
            const StoredIcon a = GroupImages(shared, {false, g}, true), b = GroupImages(alone, {false, g}, true);
            ASSERT_EQ(a.images.size(), b.images.size());
            EXPECT_EQ(a.images.empty(), g == groups);
            for (size_t i = 0; i < a.images.size(); ++i) {
                ASSERT_EQ(a.images[i].stored.size, b.images[i].stored.size);
                EXPECT_EQ(std::memcmp(a.images[i].stored.data, b.images[i].stored.data, a.images[i].stored.size), 0);
                EXPECT_EQ(a.images[i].image.size, b.images[i].image.size);
            }
            EXPECT_EQ(shared.work().bytesRead, alone.work().bytesRead);
            EXPECT_EQ(shared.work().entriesVisited, alone.work().entriesVisited);
            EXPECT_EQ(shared.work().exhausted, alone.work().exhausted);
        }
    };
    same(Fixture("large/system300.dll").c_str(), 300);
    same(Fixture("large/large2000.dll").c_str(), 2000);
    same(Fixture("ne/icons3.dll").c_str(), 3);
    const test_icons::TempFile hostile(crafted::PeFile({.groups = 3, .images = 65535, .sharedLanguages = 2}), "hostile.dll");
    OpenFile opened(hostile.path());
    for (uint32_t g = 0; g < 3; ++g) {
        FileSource shared(opened);
        EXPECT_TRUE(GroupImages(shared, {false, g}, true).images.empty());
        EXPECT_TRUE(shared.work().exhausted);
    }
}

TEST(GroupImages, NoIconIsNoImage) {
    const test_icons::Bytes text = {'h', 'e', 'l', 'l', 'o', '\n'};
    MemorySource notAnIcon({text.data(), text.size()});
    EXPECT_TRUE(GroupImages(notAnIcon, {false, 0}).images.empty());
    FileSource missing("/nonexistent/file.dll");
    EXPECT_TRUE(GroupImages(missing, {false, 0}).images.empty());
    FileSource none(Fixture("pe32/icons0.dll").c_str());
    EXPECT_TRUE(GroupImages(none, {false, 0}).images.empty());
}

TEST(GroupImages, HostileDirectoriesEndWithinTheBudgetsAndGiveNoImages) {
    // A group of 65,535 images passes the entry budget; images that each claim 8 MiB a block
    // apart cost their usable bytes only, and 4,000 of them pass the read budget. The 16-bit
    // program's group of 65,535 missing ids passes the entry budget too.
    const struct {
        const char* what;
        crafted::Bytes bytes;
    } cases[] = {
        {"65,535 images", crafted::PeFile({.groups = 2, .images = 65535, .sharedLanguages = 2})},
        {"4,000 images a block apart", crafted::IconFile(1, 4000, 8u << 20, 4096)},
        {"16-bit, 65,535 images", crafted::NeFile({.groups = 2, .images = 65535, .manyIcons = true})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MemorySource source({c.bytes.data(), c.bytes.size()});
        EXPECT_TRUE(GroupImages(source, {false, 0}).images.empty());
        EXPECT_TRUE(source.work().exhausted);
        EXPECT_LE(source.work().bytesRead, kReadBudget);
        EXPECT_LE(source.work().entriesVisited, kEntryBudget);
    }
    // A few hundred such images fit in the budget: each costs what its header says it holds.
    const crafted::Bytes some = crafted::IconFile(1, 300, 8u << 20, 4096);
    MemorySource source({some.data(), some.size()});
    const StoredIcon icon = GroupImages(source, {false, 0});
    ASSERT_EQ(icon.images.size(), 300u);
    for (const StoredImage& image : icon.images) EXPECT_LT(image.image.size, 4096u);
    EXPECT_FALSE(source.work().exhausted);
}

}  // namespace
