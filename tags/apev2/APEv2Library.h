#pragma once
// Finding and cutting out the APEv2 (or APEv1) tag at the end of a file, keeping an ID3v1 block
// that follows it. The tag's items are never looked at.
//
// The tag is laid out as an optional 32-byte header, the items and a 32-byte footer; it is
// looked for only directly at the end of the file, or directly in front of a 128-byte ID3v1
// block. The file is cut in place, so it keeps its name, directory entry and attributes.
//
// Every operation opens the file afresh, closes it before returning on every path, and reports
// what happened only by its result code.

#include <array>
#include <cstdint>
#include <string>

#include "platform/FileSystem.h"

namespace cuiyu::apev2 {

// Result codes of the unit.
inline constexpr int APEV2LIBRARY_SUCCESS = 0;
inline constexpr int APEV2LIBRARY_ERROR_NO_TAG_FOUND = 1;
inline constexpr int APEV2LIBRARY_ERROR_EMPTY_TAG = 2;
inline constexpr int APEV2LIBRARY_ERROR_EMPTY_FRAMES = 3;
inline constexpr int APEV2LIBRARY_ERROR_OPENING_FILE = 4;
inline constexpr int APEV2LIBRARY_ERROR_READING_FILE = 5;
inline constexpr int APEV2LIBRARY_ERROR_WRITING_FILE = 6;
inline constexpr int APEV2LIBRARY_ERROR_CORRUPT = 7;
inline constexpr int APEV2LIBRARY_ERROR_NOT_SUPPORTED_VERSION = 8;
inline constexpr int APEV2LIBRARY_ERROR_NOT_SUPPORTED_FORMAT = 9;
inline constexpr int APEV2LIBRARY_ERROR = 0xFFFF;

using TAPEv2ID = std::array<char, 8>;
using TID3v1ID = std::array<char, 3>;

inline constexpr TAPEv2ID APEv2ID{'A', 'P', 'E', 'T', 'A', 'G', 'E', 'X'};
inline constexpr TID3v1ID ID3v1ID{'T', 'A', 'G'};

// A header or footer after its "APETAGEX" preamble (all little-endian). Size counts the items
// and the footer, not the header.
struct TAPEv2Header {
    std::uint32_t Version;
    std::uint32_t Size;
    std::uint32_t ItemCount;
    std::uint32_t Flags;
    std::array<std::uint8_t, 8> Reserved;
};
static_assert(sizeof(TAPEv2Header) == 24);

// Removes the tag whose footer ends the file, or ends 128 bytes before the end in front of an
// ID3v1 block; that block then follows the audio directly. APEV2LIBRARY_ERROR_NO_TAG_FOUND when
// there is no footer at that one place. A header goes with the tag where the flags announce it
// and it stands in front of the items; where it does not, the tag is what the footer's size
// covers. A tag that would reach before the start of the file or is too short to hold its own
// footer is APEV2LIBRARY_ERROR_CORRUPT and stays. Any failure leaves the file as it was, unless
// putting back the bytes the ID3v1 block was written over fails as well; fs.lastError() then
// tells the code of the step that failed, not the put-back's.
int RemoveAPEv2FromFile(const std::u16string& FileName,
                        cuiyu::FileSystem& fs = cuiyu::nativeFileSystem());

// Reads 8 bytes at the stream's position: true when they are "APETAGEX".
bool APEv2ValidTag(cuiyu::FileStream& TagStream);

}  // namespace cuiyu::apev2
