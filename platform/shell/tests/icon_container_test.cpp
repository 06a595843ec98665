// The icon container: each format recognised once, and every question answered through a call
// with one call's budgets, the container's reading of the headers charged to it. Checked on
// every fixture against a call that reads the headers itself (GroupImages and ExtractIconA on a
// source of their own), a file against the same bytes in memory, and on hostile files.
#include "platform/shell/icon_container.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/shell/icon_readers.h"
#include "platform/shell/shell.h"
#include "platform/shell/tests/crafted_files.h"
#include "platform/shell/tests/icon_builders.h"

using namespace win;
using namespace win::icons;

namespace {

std::string Fixture(const std::string& name) { return std::string(MORVANE_FIXTURES_DIR) + "/" + name; }

void ExpectSameWork(const Work& a, const Work& b) {
    EXPECT_EQ(a.bytesRead, b.bytesRead);
    EXPECT_EQ(a.entriesVisited, b.entriesVisited);
    EXPECT_EQ(a.bytesInflated, b.bytesInflated);
    EXPECT_EQ(a.exhausted, b.exhausted);
}

void ExpectSameImages(const StoredIcon& a, const StoredIcon& b) {
    EXPECT_EQ(a.cursor, b.cursor);
    ASSERT_EQ(a.images.size(), b.images.size());
    for (size_t i = 0; i < a.images.size(); ++i) {
        const StoredImage &x = a.images[i], &y = b.images[i];
        EXPECT_EQ(x.width, y.width);
        EXPECT_EQ(x.height, y.height);
        EXPECT_EQ(x.bitCount, y.bitCount);
        EXPECT_EQ(x.id, y.id);
        ASSERT_EQ(x.image.size, y.image.size);
        ASSERT_EQ(x.stored.size, y.stored.size);
        EXPECT_TRUE(x.image.size == 0 || std::memcmp(x.image.data, y.image.data, x.image.size) == 0);
        EXPECT_TRUE(x.stored.size == 0 || std::memcmp(x.stored.data, y.stored.data, x.stored.size) == 0);
    }
}

// The format is told by the bytes, whatever the name: an .icl is a 16-bit icon library, a .mun a
// 64-bit resource DLL.
TEST(IconContainer, RecognisesEachFormatOnceWhateverTheName) {
    const struct {
        const char* fixture;
        const char* name;  // a copy's name, or null for the fixture itself
        IconFormat format;
        uint32_t count;
    } cases[] = {
        {"ico/multi.ico", nullptr, IconFormat::Icon, 1},
        {"ico/arrow.cur", nullptr, IconFormat::Cursor, 1},
        {"pe32/icons7.dll", nullptr, IconFormat::Pe32, 7},
        {"pe32/icons0.dll", nullptr, IconFormat::Pe32, 0},
        {"pe64/icons7.dll", nullptr, IconFormat::Pe32Plus, 7},
        {"ne/named.exe", nullptr, IconFormat::Ne, 2},
        {"ne/icons3.dll", "icons3.icl", IconFormat::Ne, 3},
        {"pe64/icons7.dll", "imageres.dll.mun", IconFormat::Pe32Plus, 7},
        {"damaged/type3.ico", nullptr, IconFormat::None, 0},
        {"damaged/count0.cur", nullptr, IconFormat::None, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fixture);
        const test_icons::Bytes bytes = test_icons::ReadFile(Fixture(c.fixture));
        const test_icons::TempFile copy(bytes, c.name ? c.name : "copy.bin");
        const std::string path = c.name ? copy.path() : Fixture(c.fixture);
        const IconContainer file(path.c_str()), memory({bytes.data(), bytes.size()});
        EXPECT_EQ(file.format(), c.format);
        EXPECT_EQ(memory.format(), c.format);
        EXPECT_EQ(file.Count(), c.count);
        EXPECT_EQ(memory.Count(), c.count);
        EXPECT_EQ(ExtractIconA(0, path.c_str(), 0xFFFFFFFFu), c.count);
        // The first icon comes out of every file that has one, as ExtractIconA gives it.
        const HICON icon = file.Extract(0), again = ExtractIconA(0, path.c_str(), 0);
        EXPECT_EQ(icon != 0, c.count != 0);
        EXPECT_EQ(again != 0, c.count != 0);
        if (icon) DestroyIcon(icon);
        if (again) DestroyIcon(again);
    }
    const test_icons::Bytes text = {'h', 'e', 'l', 'l', 'o'};
    EXPECT_EQ(IconContainer(Bytes{text.data(), text.size()}).format(), IconFormat::None);
    const IconContainer missing("/nonexistent/file.dll");
    EXPECT_EQ(missing.format(), IconFormat::None);
    EXPECT_EQ(missing.Count(), 0u);
    EXPECT_EQ(missing.Extract(0), 0u);
}

TEST(IconContainer, NamesAreTheResourcesOwn) {
    const IconContainer ne(Fixture("ne/named.exe").c_str());
    EXPECT_EQ(ne.Name(0).text, "APPICON");
    EXPECT_EQ(ne.Name(1).id, 1u);
    EXPECT_TRUE(ne.Name(1).found);
    EXPECT_FALSE(ne.Name(2).found);
    const IconContainer pe(Fixture("pe32/icons7.dll").c_str());
    EXPECT_TRUE(pe.Name(0).found);
    EXPECT_TRUE(pe.Name(0).text.empty());
    EXPECT_FALSE(pe.Name(7).found);
    EXPECT_FALSE(IconContainer(Fixture("ico/multi.ico").c_str()).Name(0).found);
}

// Every group of every fixture: a call of the container gives what a call that reads the headers
// itself gives, with exactly its account, and a file what the same bytes in memory give. Calls
// one after another each start from the container's reading, not from the last call's.
TEST(IconContainer, EveryCallAnswersAndCountsAsACallOfItsOwn) {
    size_t groups = 0;
    for (const char* folder : {"pe32", "pe64", "ne", "ico", "damaged", "large"}) {
        for (const auto& entry : std::filesystem::directory_iterator(Fixture(folder))) {
            const std::string path = entry.path().string();
            SCOPED_TRACE(path);
            const test_icons::Bytes bytes = test_icons::ReadFile(path);
            OpenFile opened(path.c_str());
            const IconContainer file(opened), memory({bytes.data(), bytes.size()});
            Work counted, countedInMemory, countedAlone;
            const uint32_t count = file.Count(&counted);
            EXPECT_EQ(memory.Count(&countedInMemory), count);
            ExpectSameWork(counted, countedInMemory);
            EXPECT_EQ(ExtractIconFromPath(path.c_str(), 0xFFFFFFFFu, &countedAlone), count);
            EXPECT_GE(counted.bytesRead, countedAlone.bytesRead);
            EXPECT_EQ(counted.entriesVisited, countedAlone.entriesVisited);
            for (uint32_t g = 0; g <= count; ++g) {
                SCOPED_TRACE("group " + std::to_string(g));
                IconCall a(file), b(memory);
                FileSource alone(path.c_str());
                const StoredIcon fromFile = a.Images({false, g}, true), fromMemory = b.Images({false, g}, true);
                const StoredIcon byItself = GroupImages(alone, {false, g}, true);
                ExpectSameImages(fromFile, fromMemory);
                ExpectSameImages(fromFile, byItself);
                ExpectSameWork(a.work(), b.work());
                ExpectSameWork(a.work(), alone.work());
                // The icon as ExtractIconA makes it, with its account.
                Work extracted, extractedAlone;
                const HICON icon = file.Extract(g, &extracted);
                const HICON iconAlone = ExtractIconFromPath(path.c_str(), g, &extractedAlone);
                EXPECT_EQ(icon != 0, iconAlone != 0);
                ExpectSameWork(extracted, extractedAlone);
                if (icon) DestroyIcon(icon);
                if (iconAlone) DestroyIcon(iconAlone);
                groups += fromFile.images.empty() ? 0 : 1;
            }
        }
    }
    EXPECT_GT(groups, 2000u);
}

// The file offset of a PE file's resource tree, read from its headers.
size_t ResourceRoot(const test_icons::Bytes& pe) {
    const uint32_t header = test_icons::GetU16(pe, 0x3C) | (test_icons::GetU16(pe, 0x3E) << 16);
    const size_t sections = test_icons::GetU16(pe, header + 6), optionalSize = test_icons::GetU16(pe, header + 20);
    const size_t optional = header + 24;
    auto u32 = [&](size_t at) { return test_icons::GetU16(pe, at) | (uint32_t{test_icons::GetU16(pe, at + 2)} << 16); };
    const uint32_t rva = u32(optional + 96 + 2 * 8);
    for (size_t i = 0; i < sections; ++i) {
        const size_t s = optional + optionalSize + i * 40;
        if (rva >= u32(s + 12) && rva - u32(s + 12) < u32(s + 16)) return u32(s + 20) + (rva - u32(s + 12));
    }
    ADD_FAILURE() << "no resource section";
    return 0;
}

// A reading of the headers that spends a budget spends every call of the container: the root of
// the resource tree claims 32,769 types, past the entry budget, so no call may begin after it.
// And a call whose question spends its budget leaves the next call its whole budget.
TEST(IconContainer, TheHeadersWorkIsChargedToEveryCall) {
    test_icons::Bytes spent = crafted::PeFile({.groups = 3, .images = 65535, .sharedLanguages = 2});
    const size_t root = ResourceRoot(spent);
    test_icons::PutU16(spent, root + 12, 0x8000);
    test_icons::PutU16(spent, root + 14, 1);
    const test_icons::TempFile file(spent, "spent.dll");
    const IconContainer container(file.path());
    EXPECT_EQ(container.format(), IconFormat::Pe32);
    Work work, alone;
    EXPECT_EQ(container.Count(&work), 0u);
    EXPECT_TRUE(work.exhausted);
    EXPECT_EQ(ExtractIconFromPath(file.path(), 0xFFFFFFFFu, &alone), 0u);
    ExpectSameWork(work, alone);
    for (uint32_t g = 0; g < 3; ++g) {
        IconCall call(container);
        EXPECT_TRUE(call.spent());
        EXPECT_TRUE(call.Images({false, g}).images.empty());
        EXPECT_EQ(call.Icon({false, g}), 0u);
    }

    // 65,535 images in one group: the question spends the entry budget, in every call alike.
    const test_icons::TempFile hostile(crafted::PeFile({.groups = 3, .images = 65535, .sharedLanguages = 2}), "hostile.dll");
    const IconContainer many(hostile.path());
    EXPECT_EQ(many.Count(), 3u);
    for (uint32_t g = 0; g < 3; ++g) {
        IconCall call(many);
        EXPECT_FALSE(call.spent());
        EXPECT_TRUE(call.Images({false, g}).images.empty());
        EXPECT_TRUE(call.spent());
        FileSource plain(hostile.path());
        EXPECT_TRUE(GroupImages(plain, {false, g}).images.empty());
        ExpectSameWork(call.work(), plain.work());
    }
}

// A call handed to the readers that take a source (the saves, ExtractIconFrom) reads through
// its container, with the same answers as a source of their own.
TEST(IconContainer, ACallAnswersAsAPlainSourceThatRecognisesTheFileItself) {
    // A call continues the container's reading of the headers: its images and its account are
    // those of a source that recognises the file for itself.
    const std::string path = Fixture("pe32/mixed.dll");
    const IconContainer container(path.c_str());
    for (uint32_t g = 0; g < container.Count(); ++g) {
        IconCall call(container);
        FileSource plain(path.c_str());
        ExpectSameImages(call.Images({false, g}), GroupImages(plain, {false, g}));
        ExpectSameWork(call.work(), plain.work());
    }
    IconCall call(container);
    FileSource plain(path.c_str());
    EXPECT_EQ(call.Count(), ExtractIconFrom(plain, 0xFFFFFFFFu));
}

}  // namespace
