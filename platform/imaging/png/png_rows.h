// A PNG image's filtered rows, as they are inflated, turned into the picture: each row unfiltered
// against the row before it in its pass, expanded to BGRA and handed to the scaling. A plain
// image is never held whole; an interlaced one is put together from its passes first.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/imaging/png/png_format.h"
#include "platform/imaging/png/png_picture.h"
#include "platform/imaging/png/png_unfilter.h"
#include "platform/imaging/image.h"
#include "platform/imaging/scaled_image.h"

namespace imaging::png {

class RowReader {
public:
    // With no scaling (nullptr), the rows go to `sink` instead, as RGBA bytes.
    RowReader(const Format& f, ScaledImage* scaled, const UnfilterKernels& kernels, RowSink* sink = nullptr);
    // A plain image at its own size: the rows are appended to `picture`.
    RowReader(const Format& f, PictureInOrder* picture, const UnfilterKernels& kernels);
    // The bytes of filtered rows still to come.
    uint64_t BytesLeft() const { return left_; }
    // The length of the current pass's filtered rows, filter byte included.
    size_t RowLength() const { return 1 + f_.RowBytes(columns_); }
    // Takes the whole rows at the start of the `available` bytes at `rows`; the bytes taken, or
    // nothing (false) for a damaged row. The last row taken may stay where it lies as the prior
    // row: call DetachPriorRow before that room is reused.
    bool TakeRows(const uint8_t* rows, size_t available, size_t* taken);
    // Copies the prior row to the reader's own room when it still lies in the caller's.
    void DetachPriorRow();
    // Whether the picture's red and blue are the wrong way round and must change places once it
    // is whole: 8-bit RGBA rows go to the scaling as stored words (R, G, B, A in memory order).
    bool SwapsRedAndBlue() const { return wordsToScaling_; }

private:
    // Takes one filtered row of the current pass; false for a filter that does not exist.
    bool TakeRow(const uint8_t* row);
    // How many of the next rows can be undone together by the Paeth kernel (0 for none): whole
    // rows of 3- or 4-byte pixels in the current pass, all Paeth-filtered.
    int PaethRun(const uint8_t* rows, size_t available) const;
    void TakePaethRows(const uint8_t* rows, int count);
    // Hands on the current row of the pass, unfiltered, and moves past it.
    void EmitRow(const uint8_t* unfiltered);
    // Moves past the current row, to the next pass after the last of its own; once all rows are
    // there, an interlaced image goes to the scaling.
    void NextRow();
    // Moves to the first pass from passIndex_ on that has pixels, with a prior row of zeros.
    void StartPass();
    // Picture row y of colours to the sink, as RGBA bytes.
    void ToSink(uint32_t y, const uint32_t* colour);
    // Picture row y to the scaling (or the sink), with the platform's mask of a PNG image: 1 wherever the alpha
    // is below 255.
    void ToScaling(uint32_t y, const uint32_t* colour);
    // Picture row y of an 8-bit RGB(A) image to the shrinking or enlarging scaling, combined
    // straight from its bytes; false for any other image or size.
    bool BytesToScaling(uint32_t y, const uint8_t* row);

    const Format& f_;
    ScaledImage* scaled_;
    RowSink* sink_;
    PictureInOrder* picture_ = nullptr;
    const UnfilterKernels& kernels_;
    size_t bpp_;  // bytes per complete pixel, at least 1: how far back the filters look
    uint64_t left_;
    bool wordsToScaling_;
    bool rgbToScaling_;
    int passIndex_ = 0;
    Pass pass_ = kWhole;
    uint32_t columns_ = 0, rowCount_ = 0, row_ = 0;
    // Room for unfiltered rows: the prior row's, and one per row undone together.
    std::vector<uint8_t> prior_;
    std::vector<std::vector<uint8_t>> current_;
    const uint8_t* priorRow_ = nullptr;  // the previous row of the pass, unfiltered
    std::vector<uint32_t> colour_;
    std::vector<uint8_t> mask_;
    std::vector<uint8_t> rgba_;  // a row for the sink
    std::vector<uint32_t> whole_;  // an interlaced image, as its passes fill it
};

}  // namespace imaging::png
