// The PNG peers of the decoding benchmarks, each used as a program reading an icon would use it,
// on bytes in memory: libpng's sequential reader, libspng and stb_image decoding to 8-bit RGBA;
// and the inflaters alone (ISA-L, libdeflate, zlib) on an image's zlib stream, into a buffer the
// size of its filtered rows.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace bench {

using PngBytes = std::vector<uint8_t>;

// 8-bit RGBA at the image's own size into `rgba` (kept between calls, as a reader of many images
// keeps its buffer); false when the decoder refuses the stream.
bool DecodeWithLibpng(const PngBytes& png, std::vector<uint8_t>& rgba);
bool DecodeWithSpng(const PngBytes& png, std::vector<uint8_t>& rgba);
// stb_image allocates the picture itself; it is freed before the call returns.
bool DecodeWithStb(const PngBytes& png);

// The joined data of the image's IDAT chunks (a zlib stream) and the bytes of its filtered rows.
struct ZlibStream {
    std::vector<uint8_t> data;
    size_t rows = 0;
};
bool ImageStream(const PngBytes& png, ZlibStream* stream);
// Each inflates the whole stream, its Adler-32 checked, into `out` (of stream.rows bytes); each
// makes its own state, as a decode of one image does. True when exactly the rows came out.
bool InflateWithIsal(const ZlibStream& stream, std::vector<uint8_t>& out);
bool InflateWithLibdeflate(const ZlibStream& stream, std::vector<uint8_t>& out);
bool InflateWithZlib(const ZlibStream& stream, std::vector<uint8_t>& out);

// The PNG streams of real icons: those inside the fixtures' icon files and DLLs (the first of each
// file) and, where this machine has the Adwaita icon theme, a few of its PNG files of 13 to 72 KB.
struct NamedPng {
    std::string name;
    PngBytes bytes;
};
std::vector<NamedPng> RealIconPngs(const std::string& fixtures);

}  // namespace bench
