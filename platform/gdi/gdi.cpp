// Icon and bitmap handle tables, the icon-information query and GetDIBits.
#include "platform/gdi/gdi.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <unordered_map>
#include <unordered_set>

namespace win {

// Entries keep red in the low byte, so 0x000080 is dark red, while pixels in this file keep blue
// there. The position is the value a 4-bit pixel holds, and GetDIBits copies the table out in the
// same order. White must stay at 15, because GetDIBits writes 15 directly for the set pixels of a
// 1-bit bitmap.
const COLORREF kStandard16Colours[16] = {
    0x000000, 0x000080, 0x008000, 0x008080, 0x800000, 0x800080, 0x808000, 0x808080,
    0xC0C0C0, 0x0000FF, 0x00FF00, 0x00FFFF, 0xFF0000, 0xFF00FF, 0xFFFF00, 0xFFFFFF,
};

namespace {

// A bitmap held by the table: 1 or 32 bits per pixel, one uint32_t per pixel, rows top-down.
// A 1-bit pixel holds 0 or 1; a 32-bit pixel holds 0x00RRGGBB.
struct Bitmap {
    int32_t width = 0;
    int32_t height = 0;
    uint16_t bitsPerPixel = 0;
    // Holds width * height entries; GetDIBits computes row addresses from the two sides without
    // checking the size again.
    std::vector<uint32_t> pixels;
};

// Issues 32-bit handles, never 0 and never one still live.
template <typename T>
class HandleTable {
public:
    // Counts up before use, so a table based at 0x00010000 issues 0x00010001 first. After the
    // counter wraps, 0 and handles still in use are stepped over.
    uint32_t Add(T value) {
        do {
            ++next_;
        } while (next_ == 0 || items_.count(next_) != 0);
        items_.emplace(next_, std::move(value));
        return next_;
    }
    // The pointer leads to the table's own entry. An unordered_map keeps its elements in place
    // when others are added, so it holds until that handle is removed.
    T* Find(uint32_t handle) {
        auto it = items_.find(handle);
        return it == items_.end() ? nullptr : &it->second;
    }
    bool Remove(uint32_t handle) { return handle != 0 && items_.erase(handle) == 1; }
    size_t Size() const { return items_.size(); }

    explicit HandleTable(uint32_t base) : next_(base) {}

private:
    uint32_t next_;
    std::unordered_map<uint32_t, T> items_;
};

// One lock serves all three tables. It is not recursive: the public functions take it once, and
// the table accessors expect it to be held already, so a public function must not call another
// while holding it.
std::mutex& TableLock() {
    static std::mutex lock;
    return lock;
}
// The bases lie 0x10000 apart, so the first 65536 handles of one table cannot equal the early
// handles of the next, and a bitmap handle passed as an icon is simply not found.
HandleTable<IconImage>& Icons() {
    static HandleTable<IconImage> table(0x00010000);
    return table;
}
HandleTable<Bitmap>& Bitmaps() {
    static HandleTable<Bitmap> table(0x00020000);
    return table;
}
// The stored int has no use; only whether the handle is live counts.
HandleTable<int>& Contexts() {
    static HandleTable<int> table(0x00030000);
    return table;
}

// Guards what the other functions index without checks. The sides are tested before they are
// multiplied, so n is never built from a negative number.
bool Consistent(const IconImage& image) {
    if (image.width < 1 || image.height < 1 || image.width > kMaxIconSide ||
        image.height > kMaxIconSide) {
        return false;
    }
    size_t n = static_cast<size_t>(image.width) * static_cast<size_t>(image.height);
    if (image.pixels.size() != n || image.mask.size() != n) return false;
    // colour and andMask come as a pair: both empty, or both with one entry per pixel.
    if (image.colour.size() != image.andMask.size() || (!image.colour.empty() && image.colour.size() != n)) {
        return false;
    }
    auto bits = [](const std::vector<uint8_t>& mask) {
        return std::all_of(mask.begin(), mask.end(), [](uint8_t m) { return m <= 1; });
    };
    return bits(image.mask) && bits(image.andMask);
}

uint32_t Rgb(uint32_t argb) { return argb & 0x00FFFFFFu; }

// Compares squared distances over red, green and blue. Only a strictly smaller one replaces the
// best, so a tie goes to the lower index: 0x400000 is 64 away from both black and 0x800000 and
// becomes black, index 0.
int NearestOf(uint32_t rgb, const COLORREF* table, int count) {
    int r = static_cast<int>((rgb >> 16) & 0xFF), g = static_cast<int>((rgb >> 8) & 0xFF),
        b = static_cast<int>(rgb & 0xFF);
    int best = 0;
    // Above the largest possible distance, 3 * 255 * 255 = 195075, so the first entry always
    // counts.
    int bestDistance = 1 << 30;
    for (int i = 0; i < count; ++i) {
        int tr = static_cast<int>(table[i] & 0xFF), tg = static_cast<int>((table[i] >> 8) & 0xFF),
            tb = static_cast<int>((table[i] >> 16) & 0xFF);
        int d = (r - tr) * (r - tr) + (g - tg) * (g - tg) + (b - tb) * (b - tb);
        if (d < bestDistance) {
            bestDistance = d;
            best = i;
        }
    }
    return best;
}

const COLORREF kTwoColours[2] = {0x000000, 0xFFFFFF};

// The table index of 32-bit pixels at `bitCount` bits (4: the 16 standard colours, 1: black and
// white), each colour's answer kept in a small table: an icon has few colours, and the nearest
// of 16 costs some 200 instructions a pixel.
class NearestCache {
public:
    // Only the keys need a start value, since an index is read only after its key has matched.
    explicit NearestCache(int bitCount) : bitCount_(bitCount) { std::fill(std::begin(keys_), std::end(keys_), kEmpty); }
    int IndexOf(uint32_t pixel) {
        // Icons run in long spans of one colour: the last answer is looked at first.
        const uint32_t rgb = Rgb(pixel);
        if (rgb != lastRgb_) {
            lastRgb_ = rgb;
            lastIndex_ = Lookup(rgb);
        }
        return lastIndex_;
    }

private:
    static constexpr int kSlotBits = 8;
    static constexpr uint32_t kEmpty = 0xFFFFFFFFu;  // never an RGB value, whose top byte is 0

    // The top 8 bits of the wrapping product pick one of 256 slots. Two colours that share a slot
    // push each other out, which costs a new search but never gives a wrong index, because the
    // whole colour is compared.
    int Lookup(uint32_t rgb) {
        const uint32_t slot = (rgb * 0x9E3779B1u) >> (32 - kSlotBits);
        if (keys_[slot] != rgb) {
            keys_[slot] = rgb;
            indexes_[slot] = static_cast<uint8_t>(bitCount_ == 4 ? NearestOf(rgb, kStandard16Colours, 16)
                                                                 : NearestOf(rgb, kTwoColours, 2));
        }
        return indexes_[slot];
    }

    int bitCount_;
    // Starting from kEmpty makes the first pixel go through Lookup even when it is black, whose
    // value is 0.
    uint32_t lastRgb_ = kEmpty;
    int lastIndex_ = 0;
    uint32_t keys_[1u << kSlotBits];
    uint8_t indexes_[1u << kSlotBits];
};

RGBQUAD Quad(COLORREF c) {
    RGBQUAD q;
    q.rgbRed = static_cast<uint8_t>(c & 0xFF);
    q.rgbGreen = static_cast<uint8_t>((c >> 8) & 0xFF);
    q.rgbBlue = static_cast<uint8_t>((c >> 16) & 0xFF);
    q.rgbReserved = 0;
    return q;
}

}  // namespace

// Takes its own copy, and returns 0 if the parts do not fit together. The top byte of each pixel
// is rebuilt from the mask, 0 where masked and 0xFF elsewhere, so alpha given in pixels is
// dropped; colour keeps its own. This runs before the lock, as nobody else can see the copy yet.
HICON CreateIconFromImage(IconImage image) {
    if (!Consistent(image)) return 0;
    for (size_t i = 0; i < image.pixels.size(); ++i) {
        image.pixels[i] = Rgb(image.pixels[i]) | (image.mask[i] ? 0u : 0xFF000000u);
    }
    std::lock_guard<std::mutex> guard(TableLock());
    return Icons().Add(std::move(image));
}

// Bitmaps handed out by GetIconInfo are separate copies and outlive the icon. Zero or an unknown
// handle gives FALSE_.
BOOL DestroyIcon(HICON icon) {
    std::lock_guard<std::mutex> guard(TableLock());
    return Icons().Remove(icon) ? TRUE_ : FALSE_;
}

// The lock covers only the search, so the image may be read only until the icon is destroyed.
const IconImage* GetIconImage(HICON icon) {
    std::lock_guard<std::mutex> guard(TableLock());
    return Icons().Find(icon);
}

size_t LiveIconCount() {
    std::lock_guard<std::mutex> guard(TableLock());
    return Icons().Size();
}

// Adds new bitmaps to the table on each call, and the caller must release them with DeleteObject.
// A colour icon yields two; a monochrome one yields only the mask, with hbmColor 0. A 32 x 32
// monochrome icon gives a mask of 32 x 64.
BOOL GetIconInfo(HICON icon, ICONINFO* info) {
    if (info == nullptr) return FALSE_;
    std::lock_guard<std::mutex> guard(TableLock());
    const IconImage* image = Icons().Find(icon);
    if (image == nullptr) return FALSE_;
    const size_t n = image->pixels.size();

    Bitmap mask;
    mask.width = image->width;
    mask.bitsPerPixel = 1;
    if (image->monochrome) {
        // AND mask on top, XOR image below: a pixel nearer white than black sets its XOR bit.
        mask.height = image->height * 2;
        mask.pixels.resize(n * 2);
        for (size_t i = 0; i < n; ++i) {
            mask.pixels[i] = image->mask[i];
            mask.pixels[n + i] = static_cast<uint32_t>(NearestOf(Rgb(image->pixels[i]), kTwoColours, 2));
        }
    } else {
        mask.height = image->height;
        mask.pixels.assign(image->mask.begin(), image->mask.end());
    }

    HBITMAP colourHandle = 0;
    if (!image->monochrome) {
        Bitmap colour;
        colour.width = image->width;
        colour.height = image->height;
        colour.bitsPerPixel = 32;
        colour.pixels.resize(n);
        // Without separate colour data, masked pixels are made black.
        if (image->colour.empty()) {
            for (size_t i = 0; i < n; ++i) colour.pixels[i] = image->mask[i] ? 0u : Rgb(image->pixels[i]);
        } else {
            for (size_t i = 0; i < n; ++i) {
                // In an image with an alpha channel, a fully transparent pixel becomes black and
                // masked, whatever andMask says. Without the flag the top byte is ignored. Either
                // way the mask filled in above is overwritten here.
                const bool mended = image->alphaChannel && (image->colour[i] >> 24) == 0;
                colour.pixels[i] = mended ? 0u : Rgb(image->colour[i]);
                mask.pixels[i] = mended ? 1u : image->andMask[i];
            }
        }
        colourHandle = Bitmaps().Add(std::move(colour));
    }
    info->fIcon = TRUE_;
    info->xHotspot = static_cast<uint32_t>(image->width / 2);
    info->yHotspot = static_cast<uint32_t>(image->height / 2);
    info->hbmMask = Bitmaps().Add(std::move(mask));
    info->hbmColor = colourHandle;
    return TRUE_;
}

// The handle is looked up first, so an unknown one gives 0 even when only the size is asked for
// with a null out. A 1-bit bitmap 17 wide reports (17 + 15) / 16 = 2 words, or 4 bytes, a row.
int GetObjectA(HBITMAP bitmap, int size, void* out) {
    std::lock_guard<std::mutex> guard(TableLock());
    const Bitmap* b = Bitmaps().Find(bitmap);
    if (b == nullptr) return 0;
    if (out == nullptr) return static_cast<int>(sizeof(BITMAP));
    if (size < static_cast<int>(sizeof(BITMAP))) return 0;
    BITMAP result;
    result.bmType = 0;
    result.bmWidth = b->width;
    result.bmHeight = b->height;
    // Device-dependent rows are padded to 16 bits.
    result.bmWidthBytes = static_cast<int32_t>(((static_cast<uint32_t>(b->width) * b->bitsPerPixel + 15u) / 16u) * 2u);
    result.bmPlanes = 1;
    result.bmBitsPixel = b->bitsPerPixel;
    result.bmBits = nullptr;
    std::memcpy(out, &result, sizeof(BITMAP));
    return static_cast<int>(sizeof(BITMAP));
}

BOOL DeleteObject(HBITMAP bitmap) {
    std::lock_guard<std::mutex> guard(TableLock());
    return Bitmaps().Remove(bitmap) ? TRUE_ : FALSE_;
}

size_t LiveBitmapCount() {
    std::lock_guard<std::mutex> guard(TableLock());
    return Bitmaps().Size();
}

// The argument is ignored; the handle serves only to pass the check in GetDIBits.
HDC CreateCompatibleDC(HDC) {
    std::lock_guard<std::mutex> guard(TableLock());
    return Contexts().Add(0);
}

BOOL DeleteDC(HDC dc) {
    std::lock_guard<std::mutex> guard(TableLock());
    return Contexts().Remove(dc) ? TRUE_ : FALSE_;
}

// Works in three ways. Bit count 0 with null bits fills in the header from the bitmap; 1 or 4 with
// null bits fills in the header and colour table; with bits it also copies rows. The caller's info
// needs room for 2 or 16 colours after the header, and bits for the copied rows at their padded
// size.
int GetDIBits(HDC dc, HBITMAP bitmap, UINT start, UINT lines, void* bits, BITMAPINFO* info,
              UINT usage) {
    if (info == nullptr || usage != DIB_RGB_COLORS) return 0;
    std::lock_guard<std::mutex> guard(TableLock());
    if (Contexts().Find(dc) == nullptr) return 0;
    const Bitmap* b = Bitmaps().Find(bitmap);
    if (b == nullptr) return 0;
    BITMAPINFOHEADER& h = info->bmiHeader;
    if (h.biSize != sizeof(BITMAPINFOHEADER)) return 0;

    // Read before the query below writes the bitmap's own depth into the same field. A count of 0
    // together with a buffer fails the later test and returns 0.
    const int bitCount = h.biBitCount;
    if (bitCount == 0 && bits == nullptr) {
        h.biWidth = b->width;
        h.biHeight = b->height;
        h.biPlanes = 1;
        h.biBitCount = b->bitsPerPixel;
        h.biCompression = BI_RGB;
        h.biSizeImage = DibRowBytes(b->width, b->bitsPerPixel) * static_cast<uint32_t>(b->height);
        return b->height;
    }
    if (bitCount != 1 && bitCount != 4) return 0;

    const uint32_t rowBytes = DibRowBytes(b->width, bitCount);
    // Describes the whole bitmap, even when fewer lines are asked for.
    h.biWidth = b->width;
    h.biHeight = b->height;
    h.biPlanes = 1;
    h.biCompression = BI_RGB;
    h.biSizeImage = rowBytes * static_cast<uint32_t>(b->height);
    if (bitCount == 4) {
        for (int i = 0; i < 16; ++i) info->bmiColors[i] = Quad(kStandard16Colours[i]);
    } else {
        for (int i = 0; i < 2; ++i) info->bmiColors[i] = Quad(kTwoColours[i]);
    }
    if (bits == nullptr) return b->height;
    const uint32_t height = static_cast<uint32_t>(b->height);
    if (start >= height || lines == 0) return 0;
    // The test above keeps height - start from wrapping. With height 32, start 30 and 5 lines
    // asked for, 2 are copied.
    const uint32_t count = std::min<uint32_t>(lines, height - start);

    auto* out = static_cast<uint8_t*>(bits);
    const auto width = static_cast<size_t>(b->width);
    // Shared by all rows of the call, since an answer depends only on the colour and the bit
    // count.
    NearestCache nearest(bitCount);
    for (uint32_t line = 0; line < count; ++line) {
        // Line 0 of the device-independent bits is the bottom row.
        const uint32_t row = height - 1 - (start + line);
        const uint32_t* src = b->pixels.data() + static_cast<size_t>(row) * width;
        uint8_t* dst = out + static_cast<size_t>(line) * rowBytes;
        // Every byte of the row is written whole, the padding after the pixels as zeros.
        size_t written = 0;
        if (b->bitsPerPixel == 1) {
            // A 1-bit pixel is 0 or 1: white (1, or 15 of the 16 colours) where it is set.
            const uint8_t set = bitCount == 4 ? 15 : 1;
            if (bitCount == 4) {
                for (size_t x = 0; x < width; x += 2) {
                    // The left pixel goes into the high half of the byte; at an odd width the last
                    // low half is 0.
                    const uint8_t left = src[x] ? set : 0, right = x + 1 < width && src[x + 1] ? set : 0;
                    dst[written++] = static_cast<uint8_t>(left << 4 | right);
                }
            } else {
                // Whole bytes of eight pixels first (a loop the compiler makes wide), then the rest.
                size_t x = 0;
                for (; x + 8 <= width; x += 8) {
                    unsigned byte = 0;
                    // The leftmost pixel lands in bit 7.
                    for (size_t i = 0; i < 8; ++i) byte |= static_cast<unsigned>(src[x + i] != 0) << (7 - i);
                    dst[written++] = static_cast<uint8_t>(byte);
                }
                // At width 10, one whole byte is done and two pixels remain; both set give 0xC0.
                if (x < width) {
                    uint8_t byte = 0;
                    for (size_t i = 0; x + i < width; ++i) byte |= src[x + i] ? 0x80 >> i : 0;
                    dst[written++] = byte;
                }
            }
        } else if (bitCount == 4) {
            size_t x = 0;
            for (; x + 2 <= width; x += 2) {
                const int left = nearest.IndexOf(src[x]);
                dst[written++] = static_cast<uint8_t>(left << 4 | nearest.IndexOf(src[x + 1]));
            }
            if (x < width) dst[written++] = static_cast<uint8_t>(nearest.IndexOf(src[x]) << 4);
        } else {
            for (size_t x = 0; x < width; x += 8) {
                uint8_t byte = 0;
                // Index 1 is white, so a bit is set where the pixel is nearer white: 0x808080 sets
                // it, 0x7F7F7F does not.
                for (size_t i = 0; i < 8 && x + i < width; ++i) byte |= nearest.IndexOf(src[x + i]) ? 0x80 >> i : 0;
                dst[written++] = byte;
            }
        }
        // At 1 bit, a row 10 wide has 2 bytes of pixels and 2 of padding.
        std::memset(dst + written, 0, rowBytes - written);
    }
    return static_cast<int>(count);
}

}  // namespace win
