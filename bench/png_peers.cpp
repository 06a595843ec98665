// The peers of the decoding benchmarks (png_peers.h).
#include "bench/png_peers.h"

#include <isa-l/igzip_lib.h>
#include <libdeflate.h>
#include <png.h>
#include <spng.h>
#include <stb/stb_image.h>
#include <zlib.h>

#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

#include "platform/imaging/png/png_chunks.h"
#include "platform/imaging/png/png_header.h"

namespace bench {

namespace {
// The read position in a PNG held in memory, handed to libpng as its I/O pointer. It borrows the
// bytes and does not own them.
struct Reader {
    const PngBytes* bytes;
    size_t at = 0;
};
}  // namespace

// libpng's sequential reader, expanding every kind to 8-bit RGBA rows, as a program reading an
// icon at its own size would ask of it.
bool DecodeWithLibpng(const PngBytes& bytes, std::vector<uint8_t>& rgba) {
    Reader reader{&bytes};
    std::vector<png_bytep> rows;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng's default error handling jumps back here, including for the png_error raised in the
    // read callback. The reading calls must therefore come after this point.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_set_read_fn(png, &reader, [](png_structp p, png_bytep out, png_size_t length) {
        auto* r = static_cast<Reader*>(png_get_io_ptr(p));
        // png_error does not return, so the copy is not reached when too few bytes remain.
        if (r->at + length > r->bytes->size()) png_error(p, "past the end");
        std::memcpy(out, r->bytes->data() + r->at, length);
        r->at += length;
    });
    png_read_info(png, info);
    // Turns palettes into RGB, widens grey of fewer than 8 bits and makes transparency chunks into
    // alpha. Together with the next three calls it brings each colour type to four bytes a pixel,
    // which the buffer size below relies on.
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    // Adds an opaque alpha byte to images that have none; existing alpha is left alone.
    png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    // Must follow the transformations, as it applies them to the row layout.
    png_read_update_info(png, info);
    const uint32_t width = png_get_image_width(png, info), height = png_get_image_height(png, info);
    // Widened to size_t before multiplying, so the product is not formed in 32 bits. A 390 by 390
    // image needs 390 * 390 * 4 = 608400 bytes.
    rgba.resize(size_t{width} * height * 4);
    // Row pointers are taken after the resize, which may move the buffer.
    for (uint32_t y = 0; y < height; ++y) rows.push_back(rgba.data() + size_t{y} * width * 4);
    png_read_image(png, rows.data());
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

bool DecodeWithSpng(const PngBytes& bytes, std::vector<uint8_t>& rgba) {
    spng_ctx* ctx = spng_ctx_new(0);
    if (ctx == nullptr) return false;
    size_t size = 0;
    // These calls return 0 on success. The buffer has to be set before the size can be asked for,
    // and a failure skips to the single place that frees the context.
    bool ok = spng_set_png_buffer(ctx, bytes.data(), bytes.size()) == 0 &&
              spng_decoded_image_size(ctx, SPNG_FMT_RGBA8, &size) == 0;
    if (ok) {
        rgba.resize(size);
        ok = spng_decode_image(ctx, rgba.data(), size, SPNG_FMT_RGBA8, SPNG_DECODE_TRNS) == 0;
    }
    spng_ctx_free(ctx);
    return ok;
}

bool DecodeWithStb(const PngBytes& bytes) {
    int width = 0, height = 0, channels = 0;
    // The final 4 asks for RGBA whatever the file holds; `channels` receives the file's own count
    // and is not used.
    stbi_uc* pixels = stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()), &width, &height, &channels, 4);
    if (pixels == nullptr) return false;
    stbi_image_free(pixels);
    return true;
}

bool ImageStream(const PngBytes& png, ZlibStream* stream) {
    const imaging::Bytes image{png.data(), png.size()};
    imaging::png::Header header;
    imaging::png::Format format;
    if (!imaging::png::ReadHeader(image, &header) ||
        imaging::png::ReadFormat(image, header.width, header.height, nullptr, &format) == 0 ||
        !imaging::png::JoinedImageData(image, &stream->data)) {
        return false;
    }
    // Set last, so a stream that failed above keeps the `rows` it came with, 0 for a new one.
    stream->rows = static_cast<size_t>(format.FilteredBytes());
    return true;
}

bool InflateWithIsal(const ZlibStream& stream, std::vector<uint8_t>& out) {
    out.resize(stream.rows);
    // The state is large, so it lives on the heap. make_unique also zeroes it, a cost that each
    // call pays.
    const auto state = std::make_unique<inflate_state>();
    isal_inflate_init(state.get());
    // Set after the init call, which resets this field. It selects the zlib wrapper with its
    // checksum instead of raw deflate.
    state->crc_flag = ISAL_ZLIB;
    state->next_in = const_cast<uint8_t*>(stream.data.data());
    state->avail_in = static_cast<uint32_t>(stream.data.size());
    state->next_out = out.data();
    state->avail_out = static_cast<uint32_t>(out.size());
    return isal_inflate(state.get()) == ISAL_DECOMP_OK && state->avail_out == 0;
}

bool InflateWithLibdeflate(const ZlibStream& stream, std::vector<uint8_t>& out) {
    out.resize(stream.rows);
    libdeflate_decompressor* d = libdeflate_alloc_decompressor();
    if (d == nullptr) return false;
    const libdeflate_result r =
        libdeflate_zlib_decompress(d, stream.data.data(), stream.data.size(), out.data(), out.size(), nullptr);
    libdeflate_free_decompressor(d);
    return r == LIBDEFLATE_SUCCESS;
}

bool InflateWithZlib(const ZlibStream& stream, std::vector<uint8_t>& out) {
    out.resize(stream.rows);
    // Goes in as the room available and comes back as the bytes written, hence the comparison with
    // the full size.
    uLongf length = out.size();
    return uncompress(out.data(), &length, stream.data.data(), stream.data.size()) == Z_OK && length == out.size();
}

std::vector<NamedPng> RealIconPngs(const std::string& fixtures) {
    static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<NamedPng> found;
    const auto read = [](const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return PngBytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    // The first PNG stream in each file, cut at its end chunk.
    for (const char* file : {"ico/png32.ico", "ico/png256.ico", "large/system300.dll", "pe32/mixed.dll"}) {
        const PngBytes bytes = read(fixtures + "/" + file);
        const auto at = std::search(bytes.begin(), bytes.end(), std::begin(kSignature), std::end(kSignature));
        // A missing file reads as empty and is passed over here too. The check must precede the
        // `&*at` below, which needs a real element.
        if (at == bytes.end()) continue;
        const imaging::Bytes rest{&*at, static_cast<size_t>(bytes.end() - at)};
        for (uint64_t chunk = 8; rest.Has(chunk, 12);) {
            // A chunk is 4 bytes of length, 4 of type, the data and 4 of CRC, so 12 plus the
            // length. The header chunk at 8 holds 13 bytes and ends at 8 + 12 + 13 = 33. In 64
            // bits a 32-bit length cannot wrap the sum.
            const uint64_t end = chunk + 12 + rest.U32BigEndian(chunk);
            if (std::memcmp(rest.data + chunk + 4, "IEND", 4) == 0) {
                // An end chunk that runs past the file drops the image, as does running out of
                // bytes before one is found.
                if (end <= rest.size) {
                    found.push_back({std::filesystem::path(file).filename().string(),
                                     PngBytes(at, at + static_cast<std::ptrdiff_t>(end))});
                }
                break;
            }
            chunk = end;
        }
    }
    for (const char* file : {"256x256/status/user-trash-full.png", "256x256/mimetypes/x-package-repository.png",
                             "512x512/devices/drive-harddisk.png", "512x512/mimetypes/image-x-generic.png"}) {
        const std::string path = std::string("/usr/share/icons/Adwaita/") + file;
        // Without this test a missing theme file would be added as an empty image.
        if (std::filesystem::exists(path)) {
            found.push_back({"adwaita/" + std::filesystem::path(file).filename().string(), read(path)});
        }
    }
    return found;
}

}  // namespace bench
