// ExtractIconA: counts the icons of a file or hands out one of them as a new icon handle.
//
// Each call opens the file, recognises it and reads only the structures that lead to the icon
// asked for, and closes it again, through an icon container of its own (icon_container.h);
// nothing of the file is kept between calls (the imaging layer keeps a few decoded PNG images
// by their bytes, see DecodeImage). Only regular files are read, and nothing else is ever
// opened (opening a FIFO wakes a writer waiting on it, and opening some devices has effects of
// its own): see FileSource (file_source.cpp).
#include <utility>

#include "platform/shell/icon_container.h"
#include "platform/shell/icon_readers.h"
#include "platform/shell/shell.h"

namespace win {

namespace icons {

// Makes the icon from the chosen image, scaled to the standard size as it is decoded when its
// size differs. A 1-bit image whose table is black and white becomes a monochrome icon at every
// size, as on the platform.
HICON MakeIcon(Source& file, Bytes chosen) {
    DecodedImage decoded;
    if (chosen.size == 0 ||
        !DecodeImage(chosen, &decoded, {.width = kStandardIconSize, .height = kStandardIconSize, .budget = &file})) {
        return 0;
    }
    decoded.image.monochrome = decoded.blackAndWhite;
    return CreateIconFromImage(std::move(decoded.image));
}

HICON ExtractIconFromBytes(Bytes file, UINT index) { return IconContainer(file).Extract(index); }

HICON ExtractIconFromPath(const char* path, UINT index, Work* work) {
    return IconContainer(path).Extract(index, work);
}

}  // namespace icons

HICON ExtractIconA(HINSTANCE, const char* path, UINT index) {
    return icons::ExtractIconFromPath(path, index, nullptr);
}

}  // namespace win
