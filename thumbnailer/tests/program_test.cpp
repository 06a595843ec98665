// The morvane-thumbnailer program as a file manager runs it: its command line, its exit status,
// and what it leaves in the output's folder, on every fixture and on the hostile shapes of the
// shell's tests (built with sanitizers in the sanitizer build). It runs with an empty
// environment: no HOME, no DISPLAY, no PATH.
#include <gtest/gtest.h>
#include <png.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/shell/tests/crafted_files.h"
#include "tests/support/child_process.h"
#include "tests/support/png_size.h"
#include "tests/support/scratch_folder.h"
#include "thumbnailer/tests/run_thumbnailer.h"

namespace {

namespace fs = std::filesystem;
using namespace thumbnailer_test;

void Write(const std::string& path, const crafted::Bytes& bytes) {
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// One run on `input` at `size` into a fresh folder: the status, and the folder holds the PNG
// (at most size x size) after success and nothing at all after a failure.
int Thumbnail(const std::string& input, int size, std::pair<int, int>* made = nullptr) {
    morvane_test::ScratchFolder out("thumbnailer-out");
    const std::string png = out.path() + "/thumb.png";
    const int status = RunThumbnailer({"-s", std::to_string(size), input, png});
    if (status == 0) {
        EXPECT_EQ(Names(out.path()), std::vector<std::string>{"thumb.png"}) << input;
        const auto [w, h] = morvane_test::PngSize(png);
        EXPECT_TRUE(w >= 1 && h >= 1 && w <= size && h <= size) << input << ": " << w << "x" << h;
        if (made) *made = {w, h};
    } else {
        EXPECT_TRUE(Names(out.path()).empty()) << input;
    }
    return status;
}

TEST(ThumbnailerProgram, ACommandLineOtherThanSizeInputOutputIsRefusedWithStatus2) {
    morvane_test::ScratchFolder out("thumbnailer-out");
    const std::string dll = Fixture("pe32/icons7.dll"), png = out.path() + "/t.png";
    const std::vector<std::vector<std::string>> wrong = {
        {}, {"-s", "128", dll}, {"-s", "0", dll, png}, {"-s", "4097", dll, png}, {"-s", "12x", dll, png},
        {"-s", "-5", dll, png}, {"--size", "128", dll, png}, {"-s", "128", dll, png, "extra"},
    };
    for (const auto& args : wrong) EXPECT_EQ(RunThumbnailer(args), 2);
    EXPECT_TRUE(Names(out.path()).empty());
    EXPECT_EQ(RunThumbnailer({"--help"}), 0);
}

TEST(ThumbnailerProgram, EveryFixtureGivesAThumbnailExactlyWhenItHasAFirstIcon) {
    // Programs and DLLs of every kind and icon files; the files with no first icon (no icon
    // group, or an icon file whose directory names no image inside it) exit 1.
    const std::vector<std::string> without = {"pe32/icons0.dll"};
    size_t made = 0;
    for (const char* folder : {"pe32", "pe64", "ne", "large", "ico"}) {
        for (const auto& e : fs::directory_iterator(Fixture(folder))) {
            const std::string name = std::string(folder) + "/" + e.path().filename().string();
            const bool none = std::find(without.begin(), without.end(), name) != without.end();
            for (int size : {48, 128, 256}) {
                std::pair<int, int> got;
                const int status = Thumbnail(e.path().string(), size, &got);
                EXPECT_EQ(status, none ? 1 : 0) << name << " at " << size;
                made += status == 0;
            }
        }
    }
    EXPECT_GT(made, 100u);
    // The same program under an .icl and a .mun name, as icon libraries and Windows' resource
    // files are named: the name plays no part.
    morvane_test::ScratchFolder in("thumbnailer-in");
    for (const char* name : {"/shell32.dll.mun", "/library.icl", "/no name"}) {
        fs::copy_file(Fixture("pe32/icons120.dll"), in.path() + name);
        std::pair<int, int> got;
        EXPECT_EQ(Thumbnail(in.path() + name, 128, &got), 0);
        EXPECT_EQ(got, (std::pair<int, int>{128, 128}));
    }
    fs::copy_file(Fixture("ne/icons3.dll"), in.path() + "/old.icl");
    EXPECT_EQ(Thumbnail(in.path() + "/old.icl", 256), 0);
}

TEST(ThumbnailerProgram, APaletteImageIsReadThroughLibpngOpenedWhenNeeded) {
    // An icon file whose one image is a 32 x 32 PNG of four palette colours, the first of them
    // transparent by its tRNS chunk: the chunks that the program gives libpng, which it opens
    // only for such images. The thumbnail at 32 shows the palette's colours, index by index.
    const uint8_t palette[4][3] = {{10, 20, 30}, {200, 0, 0}, {0, 150, 0}, {1, 2, 250}};
    crafted::Bytes rows;
    for (uint32_t y = 0; y < 32; ++y) {
        rows.push_back(0);
        for (uint32_t x = 0; x < 32; ++x) rows.push_back(static_cast<uint8_t>((x + y) % 4));
    }
    uLongf deflatedSize = compressBound(static_cast<uLong>(rows.size()));
    crafted::Bytes deflated(deflatedSize);
    ASSERT_EQ(compress(deflated.data(), &deflatedSize, rows.data(), static_cast<uLong>(rows.size())), Z_OK);
    deflated.resize(deflatedSize);
    crafted::Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    crafted::PutChunk(png, "IHDR", {0, 0, 0, 32, 0, 0, 0, 32, 8, 3, 0, 0, 0});
    crafted::PutChunk(png, "PLTE", crafted::Bytes(&palette[0][0], &palette[0][0] + 12));
    crafted::PutChunk(png, "tRNS", {0});
    crafted::PutChunk(png, "IDAT", deflated);
    crafted::PutChunk(png, "IEND", {});
    morvane_test::ScratchFolder in("thumbnailer-in"), out("thumbnailer-out");
    Write(in.path() + "/palette.ico", crafted::IconFileOf(png));
    const std::string made = out.path() + "/thumb.png";
    ASSERT_EQ(RunThumbnailer({"-s", "32", in.path() + "/palette.ico", made}), 0);
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_file(&image, made.c_str()));
    image.format = PNG_FORMAT_RGBA;
    std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
    ASSERT_TRUE(png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr));
    ASSERT_EQ(image.width, 32u);
    ASSERT_EQ(image.height, 32u);
    for (uint32_t y = 0; y < 32; ++y) {
        for (uint32_t x = 0; x < 32; ++x) {
            const uint32_t index = (x + y) % 4;
            const uint8_t* p = &pixels[(y * 32 + x) * 4];
            const std::vector<int> expected = index == 0 ? std::vector<int>{0, 0, 0, 0}
                                                         : std::vector<int>{palette[index][0], palette[index][1], palette[index][2], 255};
            ASSERT_EQ((std::vector<int>{p[0], p[1], p[2], p[3]}), expected) << x << ", " << y;
        }
    }
}

TEST(ThumbnailerProgram, WhatIsNotAnIconFileExitsWithoutWriting) {
    // Damaged icon files, a Linux library and program, a folder, a missing file, an empty file.
    morvane_test::ScratchFolder in("thumbnailer-in");
    Write(in.path() + "/empty.dll", {});
    std::vector<std::string> inputs = {in.path() + "/empty.dll", in.path(), in.path() + "/missing.exe",
                                       "/proc/self/exe", MORVANE_THUMBNAILER, "/dev/null"};
    for (const auto& e : fs::directory_iterator(Fixture("damaged"))) inputs.push_back(e.path().string());
    for (const std::string& input : inputs) {
        const int status = Thumbnail(input, 128);
        EXPECT_TRUE(status == 0 || status == 1) << input << ": " << status;
        if (input.find("/damaged/") == std::string::npos) {
            EXPECT_EQ(status, 1) << input;
        }
    }
}

TEST(ThumbnailerProgram, HostileShapesEndInTimeWithoutACrashAndLeaveNothingOnFailure) {
    // Every shape that the shell's tests and the fuzzers' seeds make, written to a file: the
    // program ends (it is killed after two minutes, which counts as a failure) by exiting, 0
    // with a PNG or 1 with nothing written, never by a signal or a sanitizer's report.
    morvane_test::ScratchFolder in("thumbnailer-in");
    std::vector<crafted::Named> shapes = crafted::AllShapes();
    for (auto& s : crafted::SeedShapes(256u << 10)) shapes.push_back(std::move(s));
    for (const crafted::Named& shape : shapes) {
        const std::string path = in.path() + "/shape";
        Write(path, shape.bytes);
        for (int size : {32, 256}) {
            const int status = Thumbnail(path, size);
            EXPECT_TRUE(status == 0 || status == 1) << shape.name << " at " << size << ": status " << status;
        }
        fs::remove(path);
    }
}

}  // namespace
