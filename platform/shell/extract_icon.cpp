// ExtractIconA: counts the icons of a file or hands out one of them as a new icon handle.
//
// Each call opens the file, recognises it as the icon container does (icon_container.h), reads
// only the structures that lead to the icon asked for, and closes it again; nothing of the file
// is kept between calls (but for a few decoded PNG images, kept by their bytes for each thread,
// see MakeIcon). Only regular files are read, and nothing else is ever opened (opening a FIFO
// wakes a writer waiting on it, and opening some devices has effects of its own): see
// FileSource (file_source.cpp).
#include <utility>

#include "platform/imaging/decode_cache.h"
#include "platform/shell/icon_readers.h"
#include "platform/shell/shell.h"

namespace win {

namespace icons {

// Makes the icon from the chosen image, scaled to the standard size as it is decoded when its
// size differs. A 1-bit image whose table is black and white becomes a monochrome icon at every
// size, as on the platform. The last few decodes of the thread are kept, so that the icons of a
// file that share one large image inflate it once.
HICON MakeIcon(Source& file, Bytes chosen) {
    thread_local imaging::DecodeCache cache;
    DecodedImage decoded;
    if (chosen.size == 0 ||
        !cache.Decode(chosen, &decoded, {.width = kStandardIconSize, .height = kStandardIconSize, .budget = &file})) {
        return 0;
    }
    decoded.image.monochrome = decoded.blackAndWhite;
    return CreateIconFromImage(std::move(decoded.image));
}

// A single call keeps nothing for another: it recognises the file through its own source, as a
// container does (ExtractIconFrom), without making one.
HICON ExtractIconFromBytes(Bytes file, UINT index) {
    MemorySource source(file);
    return ExtractIconFrom(source, index);
}

HICON ExtractIconFromPath(const char* path, UINT index, Work* work) {
    FileSource file(path);
    const HICON result = file.Size() == 0 ? 0 : ExtractIconFrom(file, index);
    if (work) *work = file.work();
    return result;
}

}  // namespace icons

HICON ExtractIconA(HINSTANCE, const char* path, UINT index) {
    return icons::ExtractIconFromPath(path, index, nullptr);
}

}  // namespace win
