// PNG icon images, decoded with libpng from memory into 8-bit RGBA.
//
// The size in the header is checked before anything is allocated, libpng is told the same
// limits (and a cap on the memory of any one chunk), and the reader never reads past the
// image's bytes. libpng reports errors by longjmp: every object that lives across the jump is
// created before setjmp, so no destructor is skipped.
#include <png.h>

#include <csetjmp>
#include <cstring>

#include "platform/shell/icon_reader.h"

namespace win::icons {

namespace {

struct Source {
    Bytes bytes;
    size_t position = 0;
};

void ReadFromMemory(png_structp png, png_bytep out, png_size_t length) {
    auto* source = static_cast<Source*>(png_get_io_ptr(png));
    if (!source->bytes.Has(source->position, length)) png_error(png, "read past the end");
    std::memcpy(out, source->bytes.data + source->position, length);
    source->position += length;
}

void OnError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void OnWarning(png_structp, png_const_charp) {}

constexpr png_alloc_size_t kMaxChunkBytes = 1u << 20;

// Reads the image into rgba (8-bit RGBA rows, top-down). The vectors live in the caller's
// frame, so a longjmp out of libpng leaves them intact.
bool ReadRgba(Bytes image, const ImageFacts& facts, std::vector<uint8_t>* rgba,
              std::vector<png_bytep>* rows) {
    Source source{image, 0};
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, OnError, OnWarning);
    if (png == nullptr) return false;
    png_infop info = png_create_info_struct(png);
    if (info == nullptr) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_set_user_limits(png, kMaxIconSide, kMaxIconSide);
    png_set_chunk_malloc_max(png, kMaxChunkBytes);
    png_set_read_fn(png, &source, ReadFromMemory);
    png_read_info(png, info);

    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    if (width != static_cast<png_uint_32>(facts.width) || height != static_cast<png_uint_32>(facts.height)) {
        png_error(png, "size differs from the header");
    }
    const int colourType = png_get_color_type(png, info);
    if (png_get_bit_depth(png, info) == 16) png_set_strip_16(png);
    if (colourType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
    if (colourType == PNG_COLOR_TYPE_GRAY || colourType == PNG_COLOR_TYPE_GRAY_ALPHA) {
        png_set_expand_gray_1_2_4_to_8(png);
        png_set_gray_to_rgb(png);
    }
    if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png);
    if ((colourType & PNG_COLOR_MASK_ALPHA) == 0) png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != static_cast<size_t>(width) * 4) png_error(png, "not RGBA");

    rgba->resize(static_cast<size_t>(width) * height * 4);
    rows->resize(height);
    for (png_uint_32 y = 0; y < height; ++y) (*rows)[y] = rgba->data() + static_cast<size_t>(y) * width * 4;
    png_read_image(png, rows->data());
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

}  // namespace

bool DecodePngImage(Bytes image, DecodedImage* out) {
    ImageFacts facts;
    if (!PeekImage(image, &facts) || !facts.png) return false;
    std::vector<uint8_t> rgba;
    std::vector<png_bytep> rows;
    if (!ReadRgba(image, facts, &rgba, &rows)) return false;
    const auto width = static_cast<size_t>(facts.width);
    const auto height = static_cast<size_t>(facts.height);

    IconImage& result = out->image;
    result = IconImage{};
    result.width = facts.width;
    result.height = facts.height;
    // A PNG image has no AND mask: the platform's mask is 1 wherever the alpha is below 255.
    result.colour.resize(width * height);
    result.andMask.resize(width * height);
    result.alphaChannel = true;
    for (size_t i = 0; i < result.colour.size(); ++i) {
        const uint8_t* p = &rgba[i * 4];
        result.colour[i] = (uint32_t{p[3]} << 24) | (uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2];
        result.andMask[i] = p[3] == 0xFF ? 0 : 1;
    }
    FormDrawnView(result);
    out->blackAndWhite = false;
    return true;
}

}  // namespace win::icons
