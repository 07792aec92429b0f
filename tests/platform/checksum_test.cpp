#include "platform/Checksum.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace cuiyu {
namespace {

// The CRC one bit at a time, as the polynomial defines it: no tables to share a mistake with.
std::uint32_t bitByBit(const unsigned char* in, std::size_t count) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < count; ++i) {
        crc ^= in[i];
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc & 1u) != 0 ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
        }
    }
    return ~crc;
}

std::vector<unsigned char> pattern(std::size_t count) {
    std::vector<unsigned char> bytes(count);
    for (std::size_t i = 0; i < count; ++i) {
        bytes[i] = static_cast<unsigned char>(i * 7 + 3);
    }
    return bytes;
}

TEST(Crc32, KnownValues) {
    const struct {
        std::string bytes;
        std::uint32_t crc;
    } cases[] = {
        {"", 0x00000000u},
        {"a", 0xE8B7BE43u},
        {"123456789", 0xCBF43926u},
        {"The quick brown fox jumps over the lazy dog", 0x414FA339u},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(crc32(c.bytes), c.crc) << c.bytes;
    }
    const auto long_ = pattern(100000);  // zlib.crc32 of the same bytes
    EXPECT_EQ(crc32(0, long_.data(), long_.size()), 0xF730CAA8u);
}

// Every length around the eight-, sixteen- and sixty-four-byte steps, at every alignment,
// against the bitwise CRC.
TEST(Crc32, EveryLengthAndAlignment) {
    const auto bytes = pattern(300 + 16);
    for (std::size_t offset = 0; offset < 16; ++offset) {
        for (std::size_t count = 0; count <= 300; ++count) {
            EXPECT_EQ(crc32(0, bytes.data() + offset, count),
                      bitByBit(bytes.data() + offset, count))
                << "offset " << offset << ", count " << count;
        }
    }
}

// A checksum continued over pieces is that of the whole, wherever the pieces meet.
TEST(Crc32, ContinuesAcrossPieces) {
    const auto bytes = pattern(1000);
    const std::uint32_t whole = bitByBit(bytes.data(), bytes.size());
    for (const std::size_t split : {0u, 1u, 7u, 8u, 9u, 500u, 999u, 1000u}) {
        const std::uint32_t first = crc32(0, bytes.data(), split);
        EXPECT_EQ(crc32(first, bytes.data() + split, bytes.size() - split), whole) << split;
    }
}

}  // namespace
}  // namespace cuiyu
