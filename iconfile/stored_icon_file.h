// Icons saved as their file holds them, our own addition beside the 16-colour icon file: the
// icon's whole group as an icon file, or one of its images as a PNG file.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/rtl/rtl.h"
#include "platform/shell/icon_readers.h"

namespace iconfile {

// What a save writes: the 16-colour icon file of the platform, the original icon, or a PNG.
enum class SaveKind { SixteenColours, Original, Png };
// ".ico" or ".png".
const char* ExtensionOf(SaveKind kind);
// The serial text of a batch's names: `n` in decimal after "000000", cut to its last `digits`
// characters (none when `digits` is 0 or less).
std::string SerialText(int32_t n, int32_t digits);

// An icon whose file would pass imaging::kMaxSavedBytes: "the icon is too large to save (over
// N MiB)".
class EIconTooLarge : public rtl::Exception {
public:
    EIconTooLarge();
};

// The icon file of `icon`'s images exactly as stored, in the icon's order: the header (type 1,
// or 2 for a cursor file's own images), an entry per image as the directory gives it (width,
// height, colour count, planes and bit count, or a cursor's hot spot) with the image's own size
// and its offset, then the images back to back. An image that several entries name (one view of
// the source) is written once and its entries share its offset, so the file is never larger than
// the icon's directory and the bytes its file holds for it. Images that are not in the file are
// left out; empty when none is. Throws EIconTooLarge, before anything is allocated, when the file
// would pass imaging::kMaxSavedBytes.
std::vector<uint8_t> OriginalIconFile(const win::icons::StoredIcon& icon);
// The icon file of image `index` of `icon` alone, written as OriginalIconFile writes it: one entry
// as the directory gives it, then the image's stored bytes. Empty when there is no such image or
// it is not in the file.
std::vector<uint8_t> OneImageIconFile(const win::icons::StoredIcon& icon, int index);

// The image to write as a PNG: the largest (most pixels), the most colours (bits per pixel) on a
// tie, the first of those; with `size` above 0, the one whose larger side is nearest `size`
// (the larger on a tie). Only images that decode count; -1 when none does.
int PngImageIndex(const win::icons::StoredIcon& icon, int size = 0);
// The PNG file (8-bit RGBA, by the imaging layer's one PNG writer) of image `index` of `icon` at its own size: a
// 32-bit or PNG image's alpha as it is, a bitmap's AND mask as transparency. Empty when the image
// does not decode.
std::vector<uint8_t> PngFile(const win::icons::StoredIcon& icon, int index);

// The file that a save of `kind` (Original or Png; for a PNG the image of PngImageIndex with
// `size`; for Original with `size` above 0, that same image alone, as OneImageIconFile) writes for icon `index` of the file at `path`, read within the budgets of one call of
// ExtractIconA. Empty when the file has no such icon, or no image of it is there or decodes;
// EIconTooLarge as OriginalIconFile throws it.
std::vector<uint8_t> StoredIconFileBytes(const std::string& path, uint32_t index, SaveKind kind, int size = 0);
// The same, read through `call`, one call of a container opened once (its budgets are the call's).
std::vector<uint8_t> StoredIconFileBytes(win::icons::IconCall& call, uint32_t index, SaveKind kind, int size = 0);

}  // namespace iconfile
