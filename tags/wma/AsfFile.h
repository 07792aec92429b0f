#pragma once
// An ASF file on the card, reached through cuiyu::FileSystem: its header object (where all the
// attributes live) is read whole into memory for TagLib to parse and render, and a save writes a
// complete new file (the new header, then the old file's bytes after its header) beside the old
// one and puts it in the old one's place in one step, so that no failure leaves a half-written
// file behind.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/FileSystem.h"

namespace cuiyu::wma {

// The header object the file begins with, read whole, when it lies inside the file and passes
// the check of AsfHeaderCheck.h; nullopt otherwise.
std::optional<std::vector<std::uint8_t>> readAsfHeader(FileStream& file);

// Writes a new file beside `path` with OpenMode::CreateNew under a fresh name: `header`, then
// the bytes of `original` from `oldHeaderSize` to its end. Flushes it, closes `original`, and
// puts the new file over `path` with path's permission bits. False on any failure; the new file
// is then removed again and `path` is left as it was.
bool rewriteWithHeader(FileSystem& fs, const std::u16string& path,
                       std::unique_ptr<FileStream>& original, std::uint64_t oldHeaderSize,
                       const std::vector<std::uint8_t>& header);

}  // namespace cuiyu::wma
