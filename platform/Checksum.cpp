#include "platform/Checksum.h"

#include <array>

#if (defined(__x86_64__) || defined(__i386__)) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define CUIYU_CRC32_CLMUL 1
#endif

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

#ifdef CUIYU_CRC32_CLMUL
#define CUIYU_CLMUL __attribute__((target("pclmul,sse4.1")))

CUIYU_CLMUL __m128i load16(const unsigned char* at) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
}

// x times the two halves of k, and the next 16 bytes added: x moved on by k's distance.
CUIYU_CLMUL __m128i fold16(__m128i x, __m128i k, __m128i next) {
    return _mm_xor_si128(
        _mm_xor_si128(_mm_clmulepi64_si128(x, k, 0x00), _mm_clmulepi64_si128(x, k, 0x11)), next);
}

// Carry-less multiplication folds 64 bytes a step (Intel's "Fast CRC Computation for Generic
// Polynomials Using PCLMULQDQ", the reflected constants of CRC-32): several times the tables'
// pace, which a save's fingerprints over 128 KiB of each track call for. `state` is the CRC
// register (inverted, as the tables' loop holds it); count is at least 64 and a multiple of 16.
CUIYU_CLMUL std::uint32_t foldCarryless(std::uint32_t state, const unsigned char* in,
                                        std::size_t count) {
    // High and low halves: powers of x modulo the polynomial, bit-reflected, and Barrett's mu
    // and the polynomial itself.
    const __m128i k1k2 = _mm_set_epi64x(0x1c6e41596, 0x154442bd4);  // x^(4*128-32), x^(4*128+32)
    const __m128i k3k4 = _mm_set_epi64x(0x0ccaa009e, 0x1751997d0);  // x^(128-32), x^(128+32)
    const __m128i k5 = _mm_set_epi64x(0, 0x163cd6124);              // x^64
    const __m128i poly = _mm_set_epi64x(0x1f7011641, 0x1db710641);  // mu, P
    const __m128i low32 = _mm_set_epi32(0, 0, 0, -1);
    __m128i x1 = _mm_xor_si128(load16(in), _mm_cvtsi32_si128(static_cast<int>(state)));
    __m128i x2 = load16(in + 16);
    __m128i x3 = load16(in + 32);
    __m128i x4 = load16(in + 48);
    for (in += 64, count -= 64; count >= 64; in += 64, count -= 64) {
        x1 = fold16(x1, k1k2, load16(in));
        x2 = fold16(x2, k1k2, load16(in + 16));
        x3 = fold16(x3, k1k2, load16(in + 32));
        x4 = fold16(x4, k1k2, load16(in + 48));
    }
    x1 = fold16(fold16(fold16(x1, k3k4, x2), k3k4, x3), k3k4, x4);
    for (; count >= 16; in += 16, count -= 16) {
        x1 = fold16(x1, k3k4, load16(in));
    }
    // 128 bits to 64, 64 to 32, then the Barrett reduction to the remainder.
    x1 = _mm_xor_si128(_mm_clmulepi64_si128(x1, k3k4, 0x10), _mm_srli_si128(x1, 8));
    x1 = _mm_xor_si128(_mm_clmulepi64_si128(_mm_and_si128(x1, low32), k5, 0x00),
                       _mm_srli_si128(x1, 4));
    __m128i t = _mm_clmulepi64_si128(_mm_and_si128(x1, low32), poly, 0x10);
    t = _mm_clmulepi64_si128(_mm_and_si128(t, low32), poly, 0x00);
    return static_cast<std::uint32_t>(_mm_extract_epi32(_mm_xor_si128(x1, t), 1));
}

bool canFoldCarryless() {
    return __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
}
#endif

}  // namespace

std::uint32_t crc32(std::uint32_t crc, const void* bytes, std::size_t count) {
    const auto* in = static_cast<const unsigned char*>(bytes);
    const auto& t = kTables;
    crc = ~crc;
#ifdef CUIYU_CRC32_CLMUL
    if (count >= 64 && canFoldCarryless()) {
        const std::size_t folded = count & ~std::size_t{15};
        crc = foldCarryless(crc, in, folded);
        in += folded;
        count -= folded;
    }
#endif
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
