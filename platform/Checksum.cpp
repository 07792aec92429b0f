#include "platform/Checksum.h"

#include <array>

namespace cuiyu {

namespace {

// Slicing by eight: table k holds the CRC of a byte followed by k zero bytes, so eight bytes are
// folded in with eight look-ups at once rather than one after another (the save checksums up to
// 128 KiB of every track).
using Tables = std::array<std::array<std::uint32_t, 256>, 8>;

constexpr Tables makeTables() {
    Tables tables{};
    for (std::uint32_t i = 0; i < 256; ++i) {
        std::uint32_t c = i;
        for (int bit = 0; bit < 8; ++bit) {
            c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
        }
        tables[0][i] = c;
    }
    for (std::uint32_t i = 0; i < 256; ++i) {
        for (std::size_t k = 1; k < tables.size(); ++k) {
            const std::uint32_t previous = tables[k - 1][i];
            tables[k][i] = tables[0][previous & 0xFFu] ^ (previous >> 8);
        }
    }
    return tables;
}

constexpr Tables kTables = makeTables();

// Little-endian whatever the machine: the bytes in the order the CRC takes them.
std::uint32_t word(const unsigned char* in) {
    return static_cast<std::uint32_t>(in[0]) | static_cast<std::uint32_t>(in[1]) << 8 |
           static_cast<std::uint32_t>(in[2]) << 16 | static_cast<std::uint32_t>(in[3]) << 24;
}

}  // namespace

std::uint32_t crc32(std::uint32_t crc, const void* bytes, std::size_t count) {
    const auto* in = static_cast<const unsigned char*>(bytes);
    const auto& t = kTables;
    crc = ~crc;
    for (; count >= 8; count -= 8, in += 8) {
        const std::uint32_t low = word(in) ^ crc;
        const std::uint32_t high = word(in + 4);
        crc = t[7][low & 0xFFu] ^ t[6][(low >> 8) & 0xFFu] ^ t[5][(low >> 16) & 0xFFu] ^
              t[4][low >> 24] ^ t[3][high & 0xFFu] ^ t[2][(high >> 8) & 0xFFu] ^
              t[1][(high >> 16) & 0xFFu] ^ t[0][high >> 24];
    }
    for (; count > 0; --count, ++in) {
        crc = t[0][(crc ^ *in) & 0xFFu] ^ (crc >> 8);
    }
    return ~crc;
}

}  // namespace cuiyu
