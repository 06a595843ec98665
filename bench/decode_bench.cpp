// The PNG decoder beside libpng, libspng and stb_image on the same bytes, in memory, each decoding
// to 8-bit RGBA at the image's own size (ours as an icon, as its colour alone, and to 32 x 32, as
// an icon is made): 1024 x 1024 RGBA with
// every row under one filter, a 390 x 390 grey image whose stream is cut into one-byte IDAT
// chunks, and a 1024 x 1024 16-bit RGBA image of Paeth rows. The shapes' names say which.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/png_peers.h"
#include "platform/imaging/image.h"
#include "platform/shell/tests/crafted_files.h"

namespace {

enum class Decoder { Ours, OursColour, Ours32, Libpng, Libspng, Stb };

void BM_Decode(benchmark::State& state, Decoder decoder, crafted::PngShape shape) {
    const crafted::Bytes png = crafted::PngStream(shape);
    std::vector<uint8_t> rgba;
    for (auto _ : state) {
        bool ok = false;
        switch (decoder) {
        case Decoder::Ours:
        case Decoder::OursColour:
        case Decoder::Ours32: {
            imaging::DecodedImage decoded;
            const imaging::DecodeTo to = decoder == Decoder::Ours32       ? imaging::DecodeTo{.width = 32, .height = 32}
                                         : decoder == Decoder::OursColour ? imaging::DecodeTo{.format = imaging::PixelFormat::kColour}
                                                                          : imaging::DecodeTo{};
            ok = imaging::DecodePngImage({png.data(), png.size()}, &decoded, to);
            benchmark::DoNotOptimize(decoded.image.pixels.data());
            break;
        }
        case Decoder::Libpng:
            ok = bench::DecodeWithLibpng(png, rgba);
            break;
        case Decoder::Libspng:
            ok = bench::DecodeWithSpng(png, rgba);
            break;
        case Decoder::Stb:
            ok = bench::DecodeWithStb(png);
            break;
        }
        if (!ok) {
            state.SkipWithError("no picture");
            break;
        }
        benchmark::DoNotOptimize(rgba.data());
    }
}

struct Shape {
    const char* name;
    crafted::PngShape shape;
};
const Shape kShapes[] = {
    {"rgba1024_none", {.width = 1024, .height = 1024, .filter = 0}},
    {"rgba1024_sub", {.width = 1024, .height = 1024, .filter = 1}},
    {"rgba1024_up", {.width = 1024, .height = 1024, .filter = 2}},
    {"rgba1024_average", {.width = 1024, .height = 1024, .filter = 3}},
    {"rgba1024_paeth", {.width = 1024, .height = 1024, .filter = 4}},
    {"rgb1024_paeth", {.width = 1024, .height = 1024, .alpha = false, .filter = 4}},
    {"grey390_onebyte_idat", {.width = 390, .height = 390, .idatBytes = 1, .grey = true, .noise = true}},
    {"rgba16_1024_paeth", {.width = 1024, .height = 1024, .filter = 4, .sixteenBits = true}},
};

const int kRegistered = [] {
    const struct {
        const char* name;
        Decoder decoder;
    } decoders[] = {{"morvane", Decoder::Ours},           {"morvane_colour", Decoder::OursColour},
                    {"libpng", Decoder::Libpng},         {"libspng", Decoder::Libspng},
                    {"stb_image", Decoder::Stb},         {"morvane_to32", Decoder::Ours32}};
    for (const Shape& s : kShapes) {
        for (const auto& d : decoders) {
            const std::string name = std::string("BM_DecodePng/") + s.name + "/" + d.name;
            benchmark::RegisterBenchmark(name.c_str(), BM_Decode, d.decoder, s.shape)->Unit(benchmark::kMillisecond);
        }
    }
    return 0;
}();

}  // namespace
