// Builders of icon data for the tests: bitmap and PNG images, icon files, temporary files.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/gdi/gdi.h"
#include "tests/support/scratch_folder.h"

namespace test_icons {

using Bytes = std::vector<uint8_t>;

// A bitmap image as an icon stores it: header, colour table, XOR rows and AND mask rows.
struct BitmapLayout {
    int width = 32;
    int height = 32;
    int bitsPerPixel = 4;
    std::vector<uint32_t> palette;                 // 0x00RRGGBB, for 1, 4 and 8 bits
    std::function<uint32_t(int x, int y)> value;   // palette index, or the raw pixel value
    std::function<bool(int x, int y)> transparent; // the AND mask; null = all opaque
    uint32_t compression = 0;                      // 0, or 3 with masks below
    uint32_t bitfields[3] = {0, 0, 0};
    bool withMask = true;
};
Bytes BitmapImage(const BitmapLayout& layout);

// An 8-bit RGBA PNG stream of the picture (argb values).
Bytes PngImage(int width, int height, const std::function<uint32_t(int x, int y)>& argb);

struct IconFileImage {
    int width;
    int height;
    Bytes data;
};
// An icon file (type 1) or cursor file (type 2) holding the images in this order.
Bytes IconFile(const std::vector<IconFileImage>& images, uint16_t type = 1);

// The standard 16 colours as 0x00RRGGBB, in table order.
extern const uint32_t kStd16Rgb[16];

// A file in a fresh temporary directory, removed with it.
class TempFile {
public:
    explicit TempFile(const Bytes& contents, const std::string& name = "icon.bin");
    const char* path() const { return path_.c_str(); }
    const std::string& dir() const { return folder_.path(); }

private:
    morvane_test::ScratchFolder folder_{"icons"};
    std::string path_;
};

Bytes ReadFile(const std::string& path);
void PutU16(Bytes& b, size_t offset, uint16_t v);
void PutU32(Bytes& b, size_t offset, uint32_t v);
uint16_t GetU16(const Bytes& b, size_t offset);
uint32_t GetU32(const Bytes& b, size_t offset);

// A test after which live icons and bitmaps must be back to where they were.
class NoHandlesLeft : public ::testing::Test {
protected:
    void SetUp() override {
        icons_ = win::LiveIconCount();
        bitmaps_ = win::LiveBitmapCount();
    }
    void TearDown() override {
        EXPECT_EQ(win::LiveIconCount(), icons_);
        EXPECT_EQ(win::LiveBitmapCount(), bitmaps_);
    }

private:
    size_t icons_ = 0, bitmaps_ = 0;
};

}  // namespace test_icons
