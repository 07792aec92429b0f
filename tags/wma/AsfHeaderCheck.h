#pragma once
// The check an ASF header object passes before TagLib parses it. TagLib walks the object and
// attribute counts of a header whatever the sizes say, making up empty attributes past the end
// (tens of thousands from a few damaged bytes); a header whose objects and attribute records do
// not fit inside each other is refused here instead.
//
// The header object starts the file: a 16-byte GUID, its 64-bit size (counting these 30
// bytes), a 32-bit object count and two reserved bytes, then the objects, each a GUID, a 64-bit
// size (counting its own 24 bytes) and a body. Checked inside: the content description's five
// text lengths, the extended content description's records, and the header extension with its
// metadata and metadata library records.

#include <cstddef>
#include <cstdint>

namespace cuiyu::wma {

// The GUID, size, count and reserved bytes in front of the header's objects.
inline constexpr std::size_t kAsfHeaderStart = 30;

// The size the header object at the start of `bytes` claims; 0 when fewer than kAsfHeaderStart
// bytes are given, they do not begin with the header GUID, or the size is below
// kAsfHeaderStart.
std::uint64_t AsfHeaderSize(const std::uint8_t* bytes, std::size_t size);

// `bytes` holding exactly one whole header object (of the size it claims): true when its
// objects, and the records inside those the tags live in, fit inside each other.
bool AsfHeaderFits(const std::uint8_t* bytes, std::size_t size);

}  // namespace cuiyu::wma
