#pragma once
// What the journal knows of a track's bytes: its size and a checksum of its head and of its tail.
// A recovery tells by it a track that waits under its scratch name from another file put in its
// place (two scratch files swapped, a file copied over one), without reading the whole track.

#include <cstdint>
#include <optional>
#include <string>

#include "platform/FileSystem.h"

namespace cuiyu {

// The bytes each checksum covers at most, from the start and up to the end.
inline constexpr std::int64_t kFingerprintSpan = 64 * 1024;

struct TrackFingerprint {
    std::int64_t size = 0;
    std::uint32_t head = 0;  // CRC-32 of the first bytes
    std::uint32_t tail = 0;  // CRC-32 of the last bytes

    friend bool operator==(const TrackFingerprint&, const TrackFingerprint&) = default;
};

// nullopt when the file cannot be read (lastError() tells why).
std::optional<TrackFingerprint> fingerprintOf(FileSystem& fs, const std::u16string& path);

}  // namespace cuiyu
