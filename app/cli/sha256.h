// The SHA-256 digests of the listing, so that the icons of two files can be compared without
// extracting them. The digest is Debian's nettle's; only its writing in hexadecimal is ours.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace cli {

// A digest, or none: kept as plain bytes so that the listing's facts stay cheap to copy.
struct Sha256 {
    bool present = false;
    std::array<uint8_t, 32> digest{};
};

// The SHA-256 of `size` bytes at `data`.
Sha256 Sha256Of(const uint8_t* data, size_t size);

// `sha256` as 64 lower-case hexadecimal digits, as sha256sum writes it.
std::string HexOf(const Sha256& sha256);

}  // namespace cli
