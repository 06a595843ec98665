// The width and height of a PNG file, read with libpng's header reader; 0 x 0 when it is not one.
// For the tests and benchmarks that check what a thumbnailer wrote.
#pragma once
#include <png.h>

#include <string>
#include <utility>

namespace morvane_test {

inline std::pair<int, int> PngSize(const std::string& path) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return {0, 0};
    png_image_free(&image);
    return {static_cast<int>(image.width), static_cast<int>(image.height)};
}

}  // namespace morvane_test
