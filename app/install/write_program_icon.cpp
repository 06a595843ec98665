// Writes the program's icon as a PNG file for the desktop's application menu.
// Usage: write_program_icon <output.png>
#include <cstdio>
#include <png.h>
#include <vector>

#include "app/startup.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output.png>\n", argv[0]);
        return 2;
    }
    const win::IconImage image = app::ProgramIconImage();
    // RGBA rows; a pixel the mask marks transparent is fully transparent.
    std::vector<png_byte> rgba(static_cast<size_t>(image.width) * image.height * 4);
    for (size_t i = 0; i < image.pixels.size(); ++i) {
        const uint32_t p = image.pixels[i];
        rgba[i * 4 + 0] = static_cast<png_byte>(p >> 16);
        rgba[i * 4 + 1] = static_cast<png_byte>(p >> 8);
        rgba[i * 4 + 2] = static_cast<png_byte>(p);
        rgba[i * 4 + 3] = image.mask[i] ? 0 : static_cast<png_byte>(p >> 24);
    }
    png_image out{};
    out.version = PNG_IMAGE_VERSION;
    out.width = static_cast<png_uint_32>(image.width);
    out.height = static_cast<png_uint_32>(image.height);
    out.format = PNG_FORMAT_RGBA;
    if (!png_image_write_to_file(&out, argv[1], 0, rgba.data(), 0, nullptr)) {
        std::fprintf(stderr, "%s: %s\n", argv[1], out.message);
        return 1;
    }
    return 0;
}
