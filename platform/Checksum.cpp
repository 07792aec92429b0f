/*
 * Computes a CRC a byte at a time with a table built at compile time.
 */
#include "platform/Checksum.h"

#include <array>

namespace cuiyu {

namespace {

constexpr std::array<std::uint32_t, 256> makeTable() {
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t i = 0; i < table.size(); ++i) {
        std::uint32_t c = i;
        for (int bit = 0; bit < 8; ++bit) {
            // The mask is all ones when the low bit is set, else zero, which saves a branch.
            c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
        }
        table[i] = c;
    }
    return table;
}

constexpr std::array<std::uint32_t, 256> kTable = makeTable();

}  // namespace

std::uint32_t crc32(std::uint32_t crc, const void* bytes, std::size_t count) {
    const auto* in = static_cast<const unsigned char*>(bytes);
    // This undoes the final inversion of an earlier call, so data may be summed in pieces.
    crc = ~crc;
    for (std::size_t i = 0; i < count; ++i) {
        crc = kTable[(crc ^ in[i]) & 0xFFu] ^ (crc >> 8);
    }
    return ~crc;
}

}  // namespace cuiyu
