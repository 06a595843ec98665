// A PNG image's data: its IDAT chunks' zlib stream inflated with ISA-L into whole filtered rows
// for the row reader, never past the last row.
#pragma once
#include <cstdint>

#include "platform/imaging/bytes.h"
#include "platform/imaging/png/png_rows.h"

namespace imaging::png {

// Inflates the IDAT chunks of `image` from the one at `at` on and gives their rows to `rows`
// until the rows are complete; true when they are and the chunk that holds the last one is all
// there.
bool InflateRows(Bytes image, uint64_t at, RowReader& rows);

}  // namespace imaging::png
