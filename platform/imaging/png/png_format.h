// A PNG image's format as its chunks before the image data give it, and the layout of its
// filtered rows: the passes of an interlaced image and the bytes of each row.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace imaging::png {

// PNG colour types.
constexpr int kGrey = 0;
constexpr int kRgb = 2;
constexpr int kPalette = 3;
constexpr int kGreyAlpha = 4;
constexpr int kRgbAlpha = 6;

// A pass of the image's pixels: the first column and row, and the steps between its columns and
// rows. An interlaced image has the seven passes of Adam7; a plain one is one pass of every pixel.
struct Pass {
    uint32_t x0, y0, dx, dy;
};
constexpr Pass kAdam7[7] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                            {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
constexpr Pass kWhole = {0, 0, 1, 1};

// How many of `size` positions a pass takes from `first` on in steps of `step`.
constexpr uint32_t Along(uint32_t size, uint32_t first, uint32_t step) {
    return size > first ? (size - first + step - 1) / step : 0;
}

struct Format {
    uint32_t width = 0;
    uint32_t height = 0;
    int colourType = 0;
    int bitDepth = 0;
    int channels = 0;
    bool interlaced = false;
    // A palette image's colours, 0xAARRGGBB for every index a pixel can hold: black where the
    // palette is shorter, alpha from the transparency chunk (opaque past its end).
    std::array<uint32_t, 256> palette{};
    // A grey or RGB image's transparent colour, its samples cut to the bit depth as libpng
    // compares them.
    bool key = false;
    uint16_t keyGrey = 0, keyRed = 0, keyGreen = 0, keyBlue = 0;

    bool operator==(const Format&) const = default;

    int BitsPerPixel() const { return bitDepth * channels; }
    // Bytes per complete pixel, at least 1: how far back the filters look.
    size_t FilterDistance() const { return static_cast<size_t>(BitsPerPixel() >= 8 ? BitsPerPixel() / 8 : 1); }
    size_t RowBytes(uint32_t columns) const {
        return static_cast<size_t>((uint64_t{columns} * static_cast<uint64_t>(BitsPerPixel()) + 7) / 8);
    }
    std::span<const Pass> Passes() const {
        return interlaced ? std::span<const Pass>(kAdam7) : std::span<const Pass>(&kWhole, 1);
    }
    // The bytes of the filtered rows: one filter byte and the packed pixels per row, for each
    // pass that has pixels.
    uint64_t FilteredBytes() const {
        uint64_t total = 0;
        for (const Pass& p : Passes()) {
            const uint32_t columns = Along(width, p.x0, p.dx), rows = Along(height, p.y0, p.dy);
            if (columns != 0) total += uint64_t{rows} * (1 + RowBytes(columns));
        }
        return total;
    }
};

}  // namespace imaging::png
