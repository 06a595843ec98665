// ExtractIconA: counts the icons of a file or hands out one of them as a new icon handle.
//
// Each call opens the file, reads only the structures that lead to the icon asked for, and
// closes it again; nothing of the file is kept between calls (the imaging layer keeps a few
// decoded PNG images by their bytes, see DecodeImage). Only regular files are read, and nothing
// else is ever opened (opening a FIFO wakes a writer waiting on it, and opening some devices has
// effects of its own): see FileSource (file_source.cpp).
#include <memory>
#include <utility>
#include <vector>

#include "platform/shell/icon_readers.h"
#include "platform/shell/shell.h"

namespace win {

namespace icons {

namespace {

constexpr UINT kCountIndex = 0xFFFFFFFFu;

enum class Kind { None, IconFile, Pe, Ne };

Kind KindOf(Source& file) {
    if (IsIconFile(file)) return Kind::IconFile;
    if (IsPeFile(file)) return Kind::Pe;
    if (IsNeFile(file)) return Kind::Ne;
    return Kind::None;
}

// The image to make the icon from: the best of an icon file, or of a program's icon group.
Bytes ImageOf(Source& file, Kind kind, GroupRef ref) {
    switch (kind) {
        case Kind::IconFile:
            return ref.byId || ref.value != 0 ? Bytes{} : IconFileImage(file);
        case Kind::Pe:
            return PeGroupImage(file, ref);
        case Kind::Ne:
            return NeGroupImage(file, ref);
        case Kind::None:
            break;
    }
    return {};
}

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

uint32_t CountIcons(Source& file) {
    switch (KindOf(file)) {
        case Kind::IconFile:
            return IconFileCount(file);
        case Kind::Pe:
            return PeGroupCount(file);
        case Kind::Ne:
            return NeGroupCount(file);
        case Kind::None:
            break;
    }
    return 0;
}

}  // namespace

HICON ExtractIconFrom(Source& file, UINT index) {
    // The first block, where every format has its headers, read first by every kind of source
    // alike, so that a file and the same bytes in memory keep the same account of their reads.
    if (file.Read(0, 1).size == 0) return 0;
    if (index == kCountIndex) {
        const uint32_t count = CountIcons(file);
        return file.work().exhausted ? 0 : count;
    }
    GroupRef ref;
    if (static_cast<int32_t>(index) < 0) {
        ref.byId = true;
        ref.value = static_cast<uint32_t>(-static_cast<int64_t>(static_cast<int32_t>(index)));
        if (ref.value > 0xFFFF) return 0;
    } else {
        ref.value = index;
    }
    const Bytes chosen = ImageOf(file, KindOf(file), ref);
    return file.work().exhausted ? 0 : MakeIcon(file, chosen);
}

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
