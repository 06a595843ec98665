// The PNG decoder beside libpng and libspng on the same bytes, in memory, each decoding to 8-bit
// RGBA at the image's own size (ours also to 32 x 32, as an icon is made): 1024 x 1024 RGBA with
// every row under one filter, a 390 x 390 grey image whose stream is cut into one-byte IDAT
// chunks, and a 1024 x 1024 16-bit RGBA image of Paeth rows. The shapes' names say which.
#include <benchmark/benchmark.h>
#include <png.h>
#include <spng.h>

#include <csetjmp>
#include <cstring>
#include <string>
#include <vector>

#include "platform/imaging/image.h"
#include "platform/shell/tests/crafted_files.h"

namespace {

struct Reader {
    const crafted::Bytes* bytes;
    size_t at = 0;
};

// libpng's sequential reader, expanding every kind to 8-bit RGBA rows, as a program reading an
// icon at its own size would ask of it.
bool DecodeWithLibpng(const crafted::Bytes& bytes, std::vector<uint8_t>& rgba) {
    Reader reader{&bytes};
    std::vector<png_bytep> rows;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_set_read_fn(png, &reader, [](png_structp p, png_bytep out, png_size_t length) {
        auto* r = static_cast<Reader*>(png_get_io_ptr(p));
        if (r->at + length > r->bytes->size()) png_error(p, "past the end");
        std::memcpy(out, r->bytes->data() + r->at, length);
        r->at += length;
    });
    png_read_info(png, info);
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    png_read_update_info(png, info);
    const uint32_t width = png_get_image_width(png, info), height = png_get_image_height(png, info);
    rgba.resize(size_t{width} * height * 4);
    for (uint32_t y = 0; y < height; ++y) rows.push_back(rgba.data() + size_t{y} * width * 4);
    png_read_image(png, rows.data());
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

bool DecodeWithSpng(const crafted::Bytes& bytes, std::vector<uint8_t>& rgba) {
    spng_ctx* ctx = spng_ctx_new(0);
    if (ctx == nullptr) return false;
    size_t size = 0;
    bool ok = spng_set_png_buffer(ctx, bytes.data(), bytes.size()) == 0 &&
              spng_decoded_image_size(ctx, SPNG_FMT_RGBA8, &size) == 0;
    if (ok) {
        rgba.resize(size);
        ok = spng_decode_image(ctx, rgba.data(), size, SPNG_FMT_RGBA8, SPNG_DECODE_TRNS) == 0;
    }
    spng_ctx_free(ctx);
    return ok;
}

enum class Decoder { Ours, Ours32, Libpng, Libspng };

void BM_Decode(benchmark::State& state, Decoder decoder, crafted::PngShape shape) {
    const crafted::Bytes png = crafted::PngStream(shape);
    std::vector<uint8_t> rgba;
    for (auto _ : state) {
        bool ok = false;
        switch (decoder) {
        case Decoder::Ours:
        case Decoder::Ours32: {
            imaging::DecodedImage decoded;
            const imaging::DecodeTo to =
                decoder == Decoder::Ours32 ? imaging::DecodeTo{.width = 32, .height = 32} : imaging::DecodeTo{};
            ok = imaging::DecodePngImage({png.data(), png.size()}, &decoded, to);
            benchmark::DoNotOptimize(decoded.image.pixels.data());
            break;
        }
        case Decoder::Libpng:
            ok = DecodeWithLibpng(png, rgba);
            break;
        case Decoder::Libspng:
            ok = DecodeWithSpng(png, rgba);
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
    } decoders[] = {{"morvane", Decoder::Ours}, {"libpng", Decoder::Libpng}, {"libspng", Decoder::Libspng},
                    {"morvane_to32", Decoder::Ours32}};
    for (const Shape& s : kShapes) {
        for (const auto& d : decoders) {
            const std::string name = std::string("BM_DecodePng/") + s.name + "/" + d.name;
            benchmark::RegisterBenchmark(name.c_str(), BM_Decode, d.decoder, s.shape)->Unit(benchmark::kMillisecond);
        }
    }
    return 0;
}();

}  // namespace
