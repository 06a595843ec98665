// libFuzzer target over the PNG chunk reader: the stream from the input's first PNG signature on
// (or the whole input), as an image whose header gives the size that its first chunk's first two
// words give. Read without libpng, where that way answers, it must answer as libpng's walk
// does: the same IDAT offset, the same format, the same budget spent; and leave the budget
// untouched where it does not answer.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "platform/imaging/png/png_chunks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static constexpr uint8_t kSignature[4] = {0x89, 'P', 'N', 'G'};
    for (size_t at = 0; at + sizeof kSignature <= size; ++at) {
        if (std::memcmp(data + at, kSignature, sizeof kSignature) == 0) {
            data += at;
            size -= at;
            break;
        }
    }
    const imaging::Bytes image{data, size};
    const uint32_t width = image.Has(16, 4) ? image.U32BigEndian(16) : 0;
    const uint32_t height = image.Has(20, 4) ? image.U32BigEndian(20) : 0;
    imaging::Budget withLibpng, without;
    imaging::png::Format expected, got;
    const uint64_t idat = imaging::png::ReadFormatWithLibpng(image, width, height, &withLibpng, &expected);
    const std::optional<uint64_t> answer = imaging::png::ReadFormatWithoutLibpng(image, width, height, &without, &got);
    if (!answer) {
        if (without.work().bytesInflated != 0 || without.spent()) abort();
        return 0;
    }
    if (*answer != idat || without.work().bytesInflated != withLibpng.work().bytesInflated ||
        without.spent() != withLibpng.spent()) {
        abort();
    }
    if (idat != 0 && !(got == expected)) abort();
    return 0;
}
