// The row reader: filtered rows taken whole from the inflater's buffer, unfiltered (several
// Paeth rows together where the kernels allow), expanded and handed on, pass by pass.
#include "platform/imaging/png/png_rows.h"

#include <algorithm>
#include <cstring>

#include "platform/imaging/png/png_expand.h"
#include "platform/imaging/rgba.h"

namespace imaging::png {

RowReader::RowReader(const Format& f, ScaledImage* scaled, const UnfilterKernels& kernels, RowSink* sink)
    : f_(f), scaled_(scaled), sink_(sink), kernels_(kernels), bpp_(f.FilterDistance()), left_(f.FilteredBytes()),
      colour_(f.width), mask_(f.width) {
    if (sink != nullptr) rgba_.resize(size_t{f.width} * 4);
    // Rows straight from their bytes when shrinking or enlarging 8-bit RGB(A): AND works byte by
    // byte, so the bytes' order can be put right once the picture is made. At the image's own
    // size each pixel is taken once anyway, so the rows are expanded.
    const bool plain = scaled != nullptr && !f.interlaced && f.bitDepth == 8 && !scaled->SameSize();
    wordsToScaling_ = plain && f.colourType == kRgbAlpha;
    rgbToScaling_ = plain && f.colourType == kRgb && !f.key;
    // Each row with the slack that the unfilter kernels may use.
    const size_t widest = f.RowBytes(f.width) + kRowSlack;
    prior_.resize(widest);
    current_.resize(static_cast<size_t>(std::max(1, kernels.paethRowsTogether)));
    for (std::vector<uint8_t>& row : current_) row.resize(widest);
    if (f.interlaced) whole_.resize(size_t{f.width} * f.height);
    StartPass();
}

RowReader::RowReader(const Format& f, PictureInOrder* picture, const UnfilterKernels& kernels)
    : RowReader(f, static_cast<ScaledImage*>(nullptr), kernels) {
    picture_ = picture;
}

bool RowReader::TakeRows(const uint8_t* rows, size_t available, size_t* taken) {
    size_t used = 0;
    while (left_ > 0 && available - used >= RowLength()) {
        const size_t length = RowLength();
        if (const int run = PaethRun(rows + used, available - used); run != 0) {
            TakePaethRows(rows + used, run);
            used += static_cast<size_t>(run) * length;
            continue;
        }
        if (!TakeRow(rows + used)) return false;
        used += length;
    }
    *taken = used;
    return true;
}

bool RowReader::TakeRow(const uint8_t* row) {
    const size_t length = RowLength() - 1;
    const uint8_t* unfiltered = row + 1;
    uint8_t* room = current_[0].data();
    if (row[0] != kNone) {
        if (!kernels_.row(row[0], row + 1, priorRow_, room, length, bpp_)) return false;
        unfiltered = room;
    }
    EmitRow(unfiltered);
    // A row without a filter is used where it lies, and stays the prior row until the next one
    // or DetachPriorRow.
    if (unfiltered == room) {
        std::swap(prior_, current_[0]);
        priorRow_ = prior_.data();
    } else {
        priorRow_ = unfiltered;
    }
    NextRow();
    return true;
}

void RowReader::DetachPriorRow() {
    if (priorRow_ != prior_.data()) {
        std::memmove(prior_.data(), priorRow_, f_.RowBytes(columns_));
        priorRow_ = prior_.data();
    }
}

int RowReader::PaethRun(const uint8_t* rows, size_t available) const {
    const auto count = static_cast<uint32_t>(kernels_.paethRowsTogether);
    if (count < 2 || (bpp_ != 3 && bpp_ != 4)) return 0;
    const size_t length = RowLength();
    if (available < count * length || row_ + count > rowCount_) return 0;
    for (size_t r = 0; r < count; ++r) {
        if (rows[r * length] != kPaeth) return 0;
    }
    return static_cast<int>(count);
}

void RowReader::TakePaethRows(const uint8_t* rows, int count) {
    const size_t length = RowLength();
    const uint8_t* in[4] = {};
    uint8_t* out[4] = {};
    for (int k = 0; k < count; ++k) {
        in[k] = rows + static_cast<size_t>(k) * length + 1;
        out[k] = current_[static_cast<size_t>(k)].data();
    }
    // The last row goes where the prior row was: the kernel reads each prior byte before it.
    out[count - 1] = prior_.data();
    kernels_.paethRows(in, priorRow_, out, columns_, bpp_);
    priorRow_ = prior_.data();
    for (int k = 0; k < count; ++k) {
        EmitRow(out[k]);
        NextRow();
    }
}

void RowReader::EmitRow(const uint8_t* unfiltered) {
    const uint32_t y = pass_.y0 + row_ * pass_.dy;
    if (!f_.interlaced && sink_ != nullptr) {
        if (f_.colourType == kRgbAlpha && f_.bitDepth == 8) {
            sink_->Row(static_cast<int32_t>(y), unfiltered);  // as stored
            return;
        }
        ExpandRow(f_, unfiltered, f_.width, colour_.data());
        ToSink(y, colour_.data());
        return;
    }
    if (!f_.interlaced) {
        if (picture_ != nullptr) {
            ExpandRow(f_, unfiltered, f_.width, colour_.data());
            picture_->Append(colour_.data());
        } else if (!BytesToScaling(y, unfiltered)) {
            ExpandRow(f_, unfiltered, f_.width, colour_.data());
            ToScaling(y, colour_.data());
        }
        return;
    }
    ExpandRow(f_, unfiltered, columns_, colour_.data());
    uint32_t* line = whole_.data() + size_t{y} * f_.width;
    for (uint32_t i = 0; i < columns_; ++i) line[pass_.x0 + i * pass_.dx] = colour_[i];
}

void RowReader::NextRow() {
    left_ -= RowLength();
    if (++row_ == rowCount_) {
        ++passIndex_;
        StartPass();
    }
    if (left_ == 0 && f_.interlaced) {
        for (uint32_t r = 0; r < f_.height; ++r) ToScaling(r, whole_.data() + size_t{r} * f_.width);
    }
}

void RowReader::StartPass() {
    const auto passes = f_.Passes();
    for (; static_cast<size_t>(passIndex_) < passes.size(); ++passIndex_) {
        pass_ = passes[static_cast<size_t>(passIndex_)];
        columns_ = Along(f_.width, pass_.x0, pass_.dx);
        rowCount_ = Along(f_.height, pass_.y0, pass_.dy);
        if (columns_ != 0 && rowCount_ != 0) {
            row_ = 0;
            std::fill(prior_.begin(), prior_.end(), uint8_t{0});
            priorRow_ = prior_.data();
            return;
        }
    }
}

void RowReader::ToSink(uint32_t y, const uint32_t* colour) {
    WordsToRgba(colour, f_.width, rgba_.data());
    sink_->Row(static_cast<int32_t>(y), rgba_.data());
}

void RowReader::ToScaling(uint32_t y, const uint32_t* colour) {
    if (sink_ != nullptr) {
        ToSink(y, colour);
        return;
    }
    MaskOfRow(colour, f_.width, mask_.data());
    scaled_->Row(static_cast<int32_t>(y), colour, mask_.data());
}

bool RowReader::BytesToScaling(uint32_t y, const uint8_t* row) {
    if (wordsToScaling_) {
        scaled_->AlphaRow(static_cast<int32_t>(y), row);
        return true;
    }
    if (!rgbToScaling_) return false;
    // A combined pixel's mask is 1 where none of its pixels is there (an empty run).
    scaled_->RowBy(static_cast<int32_t>(y), [row](int32_t first, int32_t count, uint32_t* colour, uint8_t* mask) {
        uint8_t r = 0xFF, g = 0xFF, b = 0xFF;
        for (const uint8_t *p = row + size_t(first) * 3, *end = p + size_t(count) * 3; p < end; p += 3) {
            r &= p[0];
            g &= p[1];
            b &= p[2];
        }
        *colour = 0xFF000000u | uint32_t{r} << 16 | uint32_t{g} << 8 | b;
        *mask = count == 0 ? 1 : 0;
    });
    return true;
}

}  // namespace imaging::png
