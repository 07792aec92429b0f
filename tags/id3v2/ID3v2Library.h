#pragma once
// Finding and cutting out ID3v2 tags: at the start of a plain file (MPEG audio or anything
// else that begins with "ID3"), and as the ID3 chunk of RIFF/WAVE, RF64/WAVE and AIFF/AIFC
// files. The frames inside a tag are never looked at.
//
// A plain file loses its tag through a rewrite: the rest of the file is copied into a fresh
// temporary file beside it, which then takes the original's place in one step. A container
// file is changed in place: its ID3 chunk is cut out and its size field (or fields) shrink by
// exactly the bytes cut. Either way the audio survives every failure.
//
// Every operation opens the file afresh, closes it before returning on every path, and reports
// what happened only by its result code.

#include <array>
#include <cstdint>
#include <string>

#include "platform/FileSystem.h"

namespace cuiyu::id3v2 {

// Result codes of the unit. ID3v2RemoveTag also passes on the system's error code when the
// rewritten file cannot take the original's place, or when the file may not be written at all
// (read-only, a link, a file with other hard links: it is then never replaced by a copy); a code
// that would read as one of these (EPERM is 1) is told as ID3V2LIBRARY_ERROR or
// ID3V2LIBRARY_ERROR_OPENING_FILE instead, the system's code then in lastError().
inline constexpr int ID3V2LIBRARY_SUCCESS = 0;
inline constexpr int ID3V2LIBRARY_ERROR_NO_TAG_FOUND = 1;
inline constexpr int ID3V2LIBRARY_ERROR_EMPTY_TAG = 2;
inline constexpr int ID3V2LIBRARY_ERROR_EMPTY_FRAMES = 3;
inline constexpr int ID3V2LIBRARY_ERROR_OPENING_FILE = 4;
inline constexpr int ID3V2LIBRARY_ERROR_READING_FILE = 5;
inline constexpr int ID3V2LIBRARY_ERROR_WRITING_FILE = 6;
inline constexpr int ID3V2LIBRARY_ERROR_DOESNT_FIT = 7;
inline constexpr int ID3V2LIBRARY_ERROR_NOT_SUPPORTED_VERSION = 8;
inline constexpr int ID3V2LIBRARY_ERROR_NOT_SUPPORTED_FORMAT = 9;
inline constexpr int ID3V2LIBRARY_ERROR_NEED_EXCLUSIVE_ACCESS = 10;
inline constexpr int ID3V2LIBRARY_ERROR = 0xFFFF;

using TID3v2ID = std::array<char, 3>;
using TRIFFID = std::array<char, 4>;
using TAIFFID = std::array<char, 4>;
using TRIFFChunkID = std::array<char, 4>;
using TAIFFChunkID = std::array<char, 4>;

inline constexpr TID3v2ID ID3v2ID{'I', 'D', '3'};
inline constexpr TRIFFID RIFFID{'R', 'I', 'F', 'F'};
inline constexpr TRIFFID RF64ID{'R', 'F', '6', '4'};
inline constexpr TRIFFChunkID RIFFWAVEID{'W', 'A', 'V', 'E'};
inline constexpr TRIFFChunkID RIFFID3v2ID{'i', 'd', '3', ' '};
inline constexpr TAIFFID AIFFID{'F', 'O', 'R', 'M'};
inline constexpr TAIFFChunkID AIFFChunkID{'A', 'I', 'F', 'F'};
inline constexpr TAIFFChunkID AIFCChunkID{'A', 'I', 'F', 'C'};
inline constexpr TAIFFChunkID AIFFID3v2ID{'I', 'D', '3', ' '};

// The "ds64" chunk of an RF64 file from its size field on (all little-endian). With a RIFF size
// of 0xFFFFFFFF it is the first chunk, and a "data" chunk whose size field is 0xFFFFFFFF is
// DataSizeHigh:DataSizeLow bytes long.
struct TWaveds64 {
    std::uint32_t ds64Size;
    std::uint32_t RIFFSizeLow;
    std::uint32_t RIFFSizeHigh;
    std::uint32_t DataSizeLow;
    std::uint32_t DataSizeHigh;
    std::uint32_t SampleCountLow;
    std::uint32_t SampleCountHigh;
    std::uint32_t TableLength;
};
static_assert(sizeof(TWaveds64) == 32);

// Removes the first ID3v2 tag of the file: the one at offset 0, or the first ID3 chunk of a
// RIFF/WAVE, RF64/WAVE or AIFF/AIFC file. A version 4 tag with a footer loses its footer too.
// ID3V2LIBRARY_ERROR_EMPTY_TAG when there is none (the file is only read).
int ID3v2RemoveTag(const std::u16string& FileName,
                   cuiyu::FileSystem& fs = cuiyu::nativeFileSystem());

// Reads 3 bytes at the stream's position: true when they are "ID3".
bool ID3v2ValidTag(cuiyu::FileStream& TagStream);

// Decodes a sync-safe integer (7 bits a byte, most significant first; bit 7 of each byte is
// dropped): 00 00 02 01 and 80 80 82 81 both give 257.
void UnSyncSafe(const void* Source, int SourceSize, std::uint32_t& Dest);

// Each reads 4 bytes at the stream's position: true for the container's magic.
bool CheckRIFF(cuiyu::FileStream& TagStream);
bool CheckRF64(cuiyu::FileStream& TagStream);
bool CheckAIFF(cuiyu::FileStream& TagStream);

// Chunk walks, started right after the matching check (stream at offset 4). Each returns the
// size field of the first ID3 chunk, as a signed 32-bit value, with the stream at that chunk's
// data; 0 for a wrong form type, no ID3 chunk, or a read failure. Odd-sized chunks are followed
// by their pad byte.
std::int32_t SeekRIFF(cuiyu::FileStream& TagStream);
std::int32_t SeekRF64(cuiyu::FileStream& TagStream);
std::int32_t SeekAIFF(cuiyu::FileStream& TagStream);

// Cut the first ID3 chunk (with its pad byte, where it has one) out of the file in place and
// shrink the container's size fields by the same number of bytes; a chunk found behind the
// form's end (left there by a cut stopped between its two steps) is cut without touching them.
// On any failure the file is left as it was; should even putting it back fail, the temporary
// file beside it is kept, since it then holds the only copy of the bytes from the chunk on.
int RemoveRIFFID3v2(const std::u16string& FileName,
                    cuiyu::FileSystem& fs = cuiyu::nativeFileSystem());
int RemoveRF64ID3v2(const std::u16string& FileName,
                    cuiyu::FileSystem& fs = cuiyu::nativeFileSystem());
int RemoveAIFFID3v2(const std::u16string& FileName,
                    cuiyu::FileSystem& fs = cuiyu::nativeFileSystem());

// What became of a temporary file that a chunk cut left beside its file when it was stopped
// half-way (the program killed, the card pulled).
enum class RescueCopyOutcome {
    NotARescueCopy,  // no whole rescue copy (any other leftover): the file was never changed
                     // through it, so it may go
    PutBack,         // the file is as it was before the cut again, and the copy is gone
    Kept,            // a damaged copy, or the file could not be put back: the copy stays, since
                     // it may hold the only copy of the bytes from the chunk on
};

// Puts FileName back together from CopyName, the rescue copy a cut of its ID3 chunk wrote before
// it changed the file: the size field as it was and the bytes from the chunk on. Safe to repeat
// after being stopped itself; a cut that had ended is undone the same way.
RescueCopyOutcome PutBackInterruptedCut(const std::u16string& FileName,
                                        const std::u16string& CopyName,
                                        cuiyu::FileSystem& fs = cuiyu::nativeFileSystem());

std::uint64_t MakeInt64(std::uint32_t Low, std::uint32_t High);
std::uint32_t LowDWordOfInt64(std::uint64_t Value);
std::uint32_t HighDWordOfInt64(std::uint64_t Value);
// Swaps the four bytes of a 32-bit value (big-endian file order <-> machine order).
std::uint32_t ReverseBytes(std::uint32_t Value);

}  // namespace cuiyu::id3v2
