// Writes the program's icon as PNG files for the desktop's hicolor icon theme, one for each size
// the theme is looked up at: <folder>/<n>x<n>/apps/morvane.png.
// Usage: write_program_icon <folder>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "app/startup.h"
#include "platform/imaging/png/png_write.h"
#include "platform/imaging/rgba.h"
#include "platform/rtl/safe_save.h"

namespace {

constexpr int kSides[] = {16, 24, 32, 48, 64, 128, 256};

// The icon's drawn view as a PNG file, by the program's one RGBA conversion (a pixel the mask
// marks transparent is fully transparent) and its one PNG writer, saved as every file is.
bool WritePng(win::IconImage image, const std::string& path) {
    image.colour = image.pixels;
    image.andMask = image.mask;
    image.alphaChannel = false;
    imaging::Picture picture;
    std::vector<uint8_t> png;
    if (!imaging::ToPicture(image, &picture) || !imaging::png::EncodePng(picture, &png)) {
        std::fprintf(stderr, "%s: the icon could not be encoded\n", path.c_str());
        return false;
    }
    rtl::SafeSave file(path);
    if (!file.Write(png) || file.Commit() != rtl::PlaceResult::Placed) {
        std::fprintf(stderr, "%s: %s\n", path.c_str(), std::strerror(file.Error()));
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    for (int side : kSides) {
        const std::filesystem::path folder =
            std::filesystem::path(argv[1]) / (std::to_string(side) + "x" + std::to_string(side)) / "apps";
        std::error_code error;
        std::filesystem::create_directories(folder, error);
        if (error) {
            std::fprintf(stderr, "%s: %s\n", folder.c_str(), error.message().c_str());
            return 1;
        }
        if (!WritePng(app::ProgramIconImage(side), (folder / "morvane.png").string())) return 1;
    }
    return 0;
}
