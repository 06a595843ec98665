/*
 * Builds icon images, PNG streams and whole icon files in memory, so that tests can choose each
 * pixel, palette entry and header value. The image builders return plain byte vectors, which
 * IconFile places behind a directory and TempFile writes to disk for code that needs a path. The
 * little-endian Put and Get helpers work at fixed offsets in buffers that already have their size,
 * so a builder grows its vector before it fills in a field.
 */
#include "platform/shell/tests/icon_builders.h"

#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <unistd.h>

namespace test_icons {

const uint32_t kStd16Rgb[16] = {
    0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0x808080,
    0xC0C0C0, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF,
};

// at() throws std::out_of_range past the end, so a wrong offset fails the test instead of
// corrupting memory.
void PutU16(Bytes& b, size_t offset, uint16_t v) {
    b.at(offset) = static_cast<uint8_t>(v);
    b.at(offset + 1) = static_cast<uint8_t>(v >> 8);
}
void PutU32(Bytes& b, size_t offset, uint32_t v) {
    for (int i = 0; i < 4; ++i) b.at(offset + i) = static_cast<uint8_t>(v >> (8 * i));
}
uint16_t GetU16(const Bytes& b, size_t offset) {
    return static_cast<uint16_t>(b.at(offset) | (b.at(offset + 1) << 8));
}
uint32_t GetU32(const Bytes& b, size_t offset) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | b.at(offset + i);
    return v;
}

Bytes BitmapImage(const BitmapLayout& layout) {
    const int w = layout.width, h = layout.height, bits = layout.bitsPerPixel;
    // Rows are padded to whole 32-bit units: 33 pixels at 1 bit take (33 + 31) / 32 = 2 units, so
    // 8 bytes.
    const size_t xorStride = ((static_cast<size_t>(w) * bits + 31) / 32) * 4;
    const size_t andStride = ((static_cast<size_t>(w) + 31) / 32) * 4;
    Bytes out(40, 0);
    PutU32(out, 0, 40);
    PutU32(out, 4, static_cast<uint32_t>(w));
    // The height counts the XOR and AND rows together, so a 32-pixel image stores 64, even when
    // withMask leaves the mask rows out.
    PutU32(out, 8, static_cast<uint32_t>(h * 2));
    PutU16(out, 12, 1);
    PutU16(out, 14, static_cast<uint16_t>(bits));
    PutU32(out, 16, layout.compression);
    PutU32(out, 20, static_cast<uint32_t>((xorStride + andStride) * h));
    PutU32(out, 32, bits <= 8 ? static_cast<uint32_t>(layout.palette.size()) : 0);
    if (layout.compression == 3) {
        for (uint32_t m : layout.bitfields) {
            out.resize(out.size() + 4);
            PutU32(out, out.size() - 4, m);
        }
    }
    // Entries are stored blue, green, red, zero: 0x800000 becomes 00 00 80 00.
    for (uint32_t c : layout.palette) {
        out.push_back(static_cast<uint8_t>(c));
        out.push_back(static_cast<uint8_t>(c >> 8));
        out.push_back(static_cast<uint8_t>(c >> 16));
        out.push_back(0);
    }
    const size_t xorStart = out.size();
    // The zero fill matters: packed pixels and mask bits are ORed in below, and a mask left at
    // zero is opaque.
    out.resize(xorStart + xorStride * h + (layout.withMask ? andStride * h : 0), 0);
    for (int y = 0; y < h; ++y) {
        // Rows are stored bottom up, so y = 0 lands in the last one.
        uint8_t* row = out.data() + xorStart + xorStride * (h - 1 - y);
        for (int x = 0; x < w; ++x) {
            const uint32_t v = layout.value(x, y);
            switch (bits) {
                case 1:
                case 4:
                case 8: {
                    const int perByte = 8 / bits;
                    // The leftmost pixel takes the highest bits: at 4 bits, x = 0 shifts by 4 and
                    // x = 1 by 0. The value must fit in its bits, or it spills into a neighbour.
                    row[x / perByte] |= static_cast<uint8_t>(v << ((perByte - 1 - x % perByte) * bits));
                    break;
                }
                default:
                    for (int k = 0; k < bits / 8; ++k) row[x * (bits / 8) + k] = static_cast<uint8_t>(v >> (8 * k));
            }
        }
    }
    if (layout.withMask && layout.transparent) {
        const size_t andStart = xorStart + xorStride * h;
        for (int y = 0; y < h; ++y) {
            uint8_t* row = out.data() + andStart + andStride * (h - 1 - y);
            for (int x = 0; x < w; ++x) {
                if (layout.transparent(x, y)) row[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
            }
        }
    }
    return out;
}

namespace {
void AppendToVector(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}
void NoFlush(png_structp) {}
}  // namespace

Bytes PngImage(int width, int height, const std::function<uint32_t(int x, int y)>& argb) {
    Bytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports an error by jumping back here, so this has to precede the writing calls.
    if (setjmp(png_jmpbuf(png))) throw std::runtime_error("png write failed");
    png_set_write_fn(png, &out, AppendToVector, NoFlush);
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::vector<uint8_t> row(static_cast<size_t>(width) * 4);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const uint32_t p = argb(x, y);
            // PNG wants red, green, blue, alpha: 0x80FF0000 becomes FF 00 00 80.
            row[x * 4] = static_cast<uint8_t>(p >> 16);
            row[x * 4 + 1] = static_cast<uint8_t>(p >> 8);
            row[x * 4 + 2] = static_cast<uint8_t>(p);
            row[x * 4 + 3] = static_cast<uint8_t>(p >> 24);
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

Bytes IconFile(const std::vector<IconFileImage>& images, uint16_t type) {
    Bytes out(6 + 16 * images.size(), 0);
    PutU16(out, 2, type);
    PutU16(out, 4, static_cast<uint16_t>(images.size()));
    for (size_t i = 0; i < images.size(); ++i) {
        const size_t e = 6 + 16 * i;
        // A side of 256 is cut to 0, which is how the format writes 256.
        out[e] = static_cast<uint8_t>(images[i].width);
        out[e + 1] = static_cast<uint8_t>(images[i].height);
        PutU16(out, e + 4, 1);
        PutU32(out, e + 8, static_cast<uint32_t>(images[i].data.size()));
        // The current size is where this image will start, so the offset must be taken before the
        // append. With two images the first starts at 6 + 32 = 38.
        PutU32(out, e + 12, static_cast<uint32_t>(out.size()));
        out.insert(out.end(), images[i].data.begin(), images[i].data.end());
    }
    return out;
}

// path_ is made from folder_, which therefore has to stay declared before it. The stream closes as
// the constructor ends, so the contents are flushed before a test opens the path.
TempFile::TempFile(const Bytes& contents, const std::string& name) : path_(folder_ / name) {
    std::ofstream f(path_, std::ios::binary);
    f.write(reinterpret_cast<const char*>(contents.data()), static_cast<std::streamsize>(contents.size()));
}

// A file that cannot be opened gives an empty vector, not an error.
Bytes ReadFile(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

}  // namespace test_icons
