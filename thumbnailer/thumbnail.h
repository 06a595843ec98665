// The thumbnail of a Windows program, DLL or icon file: its first icon (the icon that the
// platform shows for the file) drawn at most size x size, and the PNG file written from it.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/imaging/rgba.h"
#include "platform/shell/icon_readers.h"

namespace thumbnail {

// Pixels as straight (not premultiplied) RGBA bytes, rows top-down.
using Picture = imaging::Picture;

// The largest thumbnail asked for that is made; larger sizes are refused.
constexpr int kMaxSize = 4096;

// Which image of an icon suits a thumbnail of `size`: by the images' own headers, the smallest
// whose larger side is at least `size`, else the largest; of two the same size, the one with
// more bits per pixel; then the first in the directory. The images in that order of preference,
// best first, leaving out those that are not usable images.
std::vector<size_t> Preference(const win::icons::StoredIcon& icon, int size);

// An image decoded at its own size as a picture (imaging::ToPicture): its alpha channel where it
// has one, else its AND mask as transparency (a pixel whose mask bit is set is transparent,
// whatever its colour).
bool DecodePicture(win::icons::Bytes image, win::icons::Source& budget, Picture* out);

// The thumbnails are brought to fit their size by imaging::Fit (platform/imaging/resample.h).

// The thumbnail of icon 0 of the file that `file` reads; false when the file has no icon (or
// none that can be drawn), or a budget of the call runs out.
bool MakeThumbnail(win::icons::Source& file, int size, Picture* out);

// The PNG stream (8-bit RGBA) of the thumbnail that MakeThumbnail draws. Where the image taken
// is an 8-bit RGBA PNG without interlacing that fits as it is, the stream holds its own
// compressed rows, once they have decoded whole: the same pixels, without drawing and deflating
// them again. False as for MakeThumbnail.
bool MakeThumbnailPng(win::icons::Source& file, int size, std::vector<uint8_t>* png);

// Writes `picture` as an 8-bit RGBA PNG file at `path`, the stream made whole in memory first.
// Where `path` names nothing, the PNG is written as a new file in the same folder and given the
// name once whole, only while the name still holds nothing, so that a failure or a kill leaves
// nothing behind; it gets the mode of any new file (0666 less the umask). An empty regular file
// of this user's with no other name at `path` is the host's own, made for the thumbnail (tumbler
// reads the thumbnail through its descriptor of that file): the PNG is written into it, and a
// failure leaves it empty again. Anything else at `path` (a link, a folder, a device, a pipe, a
// socket, a file with other names, another user's file, a file with something in it) is
// refused and left as it is. An empty string on success, else what failed.
std::string WritePng(const std::string& path, const Picture& picture);
// Writes the PNG stream `png` at `path` in the same way.
std::string WritePngStream(const std::string& path, const std::vector<uint8_t>& png);

}  // namespace thumbnail
