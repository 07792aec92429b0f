#include "tags/id3v2/ID3v2Library.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "platform/Checksum.h"
#include "tags/TemporaryFile.h"

namespace cuiyu::id3v2 {

namespace {

using tags::createTemporary;
using tags::discardTemporary;

enum class Container { Riff, Rf64, Aiff };

// A system code passed on as the result, unless it reads as one of the unit's own results (EPERM
// is 1, "no tag"; ENOENT 2, "empty tag"): then `unitCode`. fs.lastError() tells it either way.
int systemResult(int code, int unitCode) {
    return code > ID3V2LIBRARY_ERROR_NEED_EXCLUSIVE_ACCESS ? code : unitCode;
}

constexpr TRIFFChunkID kDs64ID{'d', 's', '6', '4'};
constexpr TRIFFChunkID kDataID{'d', 'a', 't', 'a'};
constexpr std::array<char, 3> kFooterID{'3', 'D', 'I'};
constexpr std::uint8_t kFooterFlag = 0x10;
constexpr std::int64_t kHeaderSize = 10;
constexpr std::int64_t kChunkHeaderSize = 8;
constexpr std::uint32_t kSizeInDs64 = 0xFFFFFFFF;

template <std::size_t N>
bool readId(FileStream& stream, const std::array<char, N>& wanted) {
    std::array<char, N> got{};
    return stream.readExact(got.data(), N) && got == wanted;
}

std::uint32_t fromLittleEndian(const unsigned char* bytes) {
    return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
           static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

std::array<unsigned char, 4> toLittleEndian(std::uint32_t value) {
    return {static_cast<unsigned char>(value), static_cast<unsigned char>(value >> 8),
            static_cast<unsigned char>(value >> 16), static_cast<unsigned char>(value >> 24)};
}

bool readLittleEndian(FileStream& stream, std::uint32_t& value) {
    unsigned char bytes[4];
    if (!stream.readExact(bytes, sizeof bytes)) {
        return false;
    }
    value = fromLittleEndian(bytes);
    return true;
}

// Chunk sizes in the byte order of the container.
bool readSize(FileStream& stream, Container kind, std::uint32_t& value) {
    if (!readLittleEndian(stream, value)) {
        return false;
    }
    if (kind == Container::Aiff) {
        value = ReverseBytes(value);
    }
    return true;
}

std::array<unsigned char, 4> sizeBytes(std::uint32_t value, Container kind) {
    return toLittleEndian(kind == Container::Aiff ? ReverseBytes(value) : value);
}

bool check(FileStream& stream, Container kind) {
    switch (kind) {
        case Container::Riff:
            return CheckRIFF(stream);
        case Container::Rf64:
            return CheckRF64(stream);
        case Container::Aiff:
            return CheckAIFF(stream);
    }
    return false;
}

std::int32_t walk(FileStream& stream, Container kind) {
    std::uint32_t formSize = 0;
    if (!readSize(stream, kind, formSize)) {
        return 0;
    }
    if (kind == Container::Aiff) {
        std::array<char, 4> formType{};
        if (!stream.readExact(formType.data(), formType.size()) ||
            (formType != AIFFChunkID && formType != AIFCChunkID)) {
            return 0;
        }
    } else if (!readId(stream, RIFFWAVEID)) {
        return 0;
    }
    const TRIFFChunkID& tagId = kind == Container::Aiff ? AIFFID3v2ID : RIFFID3v2ID;
    const std::int64_t length = stream.size();
    TWaveds64 ds64{};
    while (length >= 0 && stream.position() + kChunkHeaderSize < length) {
        std::array<char, 4> id{};
        std::uint32_t size = 0;
        if (!stream.readExact(id.data(), id.size()) || !readSize(stream, kind, size)) {
            return 0;
        }
        if (id == tagId) {
            return static_cast<std::int32_t>(size);
        }
        std::uint64_t dataSize = size;
        std::uint64_t skip = size;
        if (kind == Container::Rf64 && id == kDs64ID) {
            unsigned char record[sizeof(TWaveds64) - 4];
            if (!stream.readExact(record, sizeof record)) {
                return 0;
            }
            ds64.ds64Size = size;
            std::uint32_t* fields[] = {
                &ds64.RIFFSizeLow,    &ds64.RIFFSizeHigh,    &ds64.DataSizeLow, &ds64.DataSizeHigh,
                &ds64.SampleCountLow, &ds64.SampleCountHigh, &ds64.TableLength};
            for (std::size_t i = 0; i < std::size(fields); ++i) {
                *fields[i] = fromLittleEndian(record + 4 * i);
            }
            // Wraps far past the end for a ds64Size below 28, which ends the walk.
            skip = static_cast<std::uint32_t>(ds64.ds64Size - (sizeof(TWaveds64) - 4));
        } else if (kind == Container::Rf64 && id == kDataID && size == kSizeInDs64) {
            dataSize = MakeInt64(ds64.DataSizeLow, ds64.DataSizeHigh);
            skip = dataSize;
        }
        const auto left = static_cast<std::uint64_t>(length - stream.position());
        if (skip > left) {
            return 0;
        }
        skip += std::min<std::uint64_t>(dataSize & 1, left - skip);  // the pad byte
        if (!stream.seek(static_cast<std::int64_t>(skip), SeekOrigin::Current)) {
            return 0;
        }
    }
    return 0;
}

// A 4- or 8-byte stretch of the header that the cut rewrites, with what it held before.
struct SizePatch {
    std::int64_t offset;
    std::vector<unsigned char> before;
    std::vector<unsigned char> after;
};

bool applyPatches(FileStream& file, const std::vector<SizePatch>& patches, bool restore) {
    for (const auto& patch : patches) {
        const auto& bytes = restore ? patch.before : patch.after;
        if (!file.seek(patch.offset, SeekOrigin::Begin) ||
            !file.write(bytes.data(), bytes.size())) {
            return false;
        }
    }
    return true;
}

// The new size fields of a cut of `cut` bytes; false when they cannot be read or cannot shrink
// by that much (they disagree with the file, and a wrapped size would be worse).
bool planSizePatches(FileStream& file, Container kind, std::int64_t start, std::int64_t cut,
                     std::int64_t length, std::vector<SizePatch>& patches) {
    std::uint32_t size = 0;
    if (!file.seek(4, SeekOrigin::Begin) || !readSize(file, kind, size)) {
        return false;
    }
    const auto cutSize = static_cast<std::uint64_t>(cut);
    // A last chunk that starts right where the form ends was left there by a cut stopped
    // between rewriting the size and cutting the file: no size counts it any more.
    const auto behindTheForm = [&](std::uint64_t formSize) {
        return static_cast<std::uint64_t>(start) == 8 + formSize && start + cut == length;
    };
    if (kind == Container::Rf64 && size == kSizeInDs64) {
        std::uint32_t low = 0;
        std::uint32_t high = 0;
        if (!file.seek(12, SeekOrigin::Begin) || !readId(file, kDs64ID) ||
            !file.seek(20, SeekOrigin::Begin) || !readLittleEndian(file, low) ||
            !readLittleEndian(file, high)) {
            return false;
        }
        const std::uint64_t riffSize = MakeInt64(low, high);
        if (behindTheForm(riffSize)) {
            return true;
        }
        if (riffSize < cutSize) {
            return false;
        }
        const std::uint64_t newSize = riffSize - cutSize;
        SizePatch patch{20, {}, {}};
        for (const std::uint32_t half : {low, high}) {
            const auto bytes = toLittleEndian(half);
            patch.before.insert(patch.before.end(), bytes.begin(), bytes.end());
        }
        for (const std::uint32_t half : {LowDWordOfInt64(newSize), HighDWordOfInt64(newSize)}) {
            const auto bytes = toLittleEndian(half);
            patch.after.insert(patch.after.end(), bytes.begin(), bytes.end());
        }
        patches.push_back(std::move(patch));
        return true;
    }
    if (behindTheForm(size)) {
        return true;
    }
    if (size < cutSize) {
        return false;
    }
    const auto before = sizeBytes(size, kind);
    const auto after = sizeBytes(static_cast<std::uint32_t>(size - cutSize), kind);
    patches.push_back({4, {before.begin(), before.end()}, {after.begin(), after.end()}});
    return true;
}

// The rescue copy of a cut: the bytes from the chunk to the end of the file, then a trailer that
// says where they belong and what the size field held, closed by a checksum over everything
// before it (id3v2-tag-format.txt). Written whole and pushed to the card before the file changes.
constexpr std::array<char, 8> kRescueMagic{'C', 'Y', 'C', 'U', 'T', 'I', 'D', '3'};
constexpr std::size_t kPatchBytes = 8;
constexpr std::int64_t kTrailerSize = 8 + 8 + 8 + 8 + 4 + kPatchBytes + 4;

void putLittleEndian64(std::vector<unsigned char>& out, std::uint64_t value) {
    for (int i = 0; i < 8; ++i) {
        out.push_back(static_cast<unsigned char>(value >> (8 * i)));
    }
}

std::uint64_t littleEndian64(const unsigned char* bytes) {
    return MakeInt64(fromLittleEndian(bytes), fromLittleEndian(bytes + 4));
}

// Copies count bytes from the file's position into the copy, adding them to the checksum.
bool copyCounting(FileStream& from, FileStream& to, std::int64_t count, std::uint32_t& crc) {
    std::vector<unsigned char> block(
        static_cast<std::size_t>(std::min<std::int64_t>(count, 1 << 16)));
    while (count > 0) {
        const auto want = static_cast<std::size_t>(std::min<std::int64_t>(count, 1 << 16));
        if (!from.readExact(block.data(), want) || !to.write(block.data(), want)) {
            return false;
        }
        crc = crc32(crc, block.data(), want);
        count -= static_cast<std::int64_t>(want);
    }
    return true;
}

bool writeRescueCopy(FileStream& file, FileStream& copy, std::int64_t start, std::int64_t length,
                     const std::vector<SizePatch>& patches) {
    std::uint32_t crc = 0;
    if (!file.seek(start, SeekOrigin::Begin) || !copyCounting(file, copy, length - start, crc)) {
        return false;
    }
    std::vector<unsigned char> trailer(kRescueMagic.begin(), kRescueMagic.end());
    putLittleEndian64(trailer, static_cast<std::uint64_t>(start));
    putLittleEndian64(trailer, static_cast<std::uint64_t>(length));
    const SizePatch* patch = patches.empty() ? nullptr : &patches.front();
    putLittleEndian64(trailer, patch ? static_cast<std::uint64_t>(patch->offset) : 0);
    const auto patchSize = static_cast<std::uint32_t>(patch ? patch->before.size() : 0);
    const auto patchSizeBytes = toLittleEndian(patchSize);
    trailer.insert(trailer.end(), patchSizeBytes.begin(), patchSizeBytes.end());
    std::array<unsigned char, kPatchBytes> before{};
    if (patch) {
        std::copy(patch->before.begin(), patch->before.end(), before.begin());
    }
    trailer.insert(trailer.end(), before.begin(), before.end());
    crc = crc32(crc, trailer.data(), trailer.size());
    const auto check = toLittleEndian(crc);
    trailer.insert(trailer.end(), check.begin(), check.end());
    return copy.write(trailer.data(), trailer.size()) && copy.flush();
}

int removeChunk(const std::u16string& fileName, FileSystem& fs, Container kind) {
    auto file = fs.openFile(fileName, OpenMode::ReadWrite);
    if (!file) {
        return ID3V2LIBRARY_ERROR_OPENING_FILE;
    }
    if (!file->seek(0, SeekOrigin::Begin) || !check(*file, kind)) {
        return ID3V2LIBRARY_ERROR_NOT_SUPPORTED_FORMAT;
    }
    const std::int32_t found = walk(*file, kind);
    if (found <= 0) {
        return ID3V2LIBRARY_ERROR_NO_TAG_FOUND;
    }
    const std::int64_t length = file->size();
    const std::int64_t start = file->position() - kChunkHeaderSize;
    std::int64_t end = file->position() + found;
    if (length < 0 || end > length) {
        return ID3V2LIBRARY_ERROR;  // a chunk claiming more than the file holds: leave it be
    }
    if ((found & 1) != 0 && end < length) {
        ++end;  // its pad byte goes with it, or it would stand in front of the next chunk
    }
    const std::int64_t cut = end - start;
    const std::int64_t tail = length - end;

    std::vector<SizePatch> patches;
    if (!planSizePatches(*file, kind, start, cut, length, patches)) {
        return ID3V2LIBRARY_ERROR;
    }

    // The temporary file takes the chunk as well as what follows it, so that the file can be
    // put back as it was should a later step fail, or a recovery find it after the program was
    // stopped half-way (PutBackInterruptedCut).
    std::u16string tempName;
    std::unique_ptr<FileStream> temp;
    if (tail > 0) {
        temp = createTemporary(fs, fileName, tempName);
        if (!temp) {
            return ID3V2LIBRARY_ERROR_WRITING_FILE;
        }
        if (!writeRescueCopy(*file, *temp, start, length, patches)) {
            temp.reset();
            discardTemporary(fs, tempName);
            return ID3V2LIBRARY_ERROR;
        }
    }

    bool done = applyPatches(*file, patches, false);
    if (done && temp) {
        done = temp->seek(cut, SeekOrigin::Begin) && file->seek(start, SeekOrigin::Begin) &&
               file->copyFrom(*temp, tail);
    }
    done = done && file->setSize(start + tail);
    if (done && temp) {
        done = file->flush();
    }
    if (done) {
        if (temp) {
            temp.reset();
            discardTemporary(fs, tempName);
        }
        return ID3V2LIBRARY_SUCCESS;
    }

    const KeepLastError failedStep(fs);  // the cut's own code, not the put-back's
    bool restored = applyPatches(*file, patches, true);
    if (temp) {
        restored = restored && temp->seek(0, SeekOrigin::Begin) &&
                   file->seek(start, SeekOrigin::Begin) && file->copyFrom(*temp, length - start) &&
                   file->flush();
        temp.reset();
        if (restored) {
            discardTemporary(fs, tempName);
        }
    }
    return ID3V2LIBRARY_ERROR;
}

// The tag at offset 0 of a plain file: the rest of the file is copied into a temporary file,
// which takes the original's place once it is complete and on the medium.
int removeLeadingTag(const std::u16string& fileName, FileSystem& fs,
                     std::unique_ptr<FileStream> file) {
    unsigned char header[kHeaderSize - 3];  // version, revision, flags, size
    if (!file->readExact(header, sizeof header)) {
        return ID3V2LIBRARY_ERROR;
    }
    std::uint32_t size = 0;
    UnSyncSafe(header + 3, 4, size);
    const std::int64_t length = file->size();
    std::int64_t extent = kHeaderSize + size;
    if (header[0] == 4 && (header[2] & kFooterFlag) != 0 && file->seek(extent, SeekOrigin::Begin) &&
        readId(*file, kFooterID)) {
        extent += kHeaderSize;
    }
    if (length < 0 || extent > length) {
        return ID3V2LIBRARY_ERROR;
    }

    std::u16string tempName;
    auto temp = createTemporary(fs, fileName, tempName);
    if (!temp) {
        return ID3V2LIBRARY_ERROR_OPENING_FILE;
    }
    const bool copied = file->seek(extent, SeekOrigin::Begin) &&
                        temp->copyFrom(*file, length - extent) && temp->flush();
    temp.reset();
    file.reset();
    if (!copied) {
        discardTemporary(fs, tempName);
        return ID3V2LIBRARY_ERROR;
    }
    // The permission bits go over where the platform lets us; not worth a failure.
    int code = 0;
    if (!tags::putInPlace(fs, tempName, fileName, tags::Attributes::BestEffort, code)) {
        return systemResult(code, ID3V2LIBRARY_ERROR);
    }
    return ID3V2LIBRARY_SUCCESS;
}

}  // namespace

int ID3v2RemoveTag(const std::u16string& FileName, FileSystem& fs) {
    if (!fs.fileExists(FileName)) {
        return ID3V2LIBRARY_ERROR;
    }
    auto file = fs.openFile(FileName, OpenMode::Read);
    if (!file) {
        return ID3V2LIBRARY_ERROR_OPENING_FILE;
    }
    if (ID3v2ValidTag(*file)) {
        // The rewrite puts a new file in this one's place: only where the file could be written
        // in place too, so that a link or a file with other names is never replaced by a copy.
        file.reset();
        file = fs.openFile(FileName, OpenMode::ReadWrite);
        if (!file) {
            return systemResult(fs.lastError(), ID3V2LIBRARY_ERROR_OPENING_FILE);
        }
        if (!file->seek(3, SeekOrigin::Begin)) {
            return ID3V2LIBRARY_ERROR;
        }
        return removeLeadingTag(FileName, fs, std::move(file));
    }
    for (const Container kind : {Container::Riff, Container::Rf64, Container::Aiff}) {
        if (!file->seek(0, SeekOrigin::Begin) || !check(*file, kind)) {
            continue;
        }
        const std::int32_t size = walk(*file, kind);
        file.reset();
        if (size <= 0) {
            return ID3V2LIBRARY_ERROR_EMPTY_TAG;
        }
        switch (kind) {
            case Container::Riff:
                return RemoveRIFFID3v2(FileName, fs);
            case Container::Rf64:
                return RemoveRF64ID3v2(FileName, fs);
            case Container::Aiff:
                return RemoveAIFFID3v2(FileName, fs);
        }
    }
    return ID3V2LIBRARY_ERROR_EMPTY_TAG;
}

bool ID3v2ValidTag(FileStream& TagStream) {
    return readId(TagStream, ID3v2ID);
}

void UnSyncSafe(const void* Source, int SourceSize, std::uint32_t& Dest) {
    const auto* bytes = static_cast<const unsigned char*>(Source);
    Dest = 0;
    for (int i = 0; i < SourceSize; ++i) {
        Dest = Dest << 7 | (bytes[i] & 0x7Fu);
    }
}

bool CheckRIFF(FileStream& TagStream) {
    return readId(TagStream, RIFFID);
}

bool CheckRF64(FileStream& TagStream) {
    return readId(TagStream, RF64ID);
}

bool CheckAIFF(FileStream& TagStream) {
    return readId(TagStream, AIFFID);
}

std::int32_t SeekRIFF(FileStream& TagStream) {
    return walk(TagStream, Container::Riff);
}

std::int32_t SeekRF64(FileStream& TagStream) {
    return walk(TagStream, Container::Rf64);
}

std::int32_t SeekAIFF(FileStream& TagStream) {
    return walk(TagStream, Container::Aiff);
}

int RemoveRIFFID3v2(const std::u16string& FileName, FileSystem& fs) {
    return removeChunk(FileName, fs, Container::Riff);
}

int RemoveRF64ID3v2(const std::u16string& FileName, FileSystem& fs) {
    return removeChunk(FileName, fs, Container::Rf64);
}

int RemoveAIFFID3v2(const std::u16string& FileName, FileSystem& fs) {
    return removeChunk(FileName, fs, Container::Aiff);
}

RescueCopyOutcome PutBackInterruptedCut(const std::u16string& FileName,
                                        const std::u16string& CopyName, FileSystem& fs) {
    auto copy = fs.openFile(CopyName, OpenMode::Read);
    if (!copy) {
        return RescueCopyOutcome::Kept;
    }
    const std::int64_t size = copy->size();
    if (size < 0) {
        return RescueCopyOutcome::Kept;
    }
    std::array<unsigned char, kTrailerSize> trailer{};
    if (size < kTrailerSize) {
        return RescueCopyOutcome::NotARescueCopy;
    }
    if (!copy->seek(size - kTrailerSize, SeekOrigin::Begin) ||
        !copy->readExact(trailer.data(), trailer.size())) {
        return RescueCopyOutcome::Kept;
    }
    if (!std::equal(kRescueMagic.begin(), kRescueMagic.end(), trailer.begin())) {
        // Written last: a copy without it was never whole, so the file was never touched.
        return RescueCopyOutcome::NotARescueCopy;
    }
    const std::int64_t content = size - kTrailerSize;
    const auto start = static_cast<std::int64_t>(littleEndian64(&trailer[8]));
    const auto length = static_cast<std::int64_t>(littleEndian64(&trailer[16]));
    const auto patchOffset = static_cast<std::int64_t>(littleEndian64(&trailer[24]));
    const std::uint32_t patchSize = fromLittleEndian(&trailer[32]);
    const unsigned char* before = &trailer[36];
    const std::uint32_t check = fromLittleEndian(&trailer[36 + kPatchBytes]);
    std::uint32_t crc = 0;
    std::vector<unsigned char> block(1 << 16);
    // Whatever does not add up is a damaged copy: it is kept, since it may hold the only bytes.
    if (start < 12 || length - start != content || patchSize > kPatchBytes ||
        (patchSize != 0 &&
         (patchOffset < 4 || patchOffset + static_cast<std::int64_t>(patchSize) > start)) ||
        !copy->seek(0, SeekOrigin::Begin)) {
        return RescueCopyOutcome::Kept;
    }
    for (std::int64_t left = content; left > 0;) {
        const auto want = static_cast<std::size_t>(std::min<std::int64_t>(left, 1 << 16));
        if (!copy->readExact(block.data(), want)) {
            return RescueCopyOutcome::Kept;
        }
        crc = crc32(crc, block.data(), want);
        left -= static_cast<std::int64_t>(want);
    }
    if (crc32(crc, trailer.data(), trailer.size() - 4) != check) {
        return RescueCopyOutcome::Kept;
    }

    // The file as it was before the cut: its own bytes up to the chunk (they never change but
    // for the size field), the size field as it was, and the rest from the copy.
    auto file = fs.openFile(FileName, OpenMode::ReadWrite);
    const std::int64_t fileSize = file ? file->size() : -1;
    if (!file || fileSize < start) {
        return RescueCopyOutcome::Kept;
    }
    const bool restored =
        (patchSize == 0 ||
         (file->seek(patchOffset, SeekOrigin::Begin) && file->write(before, patchSize))) &&
        copy->seek(0, SeekOrigin::Begin) && file->seek(start, SeekOrigin::Begin) &&
        file->copyFrom(*copy, content) && file->setSize(length) && file->flush();
    file.reset();
    copy.reset();
    if (!restored || !discardTemporary(fs, CopyName)) {
        return RescueCopyOutcome::Kept;
    }
    return RescueCopyOutcome::PutBack;
}

std::uint64_t MakeInt64(std::uint32_t Low, std::uint32_t High) {
    return static_cast<std::uint64_t>(High) << 32 | Low;
}

std::uint32_t LowDWordOfInt64(std::uint64_t Value) {
    return static_cast<std::uint32_t>(Value);
}

std::uint32_t HighDWordOfInt64(std::uint64_t Value) {
    return static_cast<std::uint32_t>(Value >> 32);
}

std::uint32_t ReverseBytes(std::uint32_t Value) {
    return (Value & 0xFF) << 24 | (Value & 0xFF00) << 8 | (Value >> 8 & 0xFF00) | Value >> 24;
}

}  // namespace cuiyu::id3v2
