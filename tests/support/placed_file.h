// Puts a file with given bytes in place under a name the way the icon save does (written under a
// temporary name beside it, or unnamed, then put over it), so that the correction, which opens only the
// file put in place last, accepts it.
#pragma once
#include <cstdint>
#include <stdexcept>
#include <string>
#include <unistd.h>

#include "platform/rtl/rtl.h"

namespace morvane_test {

template <typename Bytes>
void PlaceFile(const std::string& name, const Bytes& bytes) {
    std::string temp;
    rtl::File f;
    f.fd = rtl::CreateFileBeside(name, temp);
    if (f.fd < 0) throw std::runtime_error("cannot create a file beside " + name);
    f.name = temp;
    f.unnamed = temp.empty();
    rtl::BlockWrite(f, bytes.data(), static_cast<int32_t>(bytes.size()));
    const bool placed = rtl::PutInPlace(f, name);
    rtl::CloseFile(f);
    if (!placed) {
        if (!temp.empty()) ::unlink(temp.c_str());
        throw std::runtime_error("cannot put a file in place of " + name);
    }
}

}  // namespace morvane_test
