#pragma once
// CRC-32 (IEEE 802.3, the one of zlib's crc32 and of ZIP): how the files this program leaves on a
// card for its own later use (the save's journal, a tag cut's rescue copy) check themselves.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace cuiyu {

// Continues `crc` (0 to start) over the bytes; crc32("123456789") is 0xCBF43926.
std::uint32_t crc32(std::uint32_t crc, const void* bytes, std::size_t count);

inline std::uint32_t crc32(std::string_view bytes) {
    return crc32(0, bytes.data(), bytes.size());
}

}  // namespace cuiyu
