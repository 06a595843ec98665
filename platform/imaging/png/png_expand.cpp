// Expansion of every colour type and depth to 0xAARRGGBB words, a switch per row and a loop per
// pixel; 8-bit RGB and grey without a transparent colour take loops of their own, and 8-bit RGBA
// (the commonest icon) and the mask the kernels of simd.cpp's choice.
#include "platform/imaging/png/png_expand.h"

namespace imaging::png {

namespace {
// The alpha byte stays 0 for the caller to OR in. Each argument must be at most 255, or it would
// spill into the next channel.
constexpr uint32_t Rgb(uint32_t r, uint32_t g, uint32_t b) { return r << 16 | g << 8 | b; }
constexpr uint32_t kOpaque = 0xFF000000u;

// Reporting 0 pixels done leaves the whole row to the callers' scalar loops, so no caller has to
// test for a missing kernel.
size_t NoWords(const uint8_t*, size_t, uint32_t*) { return 0; }
size_t NoMask(const uint32_t*, size_t, uint8_t*) { return 0; }

// Looked up once, on first use. The dereference relies on the chosen set being one that Runs
// accepts, since ExpandKernelsFor gives nullptr for others.
const ExpandKernels& Chosen() {
    static const ExpandKernels& chosen = *ExpandKernelsFor(ChosenInstructionSet());
    return chosen;
}
}  // namespace

const ExpandKernels& ScalarExpandKernels() {
    static const ExpandKernels kernels{InstructionSet::Scalar, NoWords, NoMask};
    return kernels;
}

const ExpandKernels* ExpandKernelsFor(InstructionSet set) {
    if (!Runs(set)) return nullptr;
    switch (set) {
#if MORVANE_SIMD
    case InstructionSet::Sse2: return &Sse2ExpandKernels();
    case InstructionSet::Avx2: return &Avx2ExpandKernels();
#endif
    default: return &ScalarExpandKernels();
    }
}

void MaskOfRow(const uint32_t* colour, uint32_t count, uint8_t* mask) {
    // The loop resumes where the kernel stopped: of 70 pixels the AVX2 kernel does 64, leaving 6.
    // Alpha is the top byte, so a word is below kOpaque exactly when its alpha is below 255.
    for (size_t x = Chosen().maskOfWords(colour, count, mask); x < count; ++x) mask[x] = colour[x] < kOpaque ? 1 : 0;
}

void ExpandRow(const Format& f, const uint8_t* in, uint32_t columns, uint32_t* out) {
    const int depth = f.bitDepth;
    switch (f.colourType) {
    case kRgbAlpha:
        if (depth == 8) {
            const size_t done = Chosen().rgbaToWords(in, columns, out);
            in += done * 4;
            for (uint32_t x = static_cast<uint32_t>(done); x < columns; ++x, in += 4) {
                out[x] = uint32_t{in[3]} << 24 | Rgb(in[0], in[1], in[2]);
            }
        } else {
            // Samples of 16 bits are stored high byte first, so the even offsets are the bytes
            // kept.
            for (uint32_t x = 0; x < columns; ++x, in += 8) out[x] = uint32_t{in[6]} << 24 | Rgb(in[0], in[2], in[4]);
        }
        return;
    case kRgb:
        if (depth == 8) {
            if (!f.key) {
                for (uint32_t x = 0; x < columns; ++x, in += 3) out[x] = kOpaque | Rgb(in[0], in[1], in[2]);
                return;
            }
            for (uint32_t x = 0; x < columns; ++x, in += 3) {
                const bool clear = in[0] == f.keyRed && in[1] == f.keyGreen && in[2] == f.keyBlue;
                out[x] = (clear ? 0u : kOpaque) | Rgb(in[0], in[1], in[2]);
            }
            return;
        }
        for (uint32_t x = 0; x < columns; ++x, in += 6) {
            const auto sample = [&](int i) { return static_cast<uint16_t>(in[i] << 8 | in[i + 1]); };
            // The key is matched on all 16 bits, before the low bytes are dropped: 0x1234 and
            // 0x1235 both become 0x12, but only the one equal to the key turns clear.
            const bool clear = f.key && sample(0) == f.keyRed && sample(2) == f.keyGreen && sample(4) == f.keyBlue;
            out[x] = (clear ? 0u : kOpaque) | Rgb(in[0], in[2], in[4]);
        }
        return;
    case kGreyAlpha: {
        const int step = depth == 8 ? 2 : 4;
        // Half a step is the alpha's first byte: offset 1 at depth 8, offset 2 at depth 16.
        for (uint32_t x = 0; x < columns; ++x, in += step) out[x] = uint32_t{in[step / 2]} << 24 | Rgb(in[0], in[0], in[0]);
        return;
    }
    case kGrey:
        if (depth == 16) {
            for (uint32_t x = 0; x < columns; ++x, in += 2) {
                const bool clear = f.key && static_cast<uint16_t>(in[0] << 8 | in[1]) == f.keyGrey;
                out[x] = (clear ? 0u : kOpaque) | Rgb(in[0], in[0], in[0]);
            }
            return;
        }
        if (depth == 8 && !f.key) {
            for (uint32_t x = 0; x < columns; ++x) out[x] = kOpaque | Rgb(in[x], in[x], in[x]);
            return;
        }
        [[fallthrough]];
    default: {  // grey or palette samples of 1 to 8 bits, packed from the high bit down
        // The division is exact at each depth: scale is 255, 85, 17 or 1 for 1, 2, 4 or 8 bits, so
        // the largest sample becomes 255.
        const uint32_t most = (1u << depth) - 1, scale = 255 / most;
        const bool palette = f.colourType == kPalette;
        for (uint32_t x = 0; x < columns; ++x) {
            const size_t bit = size_t{x} * static_cast<size_t>(depth);
            // At depth 2, pixel 5 starts at bit 10: byte 1, shifted right by 8 - 2 - 2 = 4. These
            // depths divide 8, so no sample straddles two bytes.
            const uint32_t v = (in[bit / 8] >> (8 - depth - static_cast<int>(bit % 8))) & most;
            if (palette) {
                // The entry already carries its alpha from the transparency chunk.
                out[x] = f.palette[v];
            } else {
                const uint32_t g = v * scale;
                // The key is compared with the unscaled sample, as keyGrey was cut to the same
                // depth.
                out[x] = (f.key && v == f.keyGrey ? 0u : kOpaque) | Rgb(g, g, g);
            }
        }
        return;
    }
    }
}

}  // namespace imaging::png
