// Saving one icon of a file the way the program's save command does it: ExtractIconA, a TIcon
// in a picture, TPicture::SaveToFile into an rtl::SafeSave, CorrectIconFile. Shared by the
// golden-file test and the comparison tool that runs the same path on real files.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/rtl/safe_save.h"

namespace morvane_test {

struct ProgramSave {
    enum class Outcome { Saved, Monochrome, NoIcon, Failed };
    Outcome outcome = Outcome::NoIcon;
    std::string message;  // the error's message when the save failed
    // One entry a pixel of the saved 32 x 32 icon, rows top-down: 1 where the alpha-0 mend
    // decides the pixel (an image with an alpha channel, alpha 0 there).
    std::vector<uint8_t> mended;
};

// The icon count of a file, as ExtractIconA gives it for index -1.
uint32_t ProgramIconCount(const std::string& source);
// Saves icon `index` of `source` to `target`. A monochrome icon fails with the bitmap error
// after the file was created, as on the platform. With `batch`, as the save command saves inside
// its rtl::ReplacementBatch.
ProgramSave SaveAsProgramDoes(const std::string& source, uint32_t index, const std::string& target,
                              rtl::ReplacementBatch* batch = nullptr);

}  // namespace morvane_test
