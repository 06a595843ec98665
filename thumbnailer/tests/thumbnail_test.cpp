// The thumbnail as a picture: which image of the first icon is taken for a size, how it is
// brought to fit, how its mask and alpha become transparency, and the PNG file written from it.
// Pictures are checked against what the fixtures' README says they hold.
#include <gtest/gtest.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/shell/tests/crafted_files.h"
#include "platform/shell/tests/icon_builders.h"
#include "tests/support/scratch_folder.h"
#include "thumbnailer/thumbnail.h"

using namespace win::icons;
using thumbnail::Picture;

namespace {

std::string Fixture(const std::string& name) { return std::string(MORVANE_FIXTURES_DIR) + "/" + name; }

uint32_t Rgba(const Picture& p, int x, int y) {
    const uint8_t* q = &p.rgba[(static_cast<size_t>(y) * p.width + x) * 4];
    return (uint32_t{q[0]} << 24) | (uint32_t{q[1]} << 16) | (uint32_t{q[2]} << 8) | q[3];
}

Picture Thumbnail(const std::string& fixture, int size) {
    FileSource file(Fixture(fixture).c_str());
    Picture picture;
    EXPECT_TRUE(thumbnail::MakeThumbnail(file, size, &picture)) << fixture << " at " << size;
    return picture;
}

// The index-encoding icon of group 0 (fixtures README), every pixel a square of `scale`: row 0
// black then red, the body maroon, the bottom-right 4 x 4 corner transparent.
void ExpectEncodedZero(const Picture& p, int scale) {
    ASSERT_EQ(p.width, 32 * scale);
    ASSERT_EQ(p.height, 32 * scale);
    for (int y = 0; y < p.height; ++y) {
        for (int x = 0; x < p.width; ++x) {
            const int sx = x / scale, sy = y / scale;
            uint32_t want = 0x800000FFu;  // maroon
            if (sy == 0) want = sx < 16 ? 0x000000FFu : 0xFF0000FFu;
            if (sx >= 28 && sy >= 28) want = 0;
            if (Rgba(p, x, y) != want) {
                ADD_FAILURE() << "pixel " << x << "," << y << " is " << std::hex << Rgba(p, x, y) << ", not " << want;
                return;
            }
        }
    }
}

TEST(Thumbnail, TheFirstIconOfProgramsOfEveryKindRepeatsWholePixelsUpToTheSize) {
    // PE32 and PE32+ DLLs, a PE32 program, a 16-bit DLL, a DLL of 2000 icons: group 0 is the
    // index-encoding icon of 0 in each. 48 and 100 take the largest whole factor within them.
    const struct {
        int size, scale;
    } sizes[] = {{32, 1}, {48, 1}, {64, 2}, {100, 3}, {128, 4}, {256, 8}};
    for (const char* file : {"pe32/icons7.dll", "pe64/icons7.dll", "pe32/icons1.exe", "ne/icons3.dll", "large/large2000.dll"}) {
        for (const auto& s : sizes) {
            SCOPED_TRACE(std::string(file) + " at " + std::to_string(s.size));
            ExpectEncodedZero(Thumbnail(file, s.size), s.scale);
        }
    }
}

TEST(Thumbnail, TakesTheSmallestImageAtLeastTheSizeElseTheLargestMostColoursOnATie) {
    // mixed.dll's group 0 (fixtures README): 48x48 32 bpp magenta, 16x16 4 bpp yellow,
    // 32x32 4 bpp navy, 32x32 32 bpp lime, 32x32 8 bpp maroon, 256x256 PNG grey. Discs (32 bpp
    // and PNG) are opaque at their centre; the centre pixel tells which image was taken, the
    // side what became of it.
    const struct {
        int size;
        int side;
        uint32_t centre;
    } cases[] = {
        {16, 16, 0xFFFF00FFu}, {20, 20, 0x00FF00FFu}, {32, 32, 0x00FF00FFu}, {40, 40, 0xFF00FFFFu},
        {48, 48, 0xFF00FFFFu}, {64, 64, 0x808080FFu}, {256, 256, 0x808080FFu}, {600, 512, 0x808080FFu},
        {8, 8, 0xFFFF00FFu},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("size " + std::to_string(c.size));
        const Picture p = Thumbnail("pe32/mixed.dll", c.size);
        EXPECT_EQ(p.width, c.side);
        EXPECT_EQ(p.height, c.side);
        EXPECT_EQ(Rgba(p, p.width / 2, p.height / 2), c.centre);
    }
    // Group 2's first image, not its own 32x32 1 bpp twin, at 32: both 32x32, 4 bits more
    // colours than 1. Only group 0 is ever a thumbnail, so the choice is checked on the list.
    FileSource file(Fixture("pe32/mixed.dll").c_str());
    const StoredIcon third = GroupImages(file, {false, 2});
    EXPECT_EQ(thumbnail::Preference(third, 32), (std::vector<size_t>{0, 1, 2}));
    EXPECT_EQ(thumbnail::Preference(third, 300), (std::vector<size_t>{2, 0, 1}));
}

TEST(Thumbnail, AMaskBecomesTransparencyAndAlphaIsKept) {
    // multi.ico at 32 takes its 32x32 32 bpp disc: soft alpha at the edge, 0 outside.
    const Picture disc = Thumbnail("ico/multi.ico", 32);
    ASSERT_EQ(disc.width, 32);
    EXPECT_EQ(Rgba(disc, 0, 0) & 0xFF, 0u);
    EXPECT_EQ(Rgba(disc, 16, 16) & 0xFF, 0xFFu);
    bool soft = false;
    for (int x = 0; x < 32; ++x) {
        const uint32_t a = Rgba(disc, x, 16) & 0xFF;
        soft |= a > 0 && a < 255;
    }
    EXPECT_TRUE(soft);
    // A 1-bit black-and-white icon: the mask's pixels are transparent, the rest black or white.
    const Picture mono = Thumbnail("ico/mono32.ico", 32);
    int transparent = 0;
    for (size_t i = 0; i < mono.rgba.size(); i += 4) {
        const uint32_t rgb = (uint32_t{mono.rgba[i]} << 16) | (mono.rgba[i + 1] << 8) | mono.rgba[i + 2];
        if (mono.rgba[i + 3] == 0) {
            ++transparent;
            EXPECT_EQ(rgb, 0u);
        } else {
            EXPECT_EQ(mono.rgba[i + 3], 255);
            EXPECT_TRUE(rgb == 0 || rgb == 0xFFFFFF);
        }
    }
    EXPECT_GT(transparent, 0);
}

TEST(Thumbnail, ALargerImageIsAveragedDownKeepingItsAspect) {
    // multi.ico's 256x256 PNG at 100 fits 100x100; odd40x24.ico at 20 keeps its 5:3.
    EXPECT_EQ(Thumbnail("ico/multi.ico", 100).width, 100);
    const Picture odd = Thumbnail("ico/odd40x24.ico", 20);
    EXPECT_EQ(odd.width, 20);
    EXPECT_EQ(odd.height, 12);
    const Picture oddUp = Thumbnail("ico/odd40x24.ico", 100);
    EXPECT_EQ(oddUp.width, 80);
    EXPECT_EQ(oddUp.height, 48);
}

TEST(Thumbnail, NoIconNoThumbnail) {
    for (const char* file : {"pe32/icons0.dll", "damaged/header_count0.ico", "damaged/offset_beyond.ico", "src/dllmain.c"}) {
        FileSource source(Fixture(file).c_str());
        Picture picture;
        EXPECT_FALSE(thumbnail::MakeThumbnail(source, 128, &picture)) << file;
    }
    FileSource library("/usr/lib/x86_64-linux-gnu/libc.so.6");
    Picture picture;
    EXPECT_FALSE(thumbnail::MakeThumbnail(library, 128, &picture));
    FileSource icon(Fixture("pe32/icons7.dll").c_str());
    EXPECT_FALSE(thumbnail::MakeThumbnail(icon, 0, &picture));
}

// A PNG stream read back with libpng as RGBA.
Picture ReadPngBytes(const std::vector<uint8_t>& bytes) {
    Picture p;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) return p;
    image.format = PNG_FORMAT_RGBA;
    p.width = static_cast<int>(image.width);
    p.height = static_cast<int>(image.height);
    p.rgba.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, p.rgba.data(), 0, nullptr)) return {};
    return p;
}

// The PNG file at `path` read back with libpng as RGBA.
Picture ReadPng(const std::string& path) {
    const test_icons::Bytes bytes = test_icons::ReadFile(path);
    return ReadPngBytes(std::vector<uint8_t>(bytes.begin(), bytes.end()));
}

// The joined data of a PNG stream's IDAT chunks.
std::vector<uint8_t> IdatData(const uint8_t* png, size_t size) {
    std::vector<uint8_t> data;
    for (size_t at = 8; at + 12 <= size;) {
        const size_t length = size_t{png[at]} << 24 | size_t{png[at + 1]} << 16 | size_t{png[at + 2]} << 8 | png[at + 3];
        if (std::memcmp(png + at + 4, "IDAT", 4) == 0) data.insert(data.end(), png + at + 8, png + at + 8 + length);
        at += 12 + length;
    }
    return data;
}

// The stream that the thumbnailer writes shows what MakeThumbnail draws; where the image taken is
// an 8-bit RGBA PNG that fits as it is, the stream holds that image's own compressed rows, even
// from many small chunks beside text chunks, with any filters; a PNG of another kind, or one
// that must be drawn smaller, is drawn and deflated anew; a PNG whose rows do not decode whole
// gives way to the group's next image, or to nothing.
TEST(Thumbnail, APngThatFitsAsItIsKeepsItsOwnRowsAndEveryOtherIsDrawn) {
    const auto same = [](Source& file, Source& again, int size, const Bytes* kept) {
        std::vector<uint8_t> png;
        ASSERT_TRUE(thumbnail::MakeThumbnailPng(file, size, &png));
        Picture drawn;
        ASSERT_TRUE(thumbnail::MakeThumbnail(again, size, &drawn));
        const Picture back = ReadPngBytes(png);
        ASSERT_EQ(back.width, drawn.width);
        ASSERT_EQ(back.height, drawn.height);
        const std::vector<uint8_t> rows = IdatData(png.data(), png.size());
        if (kept == nullptr) {
            EXPECT_FALSE(rows.empty());
            EXPECT_TRUE(back.rgba == drawn.rgba) << "the pixels differ";
            return;
        }
        EXPECT_EQ(rows, IdatData(kept->data, kept->size)) << "not the image's own rows";
        // The image's own pixels, which the drawing stores black where they are transparent.
        EXPECT_TRUE(back.rgba == ReadPngBytes(std::vector<uint8_t>(kept->data, kept->data + kept->size)).rgba);
        int differ = 0;
        for (size_t i = 0; i < back.rgba.size(); i += 4) {
            const bool same = back.rgba[i + 3] == 0 ? drawn.rgba[i + 3] == 0 : std::memcmp(&back.rgba[i], &drawn.rgba[i], 4) == 0;
            differ += same ? 0 : 1;
        }
        EXPECT_EQ(differ, 0) << "pixels that show differ from the drawing";
    };
    {
        SCOPED_TRACE("dotnet.exe");
        FileSource file(Fixture("pe32/dotnet.exe").c_str());
        const StoredIcon icon = win::icons::GroupImages(file, {false, 0});
        ASSERT_EQ(icon.images.size(), 4u);
        const Bytes png256 = icon.images[3].image;
        for (int size : {256, 300, 511, 128, 48, 512}) {
            SCOPED_TRACE(size);
            FileSource a(Fixture("pe32/dotnet.exe").c_str()), b(Fixture("pe32/dotnet.exe").c_str());
            same(a, b, size, size >= 256 && size < 512 ? &png256 : nullptr);
        }
    }
    // Halved: a 32-bit bitmap with alpha (48 at 24) and an 8-bit one with its AND mask (32 at 16).
    for (const char* name : {"ico/big48.ico", "ico/c256_32.ico"}) {
        SCOPED_TRACE(name);
        FileSource a(Fixture(name).c_str()), b(Fixture(name).c_str());
        same(a, b, std::string(name) == "ico/big48.ico" ? 24 : 16, nullptr);
    }
    const struct {
        const char* what;
        crafted::PngShape shape;
        bool kept;
    } cases[] = {
        {"RGBA, one-byte chunks, texts, Paeth", {.width = 40, .height = 24, .texts = 2, .textBytes = 100, .idatBytes = 1, .filter = 4}, true},
        {"RGBA, average", {.width = 48, .height = 48, .filter = 3}, true},
        {"RGB", {.width = 48, .height = 48, .alpha = false}, false},
        {"grey", {.width = 48, .height = 48, .grey = true}, false},
        {"16-bit", {.width = 48, .height = 48, .sixteenBits = true}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const crafted::Bytes stream = crafted::PngStream(c.shape);
        const test_icons::TempFile file(crafted::IconFileOf(stream), "icon.ico");
        const Bytes streamBytes{stream.data(), stream.size()};
        FileSource a(file.path()), b(file.path());
        same(a, b, 48, c.kept ? &streamBytes : nullptr);
        // At 24 each is halved as it is decoded: RGBA rows as they are stored, the others as
        // the decoder's words (blue first).
        SCOPED_TRACE("at 24");
        FileSource halvedA(file.path()), halvedB(file.path());
        same(halvedA, halvedB, 24, nullptr);
    }
    // Rows cut short: the image does not decode, and the file has no other.
    crafted::Bytes stream = crafted::PngStream({.width = 48, .height = 48});
    stream.resize(stream.size() / 2);
    const test_icons::TempFile cut(crafted::IconFileOf(stream), "cut.ico");
    FileSource file(cut.path());
    std::vector<uint8_t> png;
    EXPECT_FALSE(thumbnail::MakeThumbnailPng(file, 48, &png));
    // Whole chunks, every row with a filter type that does not exist: an RGBA PNG of the size
    // asked, whose rows are checked, not passed on.
    const test_icons::TempFile badFilter(crafted::IconFileOf(crafted::PngStream({.width = 48, .height = 48, .filter = 5})), "filter.ico");
    FileSource filtered(badFilter.path());
    EXPECT_FALSE(thumbnail::MakeThumbnailPng(filtered, 48, &png));
}

std::vector<std::string> Names(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(Thumbnail, ThePngFileIsWrittenWholeAsANewFileAndNothingElseIsReplaced) {
    morvane_test::ScratchFolder folder("thumbnail");
    const Picture picture = Thumbnail("pe32/mixed.dll", 48);
    const std::string out = folder.path() + "/out.png";
    // A name that holds nothing gets a new file with 0666 less the umask.
    const mode_t old = umask(027);
    EXPECT_EQ(thumbnail::WritePng(out, picture), "");
    umask(old);
    struct stat st {};
    ASSERT_EQ(lstat(out.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    const Picture back = ReadPng(out);
    EXPECT_EQ(back.width, picture.width);
    EXPECT_EQ(back.height, picture.height);
    EXPECT_EQ(back.rgba, picture.rgba);
    EXPECT_EQ(Names(folder.path()), (std::vector<std::string>{"out.png"}));
    // A link at the output name is neither followed nor replaced.
    const std::string target = folder.path() + "/target", link = folder.path() + "/link.png";
    { std::FILE* f = std::fopen(target.c_str(), "w"); std::fputs("keep", f); std::fclose(f); }
    ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
    EXPECT_NE(thumbnail::WritePng(link, picture), "");
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(std::filesystem::file_size(target), 4u);
    // A name whose folder is a file, or that names a folder: nothing is written anywhere.
    EXPECT_NE(thumbnail::WritePng(target + "/x.png", picture), "");
    const std::string sub = folder.path() + "/sub";
    std::filesystem::create_directory(sub);
    std::filesystem::create_directory(sub + "/taken.png");
    EXPECT_NE(thumbnail::WritePng(sub + "/taken.png", picture), "");
    EXPECT_EQ(Names(sub), (std::vector<std::string>{"taken.png"}));
    EXPECT_EQ(Names(folder.path()), (std::vector<std::string>{"link.png", "out.png", "sub", "target"}));
    // A file already there with something in it is no host's: it keeps its bytes.
    const Picture small = Thumbnail("pe32/icons7.dll", 32);
    EXPECT_NE(thumbnail::WritePng(out, small), "");
    EXPECT_EQ(ReadPng(out).rgba, picture.rgba);
}

TEST(Thumbnail, AnEmptyFileThatTheHostMadeIsWrittenIntoSoThatItsDescriptorSeesThePng) {
    // As tumbler does: it makes an empty temporary, keeps it open, and reads the thumbnail
    // through that descriptor once the thumbnailer has ended.
    morvane_test::ScratchFolder folder("thumbnail");
    const std::string out = folder.path() + "/tumbler-1234567.png";
    std::FILE* host = std::fopen(out.c_str(), "w+");
    ASSERT_NE(host, nullptr);
    const Picture picture = Thumbnail("ne/icons3.dll", 64);
    EXPECT_EQ(thumbnail::WritePng(out, picture), "");
    std::fseek(host, 0, SEEK_END);
    EXPECT_GT(std::ftell(host), 8);
    std::rewind(host);
    unsigned char signature[8] = {};
    EXPECT_EQ(std::fread(signature, 1, 8, host), 8u);
    EXPECT_EQ(png_sig_cmp(signature, 0, 8), 0);
    std::fclose(host);
    EXPECT_EQ(ReadPng(out).rgba, picture.rgba);
    EXPECT_EQ(Names(folder.path()), std::vector<std::string>{"tumbler-1234567.png"});
    // A link to an empty file is not the host's file: it is refused, and its target stays empty.
    const std::string empty = folder.path() + "/empty", link = folder.path() + "/link.png";
    std::fclose(std::fopen(empty.c_str(), "w"));
    ASSERT_EQ(symlink(empty.c_str(), link.c_str()), 0);
    EXPECT_NE(thumbnail::WritePng(link, picture), "");
    EXPECT_EQ(std::filesystem::file_size(empty), 0u);
    EXPECT_TRUE(std::filesystem::is_symlink(link));
}

}  // namespace
