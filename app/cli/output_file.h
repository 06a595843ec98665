// Writing one file of `morvane --extract`: the one place where the command line's bytes reach
// the disk, so that how they get there can change in one place.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace cli {

// Writes `bytes` at `name` as the window's saves do (vcl::WriteFileSafely): a new file beside
// it, unnamed where the file system allows, put in place once complete (held back for the sync
// of an rtl::ReplacementBatch when it replaces a file), never written through what stands at the
// name. With `sixteenColours`, the file is then corrected as the window's batch save corrects it
// (CorrectIconFile). A failure raises Failure with its cause in English.
void WriteOutputFile(const std::vector<uint8_t>& bytes, const std::string& name, bool sixteenColours);

}  // namespace cli
