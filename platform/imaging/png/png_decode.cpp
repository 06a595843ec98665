// The PNG decoder put together: the format from the chunks, the rows' budget, the row reader
// with the chosen unfilter kernels, the inflater, and the picture taken from the scaling.
#include "platform/imaging/png/png_decode.h"

#include "platform/imaging/png/png_chunks.h"
#include "platform/imaging/png/png_inflate.h"
#include "platform/imaging/png/png_rows.h"
#include "platform/imaging/scaled_image.h"

namespace imaging::png {

bool Decode(Bytes image, DecodedImage* out, const DecodeTo& to, uint64_t* charged) {
    *charged = 0;
    ImageFacts facts;
    if (!PeekImage(image, &facts) || !facts.png) return false;
    Format format;
    const uint64_t idat = ReadFormat(image, static_cast<uint32_t>(facts.width), static_cast<uint32_t>(facts.height),
                                     to.budget, &format);
    if (idat == 0) return false;
    *charged = format.FilteredBytes();
    if (to.rows != nullptr) {
        RowReader rows(format, nullptr, ChosenUnfilterKernels(), to.rows, to.rowsContext);
        if (rows.BytesLeft() == 0 || !InflateRows(image, idat, rows)) return false;
        out->image = {};
        out->image.width = facts.width;
        out->image.height = facts.height;
        out->image.alphaChannel = true;
        out->blackAndWhite = false;
        return true;
    }
    // A decode for once is read by its colour's alpha alone: a PNG image always has one.
    ScaledImage scaled(facts.width, facts.height, to.width > 0 ? to.width : facts.width,
                       to.height > 0 ? to.height : facts.height, !to.once);
    RowReader rows(format, &scaled, ChosenUnfilterKernels());
    if (rows.BytesLeft() == 0 || !InflateRows(image, idat, rows)) return false;
    if (rows.SwapsRedAndBlue()) {
        scaled.MapColours([](uint32_t c) { return (c & 0xFF00FF00u) | (c & 0xFFu) << 16 | (c >> 16 & 0xFFu); });
    }
    out->image = scaled.TakeImage(true, !to.once);
    out->blackAndWhite = false;
    return true;
}

}  // namespace imaging::png

namespace imaging {

bool DecodePngImage(Bytes image, DecodedImage* out, const DecodeTo& to) {
    uint64_t charged = 0;
    return png::Decode(image, out, to, &charged);
}

}  // namespace imaging
