#include "tags/apev2/APEv2Library.h"

#include <cstring>

namespace cuiyu::apev2 {

namespace {

constexpr std::uint32_t kVersion2 = 2000;
constexpr std::uint32_t kVersion1 = 1000;
constexpr std::uint32_t kHasHeader = 0x80000000;
// Every flag but "has a header" and "read-only" marks a block that is no footer of ours.
constexpr std::uint32_t kForeignFlags = 0x7FFFFFFE;
constexpr std::int64_t kFooterSize = 32;
constexpr std::int64_t kID3v1Size = 128;

std::uint32_t fromLittleEndian(const unsigned char* bytes) {
    return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
           static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

bool readHeader(FileStream& stream, TAPEv2Header& header) {
    unsigned char bytes[sizeof(TAPEv2Header)];
    if (!stream.readExact(bytes, sizeof bytes)) {
        return false;
    }
    header.Version = fromLittleEndian(bytes);
    header.Size = fromLittleEndian(bytes + 4);
    header.ItemCount = fromLittleEndian(bytes + 8);
    header.Flags = fromLittleEndian(bytes + 12);
    std::memcpy(header.Reserved.data(), bytes + 16, header.Reserved.size());
    return true;
}

}  // namespace

int RemoveAPEv2FromFile(const std::u16string& FileName, FileSystem& fs) {
    auto file = fs.openFile(FileName, OpenMode::ReadWrite);
    if (!file) {
        return APEV2LIBRARY_ERROR;
    }
    const std::int64_t length = file->size();
    if (length < 0) {
        return APEV2LIBRARY_ERROR;
    }

    std::array<char, kID3v1Size> id3v1{};
    bool hasID3v1 = false;
    std::int64_t end = length;
    if (length >= kID3v1Size) {
        if (!file->seek(length - kID3v1Size, SeekOrigin::Begin) ||
            !file->readExact(id3v1.data(), id3v1.size())) {
            return APEV2LIBRARY_ERROR;
        }
        hasID3v1 = std::memcmp(id3v1.data(), ID3v1ID.data(), ID3v1ID.size()) == 0;
        if (hasID3v1) {
            end -= kID3v1Size;
        }
    }

    if (end < kFooterSize || !file->seek(end - kFooterSize, SeekOrigin::Begin) ||
        !APEv2ValidTag(*file)) {
        return APEV2LIBRARY_ERROR_NO_TAG_FOUND;
    }
    TAPEv2Header footer{};
    if (!readHeader(*file, footer)) {
        return APEV2LIBRARY_ERROR;
    }
    for (const std::uint8_t byte : footer.Reserved) {
        if (byte != 0) {
            return APEV2LIBRARY_ERROR_NOT_SUPPORTED_FORMAT;
        }
    }
    if (footer.Version != kVersion2 && footer.Version != kVersion1) {
        return APEV2LIBRARY_ERROR_NOT_SUPPORTED_VERSION;
    }
    if ((footer.Flags & kForeignFlags) != 0) {
        return APEV2LIBRARY_ERROR_CORRUPT;
    }
    // The size counts the footer itself; a smaller one would leave part of the footer behind,
    // and one reaching before the start of the file cannot be ours.
    const auto size = static_cast<std::int64_t>(footer.Size);
    if (footer.Size < kFooterSize || size > end) {
        return APEV2LIBRARY_ERROR_CORRUPT;
    }
    std::int64_t start = end - size;
    // The header goes with the tag where it is found. Some taggers set the flag without writing
    // one: the tag is then what its size covers, and the bytes in front are audio.
    if ((footer.Flags & kHasHeader) != 0 && start >= kFooterSize) {
        if (!file->seek(start - kFooterSize, SeekOrigin::Begin)) {
            return APEV2LIBRARY_ERROR;
        }
        if (APEv2ValidTag(*file)) {
            start -= kFooterSize;
        }
    }

    if (!hasID3v1) {
        return file->setSize(start) ? APEV2LIBRARY_SUCCESS : APEV2LIBRARY_ERROR;
    }
    // The ID3v1 block goes over the start of the tag before the cut, so that no failure loses
    // it. The bytes it covers are kept to be put back when the write or the cut fails.
    std::array<char, kID3v1Size> covered{};
    if (!file->seek(start, SeekOrigin::Begin) || !file->readExact(covered.data(), covered.size())) {
        return APEV2LIBRARY_ERROR;
    }
    if (!file->seek(start, SeekOrigin::Begin) || !file->write(id3v1.data(), id3v1.size()) ||
        !file->setSize(start + kID3v1Size)) {
        const KeepLastError failedStep(fs);
        if (file->seek(start, SeekOrigin::Begin)) {
            file->write(covered.data(), covered.size());
        }
        return APEV2LIBRARY_ERROR;
    }
    return APEV2LIBRARY_SUCCESS;
}

bool APEv2ValidTag(FileStream& TagStream) {
    TAPEv2ID id{};
    return TagStream.readExact(id.data(), id.size()) && id == APEv2ID;
}

}  // namespace cuiyu::apev2
