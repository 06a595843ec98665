// libFuzzer target over the PNG chunk reader: the stream from the input's first PNG signature on
// (or the whole input), as an image whose header gives the size that its first chunk's first two
// words give. The reader must answer as libpng's walk does: the same IDAT offset, the same
// format, the same budget spent.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "platform/imaging/png/png_chunks.h"
#include "platform/imaging/tests/libpng_format.h"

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
    imaging::Budget withLibpng, ours;
    imaging::png::Format expected, got;
    const uint64_t idat = libpng_format::ReadFormatWithLibpng(image, width, height, &withLibpng, &expected);
    const uint64_t answer = imaging::png::ReadFormat(image, width, height, &ours, &got);
    if (answer != idat || ours.work().bytesInflated != withLibpng.work().bytesInflated ||
        ours.spent() != withLibpng.spent()) {
        abort();
    }
    if (idat != 0 && !(got == expected)) abort();
    return 0;
}
