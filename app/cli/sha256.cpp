/*
 * Computes a digest in one pass through nettle and spells it in hexadecimal.
 */
#include "app/cli/sha256.h"

#include <nettle/sha2.h>

namespace cli {

// nettle fills this many bytes of the array, so a differing size must stop the build.
static_assert(SHA256_DIGEST_SIZE == sizeof(Sha256::digest));

Sha256 Sha256Of(const uint8_t* data, size_t size) {
    sha256_ctx context;
    sha256_init(&context);
    sha256_update(&context, size, data);
    Sha256 sha256;
    sha256_digest(&context, SHA256_DIGEST_SIZE, sha256.digest.data());
    sha256.present = true;
    return sha256;
}

std::string HexOf(const Sha256& sha256) {
    static const char kDigits[] = "0123456789abcdef";
    std::string hex(2 * sha256.digest.size(), '0');
    for (size_t i = 0; i < sha256.digest.size(); ++i) {
        // The high four bits come first: 0xAF gives 'a', then 'f'.
        hex[2 * i] = kDigits[sha256.digest[i] >> 4];
        hex[2 * i + 1] = kDigits[sha256.digest[i] & 15];
    }
    return hex;
}

}  // namespace cli
