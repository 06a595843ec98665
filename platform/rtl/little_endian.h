// Little-endian numbers appended to a byte vector, as the icon and bitmap formats store them.
#pragma once
#include <cstdint>
#include <vector>

namespace rtl {

inline void PutLittle16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

inline void PutLittle32(std::vector<uint8_t>& out, uint32_t v) {
    PutLittle16(out, v & 0xFFFF);
    PutLittle16(out, v >> 16);
}

}  // namespace rtl
