/*
 * Decides whether the sizes and counts inside an ASF header agree with the bytes given, without
 * changing or copying them. AsfHeaderSize needs only the first 30 bytes, so a caller can learn how
 * much to read before passing the whole header to AsfHeaderFits. That walks the top-level objects
 * with objectsFit, which hands each body to a check chosen by GUID; a header extension runs the
 * same walk over its nested objects. Objects with other GUIDs need only fit by size.
 */
#include "tags/wma/AsfHeaderCheck.h"

#include <algorithm>
#include <array>

namespace cuiyu::wma {

namespace {

// At most 8 bytes fit the result. Each is widened before the shift, which could overflow an int.
// 02 01 gives 258.
std::uint64_t readLittleEndian(const std::uint8_t* bytes, std::size_t count) {
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < count; ++i) {
        value |= static_cast<std::uint64_t>(bytes[i]) << (8 * i);
    }
    return value;
}

using Guid = std::array<std::uint8_t, 16>;
constexpr Guid kHeader = {0x30, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11,
                          0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C};
constexpr Guid kContentDescription = {0x33, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11,
                                      0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C};
constexpr Guid kExtendedContentDescription = {0x40, 0xA4, 0xD0, 0xD2, 0x07, 0xE3, 0xD2, 0x11,
                                              0x97, 0xF0, 0x00, 0xA0, 0xC9, 0x5E, 0xA8, 0x50};
constexpr Guid kHeaderExtension = {0xB5, 0x03, 0xBF, 0x5F, 0x2E, 0xA9, 0xCF, 0x11,
                                   0x8E, 0xE3, 0x00, 0xC0, 0x0C, 0x20, 0x53, 0x65};
constexpr Guid kMetadata = {0xEA, 0xCB, 0xF8, 0xC5, 0xAF, 0x5B, 0x77, 0x48,
                            0x84, 0x67, 0xAA, 0x8C, 0x44, 0xFA, 0x4C, 0xCA};
constexpr Guid kMetadataLibrary = {0x94, 0x1C, 0x23, 0x44, 0x98, 0x94, 0xD1, 0x49,
                                   0xA1, 0x41, 0x1D, 0x13, 0x4E, 0x45, 0x70, 0x54};
constexpr std::uint64_t kObjectHead = 24;  // GUID and 64-bit size

// Bytes owned by the caller. Past the end number() gives 0 and is() gives false, so missing fields
// read as zero; part() checks nothing, so its range has to be settled beforehand.
struct View {
    const std::uint8_t* data;
    std::uint64_t size;

    std::uint64_t number(std::uint64_t at, std::size_t count) const {
        return at + count <= size ? readLittleEndian(data + at, count) : 0;
    }
    bool is(std::uint64_t at, const Guid& guid) const {
        return at + 16 <= size && std::equal(guid.begin(), guid.end(), data + at);
    }
    View part(std::uint64_t at, std::uint64_t count) const { return {data + at, count}; }
};

// Attribute records of an extended content description, or (wide) of a metadata object.
bool recordsFit(View body, bool wide) {
    if (body.size < 2) {
        return false;
    }
    const std::uint64_t count = body.number(0, 2);
    std::uint64_t at = 2;
    for (std::uint64_t i = 0; i < count; ++i) {
        if (wide) {
            if (at + 12 > body.size) {
                return false;
            }
            // Twelve fixed bytes, then name and value: a 10-byte name and a 4-byte value make a
            // record of 26 bytes.
            at += 12 + body.number(at + 4, 2) + body.number(at + 8, 4);
        } else {
            if (at + 2 > body.size) {
                return false;
            }
            // The value's length stands behind the name, so it is found only once the name is
            // skipped. A 10-byte name and a 4-byte value take 2 + 10 + 4 + 4 = 20 bytes.
            at += 2 + body.number(at, 2);
            if (at + 4 > body.size) {
                return false;
            }
            at += 4 + body.number(at + 2, 2);
        }
        if (at > body.size) {
            return false;
        }
    }
    return true;
}

// `count` objects one after another inside `area`; `check` looks at each one's body.
template <typename Check>
bool objectsFit(View area, std::uint64_t count, Check check) {
    std::uint64_t at = 0;
    for (std::uint64_t i = 0; i < count; ++i) {
        if (at + kObjectHead > area.size) {
            return false;
        }
        const std::uint64_t size = area.number(at + 16, 8);
        // Compared with what is left, because at + size could wrap for a huge 64-bit size. The
        // lower bound keeps the body's size from going below zero.
        if (size < kObjectHead || size > area.size - at) {
            return false;
        }
        if (!check(area, at, area.part(at + kObjectHead, size - kObjectHead))) {
            return false;
        }
        at += size;
    }
    return true;
}

bool headerExtensionFits(View body) {
    if (body.size < 22) {
        return false;
    }
    const std::uint64_t dataSize = body.number(18, 4);
    if (dataSize > body.size - 22) {
        return false;
    }
    // The nested objects carry no count: they fill the data.
    const View data = body.part(22, dataSize);
    // This first walk only finds the count objectsFit needs. A size below 24 must end it, since 0
    // would never move on. Empty data counts 0 objects and passes.
    std::uint64_t count = 0;
    for (std::uint64_t at = 0; at < data.size; ++count) {
        if (at + kObjectHead > data.size) {
            return false;
        }
        const std::uint64_t size = data.number(at + 16, 8);
        if (size < kObjectHead || size > data.size - at) {
            return false;
        }
        at += size;
    }
    return objectsFit(data, count, [](View area, std::uint64_t at, View nested) {
        if (area.is(at, kMetadata) || area.is(at, kMetadataLibrary)) {
            return recordsFit(nested, true);
        }
        return true;
    });
}

}  // namespace

std::uint64_t AsfHeaderSize(const std::uint8_t* bytes, std::size_t size) {
    const View start{bytes, size};
    if (start.size < kAsfHeaderStart || !start.is(0, kHeader)) {
        return 0;
    }
    const std::uint64_t headerSize = start.number(16, 8);
    return headerSize >= kAsfHeaderStart ? headerSize : 0;
}

bool AsfHeaderFits(const std::uint8_t* bytes, std::size_t size) {
    if (AsfHeaderSize(bytes, size) != size) {
        return false;
    }
    const View header{bytes, size};
    const View objects = header.part(kAsfHeaderStart, size - kAsfHeaderStart);
    return objectsFit(objects, header.number(24, 4), [](View area, std::uint64_t at, View body) {
        if (area.is(at, kContentDescription)) {
            std::uint64_t texts = 0;
            for (std::uint64_t i = 0; i < 5; ++i) {
                // Lengths missing from a short body add 0; the size is tested afterwards. Lengths
                // 10, 0, 4, 0, 2 need at least 26 bytes.
                texts += body.number(2 * i, 2);
            }
            return body.size >= 10 && texts <= body.size - 10;
        }
        if (area.is(at, kExtendedContentDescription)) {
            return recordsFit(body, false);
        }
        if (area.is(at, kHeaderExtension)) {
            return headerExtensionFits(body);
        }
        return true;
    });
}

}  // namespace cuiyu::wma
