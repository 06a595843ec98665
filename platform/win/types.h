// Basic types of the windowing platform the program is written against.
// Handles are 32-bit numbers issued by this layer's own tables; 0 means "none".
#pragma once
#include <cstdint>

namespace win {

using BOOL = int32_t;
using UINT = uint32_t;
using LONG = int32_t;
using WPARAM = uint32_t;
using LPARAM = int32_t;
using LRESULT = int32_t;
using COLORREF = uint32_t;  // 0x00BBGGRR

using HWND = uint32_t;
using HINSTANCE = uint32_t;
using HICON = uint32_t;
using HBITMAP = uint32_t;
using HDC = uint32_t;
using HDROP = uint32_t;
using WNDPROC = uint32_t;  // a window procedure, as a number from the procedure table

constexpr BOOL TRUE_ = 1;
constexpr BOOL FALSE_ = 0;

struct POINT {
    int32_t x = 0;
    int32_t y = 0;
};

// Packs two signed 16-bit coordinates the way mouse messages carry them.
constexpr LPARAM MakeLParam(int32_t lo, int32_t hi) {
    return static_cast<LPARAM>((static_cast<uint32_t>(static_cast<uint16_t>(lo))) |
                               (static_cast<uint32_t>(static_cast<uint16_t>(hi)) << 16));
}
constexpr int32_t LoWordSigned(LPARAM v) { return static_cast<int16_t>(static_cast<uint32_t>(v) & 0xFFFF); }
constexpr int32_t HiWordSigned(LPARAM v) { return static_cast<int16_t>(static_cast<uint32_t>(v) >> 16); }
constexpr uint32_t LoWord(uint32_t v) { return v & 0xFFFF; }
constexpr uint32_t HiWord(uint32_t v) { return v >> 16; }

}  // namespace win
