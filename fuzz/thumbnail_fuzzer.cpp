// libFuzzer target over the thumbnailer: arbitrary bytes as the contents of a file. It lists
// the first icon's images as stored (every view must lie inside the input), and makes the
// thumbnail at 16, 48, 128 and 256 pixels, each of at most that size with a pixel for every
// place, both as a picture and as the program's PNG stream, which must agree; every call stays
// within its budgets.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/shell/icon_readers.h"
#include "thumbnailer/thumbnail.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const win::icons::Bytes input{data, size};
    {
        win::icons::MemorySource source(input);
        const win::icons::StoredIcon icon = win::icons::GroupImages(source, {false, 0});
        for (const win::icons::StoredImage& image : icon.images) {
            if (image.image.size != 0 && (image.image.data < data || image.image.data + image.image.size > data + size)) abort();
            if (image.width < 1 || image.width > 256 || image.height < 1 || image.height > 256) abort();
        }
        if (source.work().bytesRead > win::icons::kReadBudget || source.work().entriesVisited > win::icons::kEntryBudget) abort();
    }
    for (int side : {16, 48, 128, 256}) {
        win::icons::MemorySource source(input);
        thumbnail::Picture picture;
        const bool made = thumbnail::MakeThumbnail(source, side, &picture);
        if (made) {
            if (picture.width < 1 || picture.height < 1 || picture.width > side || picture.height > side) abort();
            if (picture.rgba.size() != static_cast<size_t>(picture.width) * picture.height * 4) abort();
        }
        // The program's own way (a PNG passed on, or halved as it is decoded) makes a thumbnail
        // exactly when the picture's way does, of the same size.
        win::icons::MemorySource again(input);
        std::vector<uint8_t> png;
        if (thumbnail::MakeThumbnailPng(again, side, &png) != made) abort();
        if (made) {
            const auto u32 = [&](size_t at) {
                return uint32_t{png[at]} << 24 | uint32_t{png[at + 1]} << 16 | uint32_t{png[at + 2]} << 8 | png[at + 3];
            };
            if (png.size() < 33 || u32(16) != static_cast<uint32_t>(picture.width) || u32(20) != static_cast<uint32_t>(picture.height)) abort();
        }
        for (const win::icons::Work* work : {&source.work(), &again.work()}) {
            if (work->bytesRead > win::icons::kReadBudget || work->entriesVisited > win::icons::kEntryBudget ||
                work->bytesInflated > win::icons::kInflateBudget) {
                abort();
            }
        }
    }
    return 0;
}
