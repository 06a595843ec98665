// Large images are scaled as they are decoded and never held whole. This test program counts
// the bytes that are live through operator new (which it replaces) and their high-water mark
// during one call, so the tests assert the memory that a call holds, not its time; and the
// icon that comes out equals the image decoded whole and then scaled the platform's way.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/imaging/tests/scaling_reference.h"
#include "platform/shell/icon_readers.h"
#include "platform/shell/tests/crafted_files.h"
#include "platform/shell/tests/icon_builders.h"

namespace {

size_t g_live = 0;  // bytes live through operator new
size_t g_peak = 0;

// Each block carries its size in front of it.
constexpr size_t kFront = alignof(std::max_align_t);

void* Allocate(size_t size) noexcept {
    auto* block = static_cast<unsigned char*>(std::malloc(size + kFront));
    if (block == nullptr) return nullptr;
    *reinterpret_cast<size_t*>(block) = size;
    g_live += size;
    if (g_live > g_peak) g_peak = g_live;
    return block + kFront;
}

void Release(void* p) noexcept {
    if (p == nullptr) return;
    auto* block = static_cast<unsigned char*>(p) - kFront;
    g_live -= *reinterpret_cast<size_t*>(block);
    std::free(block);
}

void* AllocateOrThrow(size_t size) {
    void* p = Allocate(size);
    if (p == nullptr) throw std::bad_alloc();
    return p;
}

}  // namespace

void* operator new(size_t size) { return AllocateOrThrow(size); }
void* operator new[](size_t size) { return AllocateOrThrow(size); }
void* operator new(size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void* operator new[](size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void operator delete(void* p) noexcept { Release(p); }
void operator delete[](void* p) noexcept { Release(p); }
void operator delete(void* p, size_t) noexcept { Release(p); }
void operator delete[](void* p, size_t) noexcept { Release(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { Release(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { Release(p); }

using namespace win;

namespace {

using scaling_reference::ScaledPlainly;

class LargeImages : public test_icons::NoHandlesLeft {};

TEST_F(LargeImages, ACallHoldsTheIconItMakesAndARowNeverTheWholeImage) {
    // 1024 x 1024 images of every depth, with and without bit fields and mask, and a PNG, each
    // shared by the groups of a DLL in memory (so no file piece is held either). Decoding one
    // whole, as before, held its 1 M pixels two and three times over: 4 to 10 MiB.
    for (const auto& [name, image] : crafted::LargeImages(1024)) {
        SCOPED_TRACE(name);
        const crafted::Bytes dll = crafted::PeFileOf(2, image);
        const size_t before = g_live;
        g_peak = g_live;
        const HICON icon = icons::ExtractIconFromBytes({dll.data(), dll.size()}, 0);
        const size_t peak = g_peak - before;
        if (name.find("1bit-bitfields") != std::string::npos) {
            EXPECT_EQ(icon, 0u);  // bit fields are only for 16 and 32 bits
        } else {
            EXPECT_NE(icon, 0u);
        }
        if (icon != 0) DestroyIcon(icon);
        // The 32 x 32 icon in both views, its handle, and a source row or two: under 64 KiB. A
        // PNG image adds its inflater's state (85 KiB, most of it room for the last 64 KiB
        // inflated) and its buffer of inflated rows (64 KiB), and a large one is kept decoded
        // (its stream and its 32 x 32 picture) for the next icon that shares it.
        const bool png = name.find("png") != std::string::npos;
        EXPECT_LE(peak, png ? 224u * 1024 + image.size() : 64u * 1024);
        if (png) {
            // The next call on the same image takes the kept decode: nothing more is held.
            const size_t kept = g_live;
            g_peak = g_live;
            const HICON again = icons::ExtractIconFromBytes({dll.data(), dll.size()}, 1);
            EXPECT_NE(again, 0u);
            if (again != 0) DestroyIcon(again);
            EXPECT_LE(g_peak - kept, 64u * 1024);
            EXPECT_LE(g_live, kept);
        }
    }
}

TEST_F(LargeImages, ScaledWhileDecodedEqualsDecodedWholeThenScaled) {
    // Every depth and layout at sizes that shrink, enlarge, or do one along each axis.
    const std::pair<uint32_t, uint32_t> sizes[] = {{1024, 1024}, {100, 37}, {20, 300}, {7, 5}, {33, 31}};
    for (const auto& [width, height] : sizes) {
        std::vector<crafted::Named> images;
        for (uint16_t bits : {1, 4, 8, 16, 24, 32}) {
            images.push_back({std::to_string(bits) + " bits", crafted::NoiseBitmap(width, height, bits, false)});
        }
        images.push_back({"16 bits, bit fields", crafted::NoiseBitmap(width, height, 16, true)});
        images.push_back({"32 bits, bit fields", crafted::NoiseBitmap(width, height, 32, true)});
        images.push_back({"32 bits, no mask", crafted::NoiseBitmap(width, height, 32, false, false)});
        images.push_back({"PNG", crafted::PngStream({.width = width, .height = height})});
        images.push_back({"PNG, RGB", crafted::PngStream({.width = width, .height = height, .alpha = false})});
        for (uint8_t filter = 1; filter <= 4; ++filter) {
            images.push_back({"PNG, filter " + std::to_string(filter),
                              crafted::PngStream({.width = width, .height = height, .filter = filter})});
        }
        for (const auto& [what, image] : images) {
            SCOPED_TRACE(testing::Message() << what << ", " << width << " x " << height);
            icons::DecodedImage whole, scaled;
            ASSERT_TRUE(icons::DecodeImage({image.data(), image.size()}, &whole));
            ASSERT_TRUE(icons::DecodeImage({image.data(), image.size()}, &scaled, {.width = 32, .height = 32}));
            ASSERT_EQ(whole.image.width, static_cast<int32_t>(width));
            const IconImage expected = ScaledPlainly(whole.image, 32, 32);
            EXPECT_EQ(scaled.image.colour, expected.colour);
            EXPECT_EQ(scaled.image.andMask, expected.andMask);
            EXPECT_EQ(scaled.image.alphaChannel, whole.image.alphaChannel);
            EXPECT_EQ(scaled.image.pixels.size(), 32u * 32u);
        }
    }
}

}  // namespace
