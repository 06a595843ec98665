// Every unfilter kernel of every instruction set that this build holds and this processor runs,
// against the scalar reference: each filter on random rows of every pixel width and of odd
// lengths, and the Paeth kernels that undo several rows together. Under qemu (see
// simd_paths_test.sh) the same program runs on processors without AVX2 and with SSE2 only.
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <vector>

#include "platform/imaging/png/png_unfilter.h"
#include "platform/imaging/simd.h"

namespace {

using namespace imaging;
using namespace imaging::png;

using Row = std::vector<uint8_t>;

// A row of random bytes with the slack after it that the kernels may use.
Row RandomRow(std::mt19937& random, size_t length) {
    Row row(length + kRowSlack);
    for (uint8_t& b : row) b = static_cast<uint8_t>(random());
    return row;
}

// The sets to check: all that run here, the scalar one first.
std::vector<const UnfilterKernels*> RunnableSets() {
    std::vector<const UnfilterKernels*> sets;
    for (InstructionSet set : {InstructionSet::Scalar, InstructionSet::Sse2, InstructionSet::Avx2}) {
        if (const UnfilterKernels* k = UnfilterKernelsFor(set)) sets.push_back(k);
    }
    return sets;
}

TEST(PngUnfilter, TheChosenSetIsTheBestThatRuns) {
    const InstructionSet chosen = ChosenInstructionSet();
    std::printf("kernels: %s\n", NameOf(chosen));
    EXPECT_EQ(&ChosenUnfilterKernels(), UnfilterKernelsFor(chosen));
    EXPECT_EQ(ChosenUnfilterKernels().set, chosen);
#if MORVANE_SIMD
    EXPECT_NE(chosen, InstructionSet::Scalar);  // every x86-64 processor has SSE2
    EXPECT_EQ(chosen == InstructionSet::Avx2, __builtin_cpu_supports("avx2") != 0);
#else
    EXPECT_EQ(chosen, InstructionSet::Scalar);
    EXPECT_EQ(UnfilterKernelsFor(InstructionSet::Sse2), nullptr);
    EXPECT_EQ(UnfilterKernelsFor(InstructionSet::Avx2), nullptr);
#endif
}

TEST(PngUnfilter, EveryKernelGivesTheReferenceBytesOnEveryRow) {
    std::mt19937 random(7);
    const size_t pixels[] = {1, 2, 3, 4, 5, 7, 8, 15, 16, 17, 31, 33, 64, 127, 301};
    for (const UnfilterKernels* kernels : RunnableSets()) {
        for (uint8_t filter = 0; filter <= 4; ++filter) {
            for (size_t bpp = 1; bpp <= 8; ++bpp) {
                for (size_t count : pixels) {
                    SCOPED_TRACE(testing::Message() << NameOf(kernels->set) << ", filter " << int{filter} << ", " << bpp
                                                    << " bytes a pixel, " << count << " pixels");
                    const size_t length = count * bpp;
                    const Row in = RandomRow(random, length), prior = RandomRow(random, length);
                    Row expected(length), out(length + kRowSlack, 0xEE);
                    ASSERT_TRUE(UnfilterRowReference(filter, in.data(), prior.data(), expected.data(), length, bpp));
                    ASSERT_TRUE(kernels->row(filter, in.data(), prior.data(), out.data(), length, bpp));
                    out.resize(length);
                    ASSERT_EQ(out, expected);
                }
            }
        }
        // Extreme samples, where the Paeth distances and the mean's rounding are widest.
        for (uint8_t filter : {uint8_t{3}, uint8_t{4}}) {
            for (size_t bpp : {3, 4, 6, 8}) {
                const size_t length = 64 * bpp;
                Row in(length + kRowSlack), prior(length + kRowSlack);
                for (size_t i = 0; i < length; ++i) {
                    in[i] = (i / bpp) % 3 == 0 ? 0xFF : 0x00;
                    prior[i] = (i / bpp) % 2 == 0 ? 0xFF : 0x01;
                }
                Row expected(length), out(length + kRowSlack);
                UnfilterRowReference(filter, in.data(), prior.data(), expected.data(), length, bpp);
                kernels->row(filter, in.data(), prior.data(), out.data(), length, bpp);
                out.resize(length);
                EXPECT_EQ(out, expected) << NameOf(kernels->set) << ", filter " << int{filter} << ", bpp " << bpp;
            }
        }
        Row any(8 + kRowSlack), out(8 + kRowSlack);
        EXPECT_FALSE(kernels->row(5, any.data(), any.data(), out.data(), 8, 1)) << NameOf(kernels->set);
    }
}

TEST(PngUnfilter, PaethRowsUndoneTogetherEqualRowByRow) {
    std::mt19937 random(11);
    int checked = 0;
    for (const UnfilterKernels* kernels : RunnableSets()) {
        const int together = kernels->paethRowsTogether;
        if (together == 0) continue;
        ASSERT_LE(together, 4);
        for (size_t bpp : {3, 4}) {
            for (uint32_t columns : {1u, 2u, 3u, 4u, 5u, 9u, 64u, 333u}) {
                SCOPED_TRACE(testing::Message() << NameOf(kernels->set) << ", " << bpp << " bytes a pixel, " << columns
                                                << " pixels");
                const size_t length = columns * bpp;
                std::vector<Row> in;
                for (int k = 0; k < together; ++k) in.push_back(RandomRow(random, length));
                const Row prior = RandomRow(random, length);
                // Row by row with the reference.
                std::vector<Row> expected(static_cast<size_t>(together), Row(length));
                const uint8_t* above = prior.data();
                for (size_t k = 0; k < in.size(); ++k) {
                    UnfilterRowReference(kPaeth, in[k].data(), above, expected[k].data(), length, bpp);
                    above = expected[k].data();
                }
                // Together, the last row written over the prior row, as the row reader does.
                std::vector<Row> out(static_cast<size_t>(together), Row(length + kRowSlack, 0xEE));
                Row priorAndLast = prior;
                const uint8_t* ins[4];
                uint8_t* outs[4];
                for (int k = 0; k < together; ++k) {
                    ins[k] = in[static_cast<size_t>(k)].data();
                    outs[k] = out[static_cast<size_t>(k)].data();
                }
                outs[together - 1] = priorAndLast.data();
                kernels->paethRows(ins, priorAndLast.data(), outs, columns, bpp);
                for (Row& row : out) row.resize(length);
                priorAndLast.resize(length);
                for (int k = 0; k + 1 < together; ++k) ASSERT_EQ(out[static_cast<size_t>(k)], expected[static_cast<size_t>(k)]) << "row " << k;
                ASSERT_EQ(priorAndLast, expected.back());
                ++checked;
            }
        }
    }
#if MORVANE_SIMD
    EXPECT_GT(checked, 0);
#endif
}

}  // namespace
