// The PNG decoder put together: the format from the chunks, the rows' budget, the row reader
// with the chosen unfilter kernels, the inflater, and the picture: appended row by row at a
// plain image's own size, else taken from the scaling.
#include "platform/imaging/png/png_decode.h"

#include "platform/imaging/png/png_chunks.h"
#include "platform/imaging/png/png_inflate.h"
#include "platform/imaging/png/png_picture.h"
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
    if (to.format == PixelFormat::kRgbaRows) {
        if (to.sink == nullptr) return false;
        RowReader rows(format, nullptr, ChosenUnfilterKernels(), to.sink);
        if (rows.BytesLeft() == 0 || !InflateRows(image, idat, rows)) return false;
        out->image = {};
        out->image.width = facts.width;
        out->image.height = facts.height;
        out->image.alphaChannel = true;
        out->blackAndWhite = false;
        return true;
    }
    // A decode to the colour alone is read by its alpha: a PNG image always has one, so its AND
    // mask is not kept either.
    const bool icon = to.format == PixelFormat::kIcon;
    const bool ownSize = (to.width <= 0 || to.width == facts.width) && (to.height <= 0 || to.height == facts.height);
    if (ownSize && !format.interlaced) {
        PictureInOrder picture(facts.width, facts.height, icon);
        RowReader rows(format, &picture, ChosenUnfilterKernels());
        if (rows.BytesLeft() == 0 || !InflateRows(image, idat, rows)) return false;
        out->image = picture.Take(icon);
        out->blackAndWhite = false;
        return true;
    }
    ScaledImage scaled(facts.width, facts.height, to.width > 0 ? to.width : facts.width,
                       to.height > 0 ? to.height : facts.height, icon);
    RowReader rows(format, &scaled, ChosenUnfilterKernels());
    if (rows.BytesLeft() == 0 || !InflateRows(image, idat, rows)) return false;
    if (rows.SwapsRedAndBlue()) {
        scaled.MapColours([](uint32_t c) { return (c & 0xFF00FF00u) | (c & 0xFFu) << 16 | (c >> 16 & 0xFFu); });
    }
    out->image = scaled.TakeImage(true, icon);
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
