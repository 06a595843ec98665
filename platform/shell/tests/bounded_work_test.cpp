// The work of one ExtractIconA call on hostile files whose counts and sizes, not their length,
// would set it: directories of many images that each claim 8 MiB and start 4 KiB apart, a group
// of 65,535 images, directories of tens of thousands of entries out of order. The tests assert
// the bytes that a call brings in from the file (which its block cache then holds) and the
// entries that it examines, as the call reports them; never its time.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <memory>
#include <utility>
#include <string>

#include "platform/gdi/gdi.h"
#include "platform/shell/icon_readers.h"
#include "platform/shell/image_ranking.h"
#include "platform/shell/shell.h"
#include "platform/shell/tests/crafted_files.h"
#include "platform/shell/tests/icon_builders.h"

using namespace win;

namespace {

constexpr UINT kCount = 0xFFFFFFFFu;
constexpr uint64_t kKiB = 1024;
constexpr uint64_t kBlock = 4 * kKiB;

// One call on a file for an icon, with the work it did; the icon is released at the end of the scope.
struct Call {
    HICON icon = 0;
    icons::Work work;
    Call(const test_icons::TempFile& file, UINT index) { icon = icons::ExtractIconFromPath(file.path(), index, &work); }
    ~Call() {
        if (icon != 0) DestroyIcon(icon);
    }
    Call(const Call&) = delete;
    Call& operator=(const Call&) = delete;
};

uint32_t CountOf(const test_icons::TempFile& file, icons::Work* work) {
    return icons::ExtractIconFromPath(file.path(), kCount, work);
}

class BoundedWork : public test_icons::NoHandlesLeft {};

// The pixels of the icon that the same bytes give from memory, for a comparison with the file.
std::vector<uint32_t> PixelsFromMemory(const crafted::Bytes& bytes, UINT index) {
    const HICON icon = icons::ExtractIconFromBytes({bytes.data(), bytes.size()}, index);
    if (icon == 0) return {};
    std::vector<uint32_t> pixels = GetIconImage(icon)->pixels;
    DestroyIcon(icon);
    return pixels;
}

TEST_F(BoundedWork, ManyHugeOverlappingImagesCostTheirHeadersAndOnlyTheChosenOneIsRead) {
    // 256 images of 8 MiB starting 4 KiB apart. Reading each whole took 2 GiB for one icon. A
    // cursor directory does not describe its images, so each is judged by its header (a block or
    // two each); an icon directory names its best image, and only that one is looked at. The
    // image taken is read only as far as its header says it reaches (a 32 x 32 4-bit bitmap:
    // under 2 KiB), not the 8 MiB it claims.
    constexpr uint64_t kImages = 256;
    const struct {
        const char* what;
        crafted::Bytes bytes;
        uint32_t count;
        bool judgesEvery;
    } cases[] = {
        {"cursor file", crafted::IconFile(2, kImages, 8u << 20, 4096), 1, true},
        {"icon file", crafted::IconFile(1, kImages, 8u << 20, 4096), 1, false},
        {"32-bit DLL", crafted::PeFile({.images = kImages, .descending = false, .sharedLanguages = 0,
                                        .imageBytes = 8u << 20, .spacing = 4096}),
         50, false},
        {"16-bit DLL", crafted::NeFile({.images = kImages, .manyIcons = false}), 50, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test_icons::TempFile file(c.bytes);
        icons::Work counting;
        EXPECT_EQ(CountOf(file, &counting), c.count);
        EXPECT_LE(counting.bytesRead, 128 * kKiB);
        EXPECT_LE(counting.entriesVisited, 64u);

        Call call(file, 0);
        ASSERT_NE(call.icon, 0u);
        EXPECT_EQ(GetIconImage(call.icon)->width, 32);
        EXPECT_FALSE(call.work.exhausted);
        if (c.judgesEvery) {
            // Two blocks for each image's header, 64 KiB for the directories and structures,
            // and at least each image's header.
            EXPECT_LE(call.work.bytesRead, kImages * 2 * kBlock + 64 * kKiB);
            EXPECT_GE(call.work.bytesRead, kImages * 128);
        } else {
            // The directories and structures, and the best image's first 16 KiB.
            EXPECT_LE(call.work.bytesRead, 96 * kKiB);
        }
        // Each image: its entry described and judged, and a few entries on the way to it (the
        // search of the icon directory, the icon's own entry, its language).
        EXPECT_LE(call.work.entriesVisited, kImages * 8 + 64);
        EXPECT_EQ(PixelsFromMemory(c.bytes, 0), GetIconImage(call.icon)->pixels);
    }
}

TEST_F(BoundedWork, AnIconWhoseBestImageIsMissingIsNotThereAndCostsNoOtherImage) {
    // The platform takes the image that the directory names as the best, and gives no icon when
    // it cannot be read; the other images are not read in its place.
    crafted::Bytes ico = crafted::IconFile(1, 256, 8u << 20, 4096);
    ico[6 + 12] = 0xF0, ico[6 + 13] = 0xFF, ico[6 + 14] = 0xFF, ico[6 + 15] = 0xFF;  // the best lies past the end
    crafted::Bytes dll = crafted::PeFile({.images = 256, .descending = false, .sharedLanguages = 0,
                                          .imageBytes = 8u << 20, .spacing = 4096});
    const uint8_t best[] = {32, 32, 16, 0, 1, 0, 32, 0};  // the first group entry: 32 x 32, 32 bits
    auto entry = std::search(dll.begin(), dll.end(), std::begin(best), std::end(best));
    ASSERT_NE(entry, dll.end());
    entry[12] = 0, entry[13] = 0;  // names id 0, which no image has
    for (const auto& [what, bytes] : {std::pair{"icon file", &ico}, std::pair{"32-bit DLL", &dll}}) {
        SCOPED_TRACE(what);
        test_icons::TempFile file(*bytes);
        Call call(file, 0);
        EXPECT_EQ(call.icon, 0u);
        EXPECT_LE(call.work.bytesRead, 64 * kKiB);
        EXPECT_EQ(PixelsFromMemory(*bytes, 0), std::vector<uint32_t>{});
    }
}

TEST_F(BoundedWork, DirectoriesOfTensOfThousandsOfEntriesEndTheCallAsADamagedFileWould) {
    // A group of 65,535 images whose ids a directory of icons stores from the highest down (and
    // in the 32-bit DLL, each icon leads to one language directory of 131,070 entries with no
    // neutral or US English one): a look-up of each image in each directory took minutes. The
    // group's count alone passes the entry budget, so the call ends before its entries are read:
    // the file still counts its 50 groups, and no icon comes out.
    const struct {
        const char* what;
        crafted::Bytes bytes;
    } cases[] = {
        {"32-bit DLL", crafted::PeFile({})},
        {"16-bit DLL", crafted::NeFile({})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test_icons::TempFile file(c.bytes);
        icons::Work counting;
        EXPECT_EQ(CountOf(file, &counting), 50u);
        EXPECT_FALSE(counting.exhausted);
        for (UINT index : {0u, 49u, static_cast<UINT>(-2)}) {
            SCOPED_TRACE(static_cast<int>(index));
            Call call(file, index);
            EXPECT_EQ(call.icon, 0u);
            EXPECT_TRUE(call.work.exhausted);
            // The headers, the group's entry in its directory, and the table of a 16-bit DLL.
            EXPECT_LE(call.work.bytesRead, 128 * kKiB);
            EXPECT_LE(call.work.entriesVisited, 128u);
            EXPECT_TRUE(PixelsFromMemory(c.bytes, index).empty());
        }
    }
}

TEST_F(BoundedWork, DirectoriesOutOfOrderAreWalkedOncePerCall) {
    // Within the budget, the same shapes still give their icon, and each directory is walked
    // at most once: a group of 3,000 images, the directory of icons from the highest id down,
    // and (32-bit) one language directory of 6,000 entries shared by every icon. Looking through
    // the icons for each image, and through the languages three times for each, took 3,000 x
    // (3,000 + 3 x 6,000) = 63 million entries; here each image costs its group entry twice and
    // a few directory entries, and each directory is walked once.
    constexpr uint64_t kImages = 3000, kLanguages = 6000;
    {
        SCOPED_TRACE("32-bit DLL");
        const crafted::Bytes bytes = crafted::PeFile({.images = kImages, .sharedLanguages = kLanguages});
        test_icons::TempFile file(bytes);
        Call call(file, 7);
        ASSERT_NE(call.icon, 0u);
        EXPECT_FALSE(call.work.exhausted);
        EXPECT_LE(call.work.entriesVisited, kImages * 2 + kImages * 4 + kImages + kLanguages + 64);
        EXPECT_LE(call.work.bytesRead, 512 * kKiB);
        EXPECT_EQ(PixelsFromMemory(bytes, 7), GetIconImage(call.icon)->pixels);
    }
    {
        SCOPED_TRACE("16-bit DLL");
        // Its table of icons fills the 64 KiB that a resource table may have: 5,409 entries.
        const crafted::Bytes bytes = crafted::NeFile({.images = kImages});
        test_icons::TempFile file(bytes);
        Call call(file, 7);
        ASSERT_NE(call.icon, 0u);
        EXPECT_FALSE(call.work.exhausted);
        EXPECT_LE(call.work.entriesVisited, kImages * 2 + 5409 + 64 + 8);
        EXPECT_LE(call.work.bytesRead, 256 * kKiB);
        EXPECT_EQ(PixelsFromMemory(bytes, 7), GetIconImage(call.icon)->pixels);
    }
}

TEST_F(BoundedWork, AnImageThatManyEntriesNameIsRankedOnceSoItIsTriedOnce) {
    // 30,000 entries naming one 1024 x 1024 PNG that fails at its end made the PNG save decode it
    // 30,000 times (90 s). Whoever tries the images in the ranking's order tries it once.
    const crafted::Bytes bytes = crafted::IconFileNamingOnce(1000, crafted::FailingPng(64));
    icons::MemorySource file({bytes.data(), bytes.size()});
    const icons::StoredIcon icon = icons::GroupImages(file, {false, 0});
    ASSERT_EQ(icon.images.size(), 1000u);
    icons::DecodedImage decoded;
    EXPECT_FALSE(icons::DecodeImage(icon.images[0].image, &decoded));
    for (icons::ImagePolicy policy : {icons::ImagePolicy::Largest, icons::ImagePolicy::AtLeastSize}) {
        EXPECT_EQ(icons::RankStoredImages(icon, policy, 48), std::vector<size_t>{0});
    }
}

// A source of bytes in memory that counts what it is asked to fetch.
class CountingSource : public icons::Source {
public:
    explicit CountingSource(const crafted::Bytes& bytes) : bytes_{bytes.data(), bytes.size()} {}
    uint64_t Size() const override { return bytes_.size; }
    uint64_t fetched = 0;

protected:
    icons::Bytes Fetch(uint64_t offset, size_t length, icons::PieceOwner*) override {
        fetched += length;
        return bytes_.Sub(offset, length);
    }

private:
    icons::Bytes bytes_;
};

TEST_F(BoundedWork, AnOutOfOrderIconDirectoryIsIndexedOnceForEveryCallOfAContainer) {
    // Every call over a DLL whose icon ids are stored from the highest down read its whole icon
    // directory again and sorted it (131,070 groups over 20,000 icons: 51 s). The container's
    // calls take the index that the first one made, and each is charged as that one was.
    constexpr uint32_t kIcons = 5000;
    const crafted::Bytes bytes = crafted::PeFile({.groups = 2, .images = kIcons, .descending = true, .sharedLanguages = 1});
    CountingSource parse(bytes);
    icons::IconLayout layout;
    icons::Recognise(parse, &layout);
    ASSERT_EQ(layout.format, icons::IconFormat::Pe32);
    const auto images = [&](icons::Source& call, uint32_t group) {
        size_t found = 0;
        icons::PeFindGroup(layout.pe, call, {false, group}, [&](icons::Span at, const icons::ImageLocator& imageOf) {
            for (const icons::StoredImage& image : icons::ProgramGroupImages(call, at, imageOf, false).images) {
                found += image.image.size != 0;
            }
        });
        return found;
    };
    CountingSource first(bytes), second(bytes);
    EXPECT_EQ(images(first, 0), kIcons);
    EXPECT_EQ(images(second, 1), kIcons);
    EXPECT_EQ(first.work().bytesRead, second.work().bytesRead);
    EXPECT_EQ(first.work().entriesVisited, second.work().entriesVisited);
    EXPECT_LE(second.fetched + kIcons * 8, first.fetched);
}

TEST_F(BoundedWork, TheBudgetsHoldWhateverTheShape) {
    // Past the entry budget: a language directory of 40,000 entries shared by the icons of a
    // small group. Past the read budget: a cursor file whose 4,000 images each start a block
    // after the last, so that judging their headers brings in 16 MiB. Both end with no icon,
    // within their budgets.
    const struct {
        const char* what;
        crafted::Bytes bytes;
    } cases[] = {
        {"40,000 languages", crafted::PeFile({.groups = 1, .images = 4, .sharedLanguages = 40000})},
        {"4,000 images a block apart", crafted::IconFile(2, 4000, 64 * kKiB, 4096)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test_icons::TempFile file(c.bytes);
        Call call(file, 0);
        EXPECT_EQ(call.icon, 0u);
        EXPECT_TRUE(call.work.exhausted);
        EXPECT_LE(call.work.bytesRead, icons::kReadBudget);
        EXPECT_LE(call.work.entriesVisited, icons::kEntryBudget);
        EXPECT_TRUE(PixelsFromMemory(c.bytes, 0).empty());
    }
}

}  // namespace
