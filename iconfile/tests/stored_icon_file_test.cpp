// Icons saved as their files hold them: the original icon file of every icon group of the
// fixture programs against what icoutils' wrestool extracts for the same group, icon files as
// their own images, and the PNG of an icon's largest image against the decoder's pixels.
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "iconfile/stored_icon_file.h"
#include "platform/shell/icon_container.h"
#include "platform/shell/shell.h"
#include "platform/shell/tests/crafted_files.h"

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

namespace {

const fs::path kFixtures = MORVANE_FIXTURES_DIR;

Bytes ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// What a command prints on its standard output.
Bytes Output(const std::string& command) {
    Bytes out;
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    if (!pipe) return out;
    char buffer[65536];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe.get())) > 0;) out.insert(out.end(), buffer, buffer + n);
    return out;
}

bool HaveWrestool() { return std::system("command -v wrestool >/dev/null 2>&1") == 0; }

// wrestool's icon groups of a file in its listing's order, each with its name argument and
// the language arguments it is listed under.
struct ListedGroup {
    std::string name;
    std::vector<std::string> languages;
};
std::vector<ListedGroup> ListedGroups(const fs::path& file) {
    const Bytes listing = Output("wrestool -l -t14 '" + file.string() + "' 2>/dev/null");
    std::vector<ListedGroup> groups;
    const std::string text(listing.begin(), listing.end());
    const std::regex line(R"(--type=14 --name=(\S+)(?: --language=(\d+))?)");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), line); it != std::sregex_iterator(); ++it) {
        const std::string name = (*it)[1], language = (*it)[2];
        if (groups.empty() || groups.back().name != name) groups.push_back({name, {}});
        groups.back().languages.push_back(language);
    }
    return groups;
}

TEST(StoredIconFile, EveryGroupOfTheFixtureProgramsEqualsWrestoolsUpToItsLastImage) {
    if (!HaveWrestool()) GTEST_SKIP() << "wrestool (Debian's icoutils) is not installed";
    int groups = 0;
    std::vector<fs::path> files = {kFixtures / "large/system300.dll"};  // 300 groups of four, each with a PNG
    for (const char* folder : {"pe32", "pe64", "ne"}) {
        for (const auto& entry : fs::directory_iterator(kFixtures / folder)) files.push_back(entry.path());
    }
    for (const fs::path& file : files) {
        SCOPED_TRACE(file.string());
        const std::vector<ListedGroup> listed = ListedGroups(file);
        ASSERT_EQ(listed.size(), win::ExtractIconA(0, file.c_str(), 0xFFFFFFFFu)) << "the same groups, in order";
        for (size_t i = 0; i < listed.size(); ++i) {
            SCOPED_TRACE(testing::Message() << "group " << i << " (" << listed[i].name << ")");
            const Bytes ours = iconfile::StoredIconFileBytes(file.string(), static_cast<uint32_t>(i),
                                                             iconfile::SaveKind::Original);
            ASSERT_GE(ours.size(), 6u);
            // Ours ends with its last image: the last entry's offset and size reach the end.
            const size_t images = ours[4] | ours[5] << 8;
            ASSERT_GE(images, 1u);
            const size_t last = 6 + 16 * (images - 1);
            const auto u32 = [&](size_t at) {
                return size_t{ours[at]} | size_t{ours[at + 1]} << 8 | size_t{ours[at + 2]} << 16 | size_t{ours[at + 3]} << 24;
            };
            EXPECT_EQ(u32(last + 12) + u32(last + 8), ours.size());
            // wrestool appends bytes after the last image (6 + 14 x n of them for a 32-bit
            // program); up to there the files are the same. A group listed in several
            // languages is the one of them that the platform's order takes.
            bool same = false;
            for (const std::string& language : listed[i].languages) {
                const Bytes theirs = Output("wrestool -x -t14 --name=" + listed[i].name +
                                            (language.empty() ? "" : " --language=" + language) + " '" +
                                            file.string() + "' 2>/dev/null");
                same = same || (theirs.size() > ours.size() && std::equal(ours.begin(), ours.end(), theirs.begin()));
            }
            EXPECT_TRUE(same) << "our " << ours.size() << " bytes are not wrestool's";
            ++groups;
        }
    }
    EXPECT_GT(groups, 600);
}

TEST(StoredIconFile, AnIconFileIsItsOwnImagesUnderADirectoryOfItsOwn) {
    // icotool writes the images back to back after the directory, in its order: the file again.
    for (const char* name : {"ico/c256_32.ico", "ico/multi.ico", "ico/arrow.cur"}) {
        const fs::path path = kFixtures / name;
        if (!fs::exists(path)) continue;
        SCOPED_TRACE(name);
        EXPECT_EQ(iconfile::StoredIconFileBytes(path.string(), 0, iconfile::SaveKind::Original), ReadBytes(path));
        EXPECT_TRUE(iconfile::StoredIconFileBytes(path.string(), 1, iconfile::SaveKind::Original).empty());
    }
}

// A PNG read back with libpng, as 0xAARRGGBB.
std::vector<uint32_t> ReadPng(const Bytes& bytes, uint32_t* width, uint32_t* height) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) return {};
    image.format = PNG_FORMAT_BGRA;
    std::vector<uint32_t> pixels(size_t{image.width} * image.height);
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) return {};
    *width = image.width;
    *height = image.height;
    return pixels;
}

TEST(StoredIconFile, APngIsTheLargestImageWithItsAlphaOrItsMask) {
    // mixed.dll's first group holds 48 x 48 at 32 bits, 16 x 16, 32 x 32 at 4, 32 and 8 bits.
    const std::string mixed = (kFixtures / "pe32/mixed.dll").string();
    win::icons::FileSource file(mixed.c_str());
    const win::icons::StoredIcon icon = win::icons::GroupImages(file, {false, 0});
    ASSERT_FALSE(icon.images.empty());
    const int chosen = iconfile::PngImageIndex(icon);
    ASSERT_GE(chosen, 0);
    for (const win::icons::StoredImage& image : icon.images) {
        imaging::ImageFacts facts;
        if (!imaging::PeekImage(image.image, &facts)) continue;
        imaging::ImageFacts best;
        imaging::PeekImage(icon.images[static_cast<size_t>(chosen)].image, &best);
        EXPECT_LE(int64_t{facts.width} * facts.height, int64_t{best.width} * best.height);
    }
    // Every image that decodes, written as a PNG, reads back as the decoder's picture: its alpha
    // where it has one, else opaque where the AND mask shows the pixel and clear where it does not.
    int written = 0;
    for (size_t i = 0; i < icon.images.size(); ++i) {
        imaging::DecodedImage decoded;
        if (!imaging::DecodeImage(icon.images[i].image, &decoded)) continue;
        SCOPED_TRACE(testing::Message() << "image " << i);
        const Bytes png = iconfile::PngFile(icon, static_cast<int>(i));
        uint32_t width = 0, height = 0;
        const std::vector<uint32_t> pixels = ReadPng(png, &width, &height);
        ASSERT_EQ(width, static_cast<uint32_t>(decoded.image.width));
        ASSERT_EQ(height, static_cast<uint32_t>(decoded.image.height));
        for (size_t p = 0; p < pixels.size(); ++p) {
            const uint32_t c = decoded.image.colour[p];
            const uint32_t alpha = decoded.image.alphaChannel ? c >> 24 : decoded.image.andMask[p] ? 0 : 0xFF;
            ASSERT_EQ(pixels[p] >> 24, alpha) << "pixel " << p;
            if (alpha != 0) {
                ASSERT_EQ(pixels[p] & 0xFFFFFF, c & 0xFFFFFF) << "pixel " << p;
            }
        }
        ++written;
    }
    EXPECT_GE(written, 4);
    // The whole save of the kind takes the chosen image.
    EXPECT_EQ(iconfile::StoredIconFileBytes(mixed, 0, iconfile::SaveKind::Png), iconfile::PngFile(icon, chosen));
    // --size picks the image whose side is nearest.
    imaging::ImageFacts nearest16;
    ASSERT_TRUE(imaging::PeekImage(icon.images[static_cast<size_t>(iconfile::PngImageIndex(icon, 16))].image, &nearest16));
    EXPECT_EQ(nearest16.width, 16);
}

TEST(StoredIconFile, HostileFilesKeepTheirBudgetsAndGiveNoIconOrAWholeOne) {
    const std::string folder = fs::temp_directory_path() / ("morvane-stored-" + std::to_string(getpid()));
    fs::create_directories(folder);
    for (const crafted::Named& shape : crafted::AllShapes()) {
        SCOPED_TRACE(shape.name);
        const std::string path = folder + "/" + shape.name;
        {
            std::ofstream out(path, std::ios::binary);
            out.write(reinterpret_cast<const char*>(shape.bytes.data()), static_cast<std::streamsize>(shape.bytes.size()));
        }
        win::icons::FileSource file(path.c_str());
        const win::icons::StoredIcon icon = win::icons::GroupImages(file, {false, 0}, true);
        EXPECT_LE(file.work().bytesRead, imaging::kReadBudget);
        EXPECT_LE(file.work().entriesVisited, imaging::kEntryBudget);
        const Bytes original = iconfile::OriginalIconFile(icon);
        EXPECT_LE(original.size(), imaging::kReadBudget + 6 + 16 * icon.images.size());
        if (!original.empty()) {
            EXPECT_LE(original[4] | original[5] << 8, static_cast<int>(icon.images.size()));
        }
        fs::remove(path);
    }
    fs::remove_all(folder);
}


TEST(StoredIconFile, EntriesThatNameOneImageShareItsOffsetAndItIsHeldAndWrittenOnce) {
    // 1000 entries of an icon file, and of a program's icon group, that all name one image: the
    // save wrote it 1000 times (an image of 4 MiB made a file of 4 GB, or bad_alloc). The image
    // is written once and every entry gives its offset; the call reads it once and holds one
    // copy, from a file as from the same bytes in memory.
    constexpr uint32_t kEntries = 1000;
    const Bytes image = crafted::NoiseBitmap(32, 32, 4, false);
    const struct {
        const char* what;
        Bytes bytes;
    } cases[] = {
        {"icon file", crafted::IconFileNamingOnce(kEntries, image)},
        {"32-bit DLL", crafted::PeGroupNamingOnce(kEntries, image)},
    };
    const std::string folder = fs::temp_directory_path() / ("morvane-shared-" + std::to_string(getpid()));
    fs::create_directories(folder);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = folder + "/shared";
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(c.bytes.data()), static_cast<std::streamsize>(c.bytes.size()));
        const win::icons::IconContainer fromFile(path.c_str()), inMemory({c.bytes.data(), c.bytes.size()});
        win::icons::IconCall fileCall(fromFile), memoryCall(inMemory);
        const Bytes saved = iconfile::StoredIconFileBytes(fileCall, 0, iconfile::SaveKind::Original);
        EXPECT_EQ(iconfile::StoredIconFileBytes(memoryCall, 0, iconfile::SaveKind::Original), saved);
        const size_t directory = 6 + 16 * kEntries;
        ASSERT_EQ(saved.size(), directory + image.size());
        EXPECT_EQ(saved[4] | saved[5] << 8, static_cast<int>(kEntries));
        for (size_t i = 0; i < kEntries; ++i) {
            const uint8_t* entry = &saved[6 + 16 * i];
            ASSERT_EQ(entry[8] | entry[9] << 8 | entry[10] << 16 | entry[11] << 24, static_cast<int>(image.size())) << i;
            ASSERT_EQ(entry[12] | entry[13] << 8 | entry[14] << 16 | entry[15] << 24, static_cast<int>(directory)) << i;
        }
        EXPECT_TRUE(std::equal(image.begin(), image.end(), saved.begin() + static_cast<std::ptrdiff_t>(directory)));
        // Read once, not once an entry (a block that two pieces share is read by each), and the
        // same account from both sources.
        EXPECT_LE(fileCall.work().bytesRead, 2 * c.bytes.size());
        EXPECT_EQ(fileCall.work().bytesRead, memoryCall.work().bytesRead);
        EXPECT_EQ(fileCall.work().entriesVisited, memoryCall.work().entriesVisited);
    }
    fs::remove_all(folder);
}

TEST(StoredIconFile, AnIconThatWouldPassTheSaveBudgetIsRefusedWithItsReason) {
    // Two entries that name different parts of one image of 8 MiB, which the call reads once:
    // the file would hold 16 MiB. It is refused before anything is allocated, with a reason a
    // person can read (entries that name thousands of such parts asked for gigabytes).
    constexpr uint32_t kImage = imaging::kMaxImageBytes;
    Bytes ico = crafted::IconFileNamingOnce(2, Bytes(kImage, 0));
    const uint32_t second = 6 + 16 + 12;  // the second entry's offset, and its size before it
    const uint32_t offset = ico[second] | ico[second + 1] << 8 | ico[second + 2] << 16 | ico[second + 3] << 24;
    for (int k = 0; k < 4; ++k) {
        ico[second + k] = static_cast<uint8_t>((offset + 4096) >> (8 * k));
        ico[second - 4 + k] = static_cast<uint8_t>((kImage - 4096) >> (8 * k));
    }
    const win::icons::IconContainer icons({ico.data(), ico.size()});
    win::icons::IconCall call(icons);
    try {
        iconfile::StoredIconFileBytes(call, 0, iconfile::SaveKind::Original);
        ADD_FAILURE() << "saved";
    } catch (const iconfile::EIconTooLarge& e) {
        EXPECT_EQ(e.Message(), "the icon is too large to save (over 13 MiB)");
    }
    EXPECT_FALSE(call.spent());
}

}  // namespace

TEST(StoredIconFile, EachImageAloneIsAnIconFileOfThatImageAndTheSizedSaveTakesThePngsImage) {
    const std::string mixed = (kFixtures / "pe32/mixed.dll").string();
    const win::icons::IconContainer icons(mixed.c_str());
    win::icons::IconCall call(icons);
    const win::icons::StoredIcon icon = call.Images({false, 0}, true);
    ASSERT_GE(icon.images.size(), 4u);
    const fs::path dir = fs::path(testing::TempDir()) / "one-image";
    fs::create_directories(dir);
    for (size_t i = 0; i < icon.images.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "image " << i);
        const Bytes file = iconfile::OneImageIconFile(icon, static_cast<int>(i));
        const win::icons::StoredImage& image = icon.images[i];
        ASSERT_EQ(file.size(), 6 + 16 + image.stored.size);
        // Read back through the same reader as any icon file: one icon of one image, its
        // directory entry and its bytes those of the group's entry.
        const fs::path path = dir / ("image" + std::to_string(i) + ".ico");
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
        const win::icons::IconContainer back(path.string().c_str());
        win::icons::IconCall backCall(back);
        ASSERT_EQ(backCall.Count(), 1u);
        const win::icons::StoredIcon read = backCall.Images({false, 0}, true);
        ASSERT_EQ(read.images.size(), 1u);
        EXPECT_EQ(read.images[0].width, image.width);
        EXPECT_EQ(read.images[0].height, image.height);
        EXPECT_EQ(read.images[0].bitCount, image.bitCount);
        EXPECT_EQ(read.images[0].colourCount, image.colourCount);
        EXPECT_TRUE(std::equal(read.images[0].stored.data, read.images[0].stored.data + read.images[0].stored.size,
                               image.stored.data, image.stored.data + image.stored.size));
    }
    EXPECT_TRUE(iconfile::OneImageIconFile(icon, -1).empty());
    EXPECT_TRUE(iconfile::OneImageIconFile(icon, static_cast<int>(icon.images.size())).empty());
    // The sized icon save holds the one image the sized PNG save draws.
    for (int size : {16, 32, 40, 48, 256}) {
        SCOPED_TRACE(size);
        const int chosen = iconfile::PngImageIndex(icon, size);
        ASSERT_GE(chosen, 0);
        EXPECT_EQ(iconfile::StoredIconFileBytes(mixed, 0, iconfile::SaveKind::Original, size),
                  iconfile::OneImageIconFile(icon, chosen));
    }
    // Without a size the save is still the whole group.
    EXPECT_EQ(iconfile::StoredIconFileBytes(mixed, 0, iconfile::SaveKind::Original), iconfile::OriginalIconFile(icon));
}
