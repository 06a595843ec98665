/*
 * Makes PNG streams for tests and reads PNG streams back through libpng, so that another decoder
 * can be checked against it. One maker hands patterned rows to libpng's writer; the other builds
 * the stream by hand, from filtered rows through zlib to chunks, and so controls the row filters
 * and IDAT cuts itself. On the reading side, one classic reader serves both the pixel comparison
 * and the verdict on the end of the stream, and the verdict also asks the simplified reader. The
 * only state kept between calls is the count of filters drawn.
 */
#include "platform/imaging/tests/png_samples.h"

#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <csetjmp>
#include <cstdlib>

namespace png_samples {

Bytes EncodeWithLibpng(const PngFormat& f, uint32_t width, uint32_t height, bool interlaced) {
    Bytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports an error by jumping back here, so this stands before the calls that write. A
    // failed write fails the running test and gives an empty stream.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        ADD_FAILURE() << "png write failed";
        return {};
    }
    png_set_write_fn(
        png, &out,
        [](png_structp p, png_bytep data, png_size_t length) {
            auto* o = static_cast<Bytes*>(png_get_io_ptr(p));
            o->insert(o->end(), data, data + length);
        },
        [](png_structp) {});
    png_set_check_for_invalid_index(png, 0);  // a short palette's indices are written as they are
    png_set_IHDR(png, info, width, height, f.bitDepth, f.colourType,
                 interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    // The palette has 2 to the bit depth colours, 256 at most, or a third of that when short:
    // depth 4 gives 16, or 16 / 3 = 5.
    const int entries = (1 << (f.bitDepth < 8 ? f.bitDepth : 8)) / (f.shortPalette ? 3 : 1);
    std::vector<png_color> palette(static_cast<size_t>(entries));
    if (f.colourType == PNG_COLOR_TYPE_PALETTE) {
        for (int i = 0; i < entries; ++i) {
            palette[static_cast<size_t>(i)] = {static_cast<png_byte>(i * 53), static_cast<png_byte>(255 - i * 7),
                                               static_cast<png_byte>(i * i)};
        }
        png_set_PLTE(png, info, palette.data(), entries);
    }
    // About half the entries get an alpha: 16 colours give 9 alphas, 5 give 3. PNG takes the
    // palette entries beyond the tRNS list as opaque.
    std::vector<png_byte> alphas(static_cast<size_t>(entries) / 2 + 1);
    for (size_t i = 0; i < alphas.size(); ++i) alphas[i] = static_cast<png_byte>(i * 97);
    png_color_16 key{};
    key.gray = 1;
    key.red = 3;
    key.green = 5;
    key.blue = 7;
    if (f.transparency) {
        // A palette image uses the alpha list; grey and RGB images use the key colour, so their
        // alpha count is 0.
        png_set_tRNS(png, info, alphas.data(), f.colourType == PNG_COLOR_TYPE_PALETTE ? static_cast<int>(alphas.size()) : 0,
                     &key);
    }
    // Writes the chunks before the image data, so the header, palette and tRNS must be set by now.
    png_write_info(png, info);
    if (f.bitDepth == 16) png_set_swap(png);  // rows below are little-endian samples
    const int channels = png_get_channels(png, info);
    const size_t rowBytes = png_get_rowbytes(png, info);
    // The rows start at zero because samples narrower than a byte are ORed into them.
    std::vector<std::vector<png_byte>> rows(height, std::vector<png_byte>(rowBytes, 0));
    const uint32_t maxSample = (1u << f.bitDepth) - 1;
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            for (int c = 0; c < channels; ++c) {
                // Samples that hit the tRNS key now and then: (1, 3, 5, 7) at x + y = 3.
                uint32_t v = (x * 7 + y * 13 + static_cast<uint32_t>(c) * 29 + x * y) & maxSample;
                // Grey takes 1 and RGB takes 3, 5, 7, the same values as the key above; change
                // both together. The cap keeps the value within the depth: an index of 3 becomes 1
                // at depth 1.
                if (x + y == 3) v = std::min<uint32_t>(static_cast<uint32_t>(c == 0 && channels < 3 ? 1 : 3 + 2 * c), maxSample);
                const size_t sample = static_cast<size_t>(x) * static_cast<size_t>(channels) + static_cast<size_t>(c);
                if (f.bitDepth == 16) {
                    rows[y][sample * 2] = static_cast<png_byte>(v);
                    rows[y][sample * 2 + 1] = static_cast<png_byte>(v >> 8);
                } else if (f.bitDepth == 8) {
                    rows[y][sample] = static_cast<png_byte>(v);
                } else {
                    const size_t bit = sample * static_cast<size_t>(f.bitDepth);
                    // The leftmost sample goes into the highest bits. At depth 2, sample 1 starts
                    // at bit 2 and is shifted by 8 - 2 - 2 = 4, into bits 5 and 4.
                    rows[y][bit / 8] |= static_cast<png_byte>(v << (8 - f.bitDepth - bit % 8));
                }
            }
        }
    }
    std::vector<png_bytep> pointers(height);
    for (uint32_t y = 0; y < height; ++y) pointers[y] = rows[y].data();
    // Takes full-size rows even when interlaced; libpng picks out the pixels of each Adam7 pass
    // itself.
    png_write_image(png, pointers.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

namespace {

// libpng's sequential reader over the whole stream, expanded to 8-bit RGBA; with `toTheEnd`, on
// through its end chunk (png_read_end). False where libpng refuses the stream.
bool ReadClassic(const Bytes& bytes, bool toTheEnd, std::vector<png_byte>* rgba) {
    struct Reader {
        const Bytes* bytes;
        size_t at = 0;
    } reader{&bytes};
    std::vector<png_bytep> rows;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_set_read_fn(png, &reader, [](png_structp p, png_bytep out, png_size_t length) {
        auto* r = static_cast<Reader*>(png_get_io_ptr(p));
        // A stream cut short ends in png_error, which jumps back to the setjmp above and makes the
        // function return false.
        if (r->at + length > r->bytes->size()) png_error(p, "past the end");
        std::copy_n(r->bytes->data() + r->at, length, out);
        r->at += length;
    });
    png_set_check_for_invalid_index(png, 0);
    png_read_info(png, info);
    // Turns palette indices into RGB, widens small grey samples to 8 bits and makes an alpha
    // channel from tRNS.
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    // Adds an opaque alpha only where the image has none after expanding, so every pixel takes the
    // 4 bytes on which the buffer size and row pointers below rely.
    png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    const uint32_t width = png_get_image_width(png, info), height = png_get_image_height(png, info);
    rgba->resize(size_t{width} * height * 4);
    // The row pointers point into rgba, so it must not be resized after this.
    for (uint32_t y = 0; y < height; ++y) rows.push_back(rgba->data() + size_t{y} * width * 4);
    png_read_image(png, rows.data());
    if (toTheEnd) png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

}  // namespace

std::vector<uint32_t> ReadWithLibpng(const Bytes& bytes) {
    std::vector<png_byte> rgba;
    // Stops after the image data, so the end chunk is not asked for and does not decide whether
    // pixels are returned.
    if (!ReadClassic(bytes, false, &rgba)) return {};
    std::vector<uint32_t> argb;
    for (size_t i = 0; i < rgba.size(); i += 4) {
        // Bytes 11 22 33 FF in RGBA order become 0xFF112233.
        argb.push_back(uint32_t{rgba[i + 3]} << 24 | uint32_t{rgba[i]} << 16 | uint32_t{rgba[i + 1]} << 8 | rgba[i + 2]);
    }
    return argb;
}

LibpngVerdict JudgeWithLibpng(const Bytes& bytes) {
    LibpngVerdict verdict;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()) != 0) {
        // Set after the header is read, since that call fills in the format itself, and before
        // PNG_IMAGE_SIZE, which depends on it.
        image.format = PNG_FORMAT_RGBA;
        std::vector<png_byte> pixels(PNG_IMAGE_SIZE(image));
        verdict.picture = png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr) != 0;
        // After a failure the message holds the error, so it is copied only when the picture was
        // given.
        if (verdict.picture && (image.warning_or_error & PNG_IMAGE_WARNING) != 0) verdict.warning = image.message;
    }
    png_image_free(&image);
    std::vector<png_byte> rgba;
    // This is also true when the classic reader refuses the stream earlier, at the header or in
    // the image data.
    verdict.refusedAtTheEnd = !ReadClassic(bytes, true, &rgba);
    return verdict;
}

namespace {

uint64_t g_filters[5] = {};

// Big-endian, as PNG stores its integers: 13 becomes 00 00 00 0D.
void Put32(Bytes& out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(v >> shift));
}

// The length field counts the data alone, while the CRC covers the four type bytes and the data,
// hence length + 4. An empty chunk may pass a null pointer with length 0.
void PutChunk(Bytes& out, const char* type, const uint8_t* data, size_t length) {
    Put32(out, static_cast<uint32_t>(length));
    const size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data, data + length);
    Put32(out, static_cast<uint32_t>(crc32(0, out.data() + start, static_cast<uInt>(length + 4))));
}

// The byte to subtract, from the unfiltered bytes to the left (a), above (b) and above left (c).
// The sums are done in int, so the mean of 200 and 100 is 150 and does not wrap. For Paeth, a =
// 10, b = 20, c = 10 gives p = 20 and distances 10, 0, 10, so b is chosen; ties go to a, then b.
uint8_t Predict(uint8_t filter, uint8_t a, uint8_t b, uint8_t c) {
    switch (filter) {
    case 1: return a;
    case 2: return b;
    case 3: return static_cast<uint8_t>((a + b) / 2);
    case 4: {
        const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
        return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
    }
    default: return 0;
    }
}

}  // namespace

// Points at the live array of five counts, so later calls of RandomPng show through the same
// pointer.
const uint64_t* FiltersDrawn() { return g_filters; }

Bytes RandomPng(const RandomShape& s, std::mt19937& random) {
    const PngFormat& f = s.format;
    // Every choice is drawn from the caller's generator, so adding or reordering draws changes the
    // picture that a seed gives. n must not be 0.
    auto below = [&](uint32_t n) { return static_cast<uint32_t>(random() % n); };
    const int channels = f.colourType == 0 || f.colourType == 3 ? 1 : f.colourType == 4 ? 2 : f.colourType == 2 ? 3 : 4;
    const uint32_t bits = static_cast<uint32_t>(f.bitDepth * channels);
    // Filters work on whole bytes, so pixels narrower than a byte use a distance of 1; 16-bit RGB
    // uses 6.
    const size_t bpp = std::max<size_t>(1, bits / 8);
    // The filtered rows, pass by pass.
    Bytes filtered;
    // Each pass is its first column, first row, column step and row step.
    static constexpr uint32_t kPasses[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                               {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
    static constexpr uint32_t kWhole[1][4] = {{0, 0, 1, 1}};
    const auto& passes = s.interlaced ? kPasses : kWhole;
    const size_t passCount = s.interlaced ? 7 : 1;
    for (size_t p = 0; p < passCount; ++p) {
        const uint32_t* pass = passes[p];
        // Rounds up the columns in the pass: width 10 from column 4 in steps of 8 gives (10 - 4 +
        // 7) / 8 = 1. The test first keeps the unsigned subtraction from wrapping.
        const uint32_t columns = s.width > pass[0] ? (s.width - pass[0] + pass[2] - 1) / pass[2] : 0;
        const uint32_t rows = s.height > pass[1] ? (s.height - pass[1] + pass[3] - 1) / pass[3] : 0;
        // A pass without pixels adds nothing to the data, not even filter bytes.
        if (columns == 0 || rows == 0) continue;
        const size_t length = (size_t{columns} * bits + 7) / 8;
        // Each pass starts again with a row of zeros above its first row.
        Bytes prior(length, 0), raw(length);
        for (uint32_t r = 0; r < rows; ++r) {
            for (uint8_t& b : raw) b = static_cast<uint8_t>(random());
            const auto filter = static_cast<uint8_t>(below(5));
            ++g_filters[filter];
            filtered.push_back(filter);
            for (size_t i = 0; i < length; ++i) {
                const uint8_t a = i >= bpp ? raw[i - bpp] : 0, c = i >= bpp ? prior[i - bpp] : 0;
                // The difference wraps modulo 256, so 10 - 20 is stored as 246 and adding the
                // prediction back restores 10.
                filtered.push_back(static_cast<uint8_t>(raw[i] - Predict(filter, a, prior[i], c)));
            }
            // The next row is predicted from the unfiltered bytes, which are what a decoder has
            // rebuilt by then.
            prior = raw;
        }
    }
    uLongf size = compressBound(static_cast<uLong>(filtered.size()));
    Bytes stream(size);
    // size goes in as the room available and comes back as the length used, to which the stream is
    // then cut. The level is drawn from 0 to 9.
    compress2(stream.data(), &size, filtered.data(), static_cast<uLong>(filtered.size()), static_cast<int>(below(10)));
    stream.resize(size);

    Bytes out = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    Bytes header;
    Put32(header, s.width);
    Put32(header, s.height);
    header.insert(header.end(), {static_cast<uint8_t>(f.bitDepth), static_cast<uint8_t>(f.colourType), 0, 0,
                                 static_cast<uint8_t>(s.interlaced ? 1 : 0)});
    PutChunk(out, "IHDR", header.data(), header.size());
    const uint32_t most = f.colourType == 3 ? 1u << f.bitDepth : 0;
    if (f.colourType == 3) {
        Bytes palette(3 * (1 + below(most)));
        for (uint8_t& b : palette) b = static_cast<uint8_t>(random());
        PutChunk(out, "PLTE", palette.data(), palette.size());
    }
    // Ask for transparency only with colour types 0, 2 and 3; PNG forbids tRNS beside a full alpha
    // channel.
    if (f.transparency) {
        Bytes trns;
        if (f.colourType == 3) {
            trns.resize(1 + below(most));
            for (uint8_t& b : trns) b = static_cast<uint8_t>(random());
        } else {
            // A key whose samples are often hit: small values, cut to the depth by the decoders.
            for (int c = 0; c < (f.colourType == 0 ? 1 : 3); ++c) {
                // Each key sample takes two bytes at any depth. A draw of 2 is written 02 02 at
                // depth 16 and 00 02 below it.
                const uint32_t v = f.bitDepth == 16 ? below(4) * 0x0101u : below(4);
                trns.push_back(static_cast<uint8_t>(v >> 8));
                trns.push_back(static_cast<uint8_t>(v));
            }
        }
        PutChunk(out, "tRNS", trns.data(), trns.size());
    }
    for (size_t at = 0; at < stream.size();) {
        // Each piece is 1 to maxChunk bytes, cut to what remains, so the loop always moves on and
        // ends exactly at the stream's end.
        const size_t length = s.maxChunk == 0 ? stream.size() : std::min<size_t>(stream.size() - at, 1 + below(s.maxChunk));
        PutChunk(out, "IDAT", stream.data() + at, length);
        at += length;
    }
    PutChunk(out, "IEND", nullptr, 0);
    return out;
}

}  // namespace png_samples
