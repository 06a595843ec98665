// Saves of given bytes made as the program's saves make them (an rtl::SafeSave beside the name),
// for the tests of what comes after: SaveOf leaves the save to be committed, for the correction
// that works on it; PlaceFile commits it at once.
#pragma once
#include <cstdint>
#include <stdexcept>
#include <string>

#include "platform/rtl/safe_save.h"

namespace morvane_test {

// A save of `name` holding `bytes`, not yet committed; one whose file could not be made is
// returned as it is (not open, its error kept).
template <typename Bytes>
rtl::SafeSave SaveOf(const std::string& name, const Bytes& bytes, rtl::ReplacementBatch* batch = nullptr) {
    rtl::SafeSave save(name, batch);
    if (save.IsOpen() && !save.Write(bytes.data(), bytes.size()))
        throw std::runtime_error("cannot write a file for " + name);
    return save;
}

template <typename Bytes>
void PlaceFile(const std::string& name, const Bytes& bytes) {
    rtl::SafeSave save = SaveOf(name, bytes);
    if (save.Commit() != rtl::PlaceResult::Placed) throw std::runtime_error("cannot put a file in place of " + name);
}

}  // namespace morvane_test
