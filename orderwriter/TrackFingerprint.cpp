#include "orderwriter/TrackFingerprint.h"

#include <algorithm>
#include <memory>

#include "platform/Checksum.h"

namespace cuiyu {

namespace {

// `buffer` holds at least `count` bytes.
std::optional<std::uint32_t> checksumAt(FileStream& stream, std::int64_t offset, std::int64_t count,
                                        char* buffer) {
    const auto bytes = static_cast<std::size_t>(count);
    if (!stream.seek(offset, SeekOrigin::Begin) || !stream.readExact(buffer, bytes)) {
        return std::nullopt;
    }
    return crc32(0, buffer, bytes);
}

}  // namespace

std::optional<TrackFingerprint> fingerprintOf(FileSystem& fs, const std::u16string& path) {
    const auto stream = fs.openFile(path, OpenMode::ReadNoFollow);
    if (!stream) {
        return std::nullopt;
    }
    TrackFingerprint fingerprint;
    fingerprint.size = stream->size();
    if (fingerprint.size < 0) {
        return std::nullopt;
    }
    const std::int64_t span = std::min(fingerprint.size, kFingerprintSpan);
    // Read into, never zeroed first: up to 64 KiB for each track of a save.
    const auto buffer = std::make_unique_for_overwrite<char[]>(static_cast<std::size_t>(span));
    const auto head = checksumAt(*stream, 0, span, buffer.get());
    // A track no longer than the span has one range for both: its bytes are read once.
    const auto tail = span == fingerprint.size
                          ? head
                          : checksumAt(*stream, fingerprint.size - span, span, buffer.get());
    if (!head || !tail) {
        return std::nullopt;
    }
    fingerprint.head = *head;
    fingerprint.tail = *tail;
    return fingerprint;
}

}  // namespace cuiyu
