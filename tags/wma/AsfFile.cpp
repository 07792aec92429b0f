/*
 * Reads the header at the front of an ASF file into memory, and saves a changed one by copying the
 * rest of the file behind it. The two steps meet in the old header's size: rewriteWithHeader
 * starts its copy there, so a wrong value would lose or repeat bytes. Nothing is written to the
 * original itself.
 */
#include "tags/wma/AsfFile.h"

#include "tags/TemporaryFile.h"
#include "tags/wma/AsfHeaderCheck.h"

namespace cuiyu::wma {

std::optional<std::vector<std::uint8_t>> readAsfHeader(FileStream& file) {
    std::vector<std::uint8_t> header(kAsfHeaderStart);
    if (!file.seek(0, SeekOrigin::Begin) || !file.readExact(header.data(), header.size())) {
        return std::nullopt;
    }
    const std::uint64_t size = AsfHeaderSize(header.data(), header.size());
    const std::int64_t fileSize = file.size();
    // Checked before the resize, so that a damaged 64-bit size cannot ask for a huge allocation.
    if (size == 0 || fileSize < 0 || size > static_cast<std::uint64_t>(fileSize)) {
        return std::nullopt;
    }
    header.resize(static_cast<std::size_t>(size));
    if (!file.readExact(header.data() + kAsfHeaderStart, header.size() - kAsfHeaderStart) ||
        !AsfHeaderFits(header.data(), header.size())) {
        return std::nullopt;
    }
    return header;
}

bool rewriteWithHeader(FileSystem& fs, const std::u16string& path,
                       std::unique_ptr<FileStream>& original, std::uint64_t oldHeaderSize,
                       const std::vector<std::uint8_t>& header) {
    const std::int64_t size = original->size();
    const auto from = static_cast<std::int64_t>(oldHeaderSize);
    if (size < from || !original->seek(from, SeekOrigin::Begin)) {
        original.reset();
        return false;
    }
    std::u16string tempName;
    auto temp = tags::createTemporary(fs, path, tempName);
    if (!temp) {
        original.reset();
        return false;
    }
    const bool written = temp->write(header.data(), header.size()) &&
                         temp->copyFrom(*original, size - from) && temp->flush();
    // Both streams are closed before the temporary file is discarded or moved, since some systems
    // refuse either on an open file.
    temp.reset();
    original.reset();
    if (!written) {
        tags::discardTemporary(fs, tempName);
        return false;
    }
    int error = 0;
    return tags::putInPlace(fs, tempName, path, tags::Attributes::Required, error);
}

}  // namespace cuiyu::wma
