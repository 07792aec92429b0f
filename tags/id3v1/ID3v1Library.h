#pragma once
// The ID3v1 tag that ends an MP3 file (128 bytes) and the Lyrics3 v2.00 block that may stand
// directly in front of it: reading, writing and removal. The layouts are described in
// id3v1-tag-format.txt beside this file.
//
// Texts are UTF-16 in memory. The 128-byte record holds them in the system code page (GBK on
// the players' owners' machines); a Lyrics3 block is read byte for byte as Latin-1 and written
// as UTF-8, so only ASCII survives a round trip through the block.
//
// Every operation that touches a file opens it afresh, closes it before returning, and reports
// what happened only by its result code.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/FileSystem.h"

namespace cuiyu::id3v1 {

// Result codes of every file operation of this unit.
inline constexpr int ID3V1LIBRARY_SUCCESS = 0;
inline constexpr int ID3V1LIBRARY_ERROR_OPENING_FILE = 3;
inline constexpr int ID3V1LIBRARY_ERROR_READING_FILE = 4;
inline constexpr int ID3V1LIBRARY_ERROR_WRITING_FILE = 5;
inline constexpr int ID3V1LIBRARY_ERROR = 0xFFFF;

inline constexpr int ID3V1TAGSIZE = 128;
inline constexpr std::string_view ID3V1TAGID = "TAG";

inline constexpr std::string_view ID3LYRICSTAGIDSTART = "LYRICSBEGIN";
inline constexpr std::string_view ID3LYRICSTAGIDEND = "LYRICS200";
// The indicator field is always written with this id and size, followed by three "0"/"1" bytes.
inline constexpr std::string_view INDFieldID = "IND00003";

using TID3LyricsTagIDStart = std::array<char, 11>;
using TID3LyricsTagSize = std::array<char, 6>;  // block size S, zero-filled decimal
using TID3LyricsTagIDEnd = std::array<char, 9>;
using TID3LyricsFrameID = std::array<char, 3>;
using TID3LyricsFieldSize = std::array<char, 5>;  // field data size N, zero-filled decimal

// The on-disk record, the last 128 bytes of the file. An ID3v1.1 tag has a zero at Comment[28]
// and the track number at Comment[29].
struct TID3v1TagData {
    std::array<char, 3> Identifier;
    std::array<char, 30> Title;
    std::array<char, 30> Artist;
    std::array<char, 30> Album;
    std::array<char, 4> Year;
    std::array<char, 30> Comment;
    std::uint8_t Genre;
};
static_assert(sizeof(TID3v1TagData) == ID3V1TAGSIZE);

// The ID3v1 genre list as extended by Winamp; indices 0 to 147.
extern const std::array<std::u16string_view, 148> ID3Genres;

// A text encoding as the tag object holds it: text to bytes and bytes to text.
struct TID3TextEncoding {
    std::string (*GetBytes)(std::u16string_view Text);
    std::u16string (*GetString)(std::string_view Bytes);
};

// One field of a Lyrics3 v2 block.
class TID3LyricsFrame {
  public:
    std::u16string ID;    // three characters, e.g. "LYR", "ETT"
    std::u16string Data;  // the field's content
};

class TID3v1Tag {
  public:
    TID3v1Tag();  // all texts empty, Track 0, flags false, no frames, encoders set
    virtual ~TID3v1Tag();
    TID3v1Tag(const TID3v1Tag&) = delete;
    TID3v1Tag& operator=(const TID3v1Tag&) = delete;

    std::u16string FileName;  // last file read with a tag found, or last written
    bool Loaded = false;      // the last read found a tag
    bool Revision1 = false;   // the tag last read was ID3v1.1
    std::u16string Title;
    std::u16string Artist;
    std::u16string Album;
    std::u16string Year;
    std::u16string Comment;
    std::uint8_t Track = 0;  // 0 when none
    std::u16string Genre;    // a name of ID3Genres, or any text a caller set
    // The fields of the Lyrics3 v2 block, in the order they were added.
    std::vector<std::unique_ptr<TID3LyricsFrame>> LyricsFrames;
    bool LyricsHasTimeStamp = false;
    bool InhibitTracksForRandomSelection = false;
    const TID3TextEncoding* ANSIEncoding;  // system code page; not owned
    const TID3TextEncoding* UTF8Encoding;  // for Lyrics3 fields written; not owned

    // Back to the state after construction; frees every frame.
    void Clear();

    // Reads the file's tag and the Lyrics3 block in front of it. A longer title, artist or
    // album of the block replaces the tag's when it contains it. Never changes the file.
    int LoadFromFile(const std::u16string& FileName,
                     cuiyu::FileSystem& fs = cuiyu::nativeFileSystem());
    // LoadFromFile for the file `Name` of a folder held open (a listing's tracks); FileName is its
    // whole path.
    int LoadFromFile(cuiyu::OpenFolder& Folder, const std::u16string& Name,
                     const std::u16string& FileName,
                     cuiyu::FileSystem& fs = cuiyu::nativeFileSystem());
    // Parses 128 bytes read from the stream's current position.
    int LoadFromStream(cuiyu::FileStream& TagStream);

    // Writes the fields as a tag over the file's tag, or appends one; with WriteLyricsTag the
    // old tag and block are removed first and a new block is written in front of the new tag.
    // Creates the file when it does not exist.
    int SaveToFile(const std::u16string& FileName, bool WriteLyricsTag,
                   cuiyu::FileSystem& fs = cuiyu::nativeFileSystem());
    // Expects the stream 128 bytes before its end (at its start when it is shorter).
    int SaveToStream(cuiyu::FileStream& TagStream);

    // Reads the block in front of the stream's last 128 bytes: 0 when a field was read,
    // ID3V1LIBRARY_ERROR when there is no block or its size digits are not a number.
    int LoadLyricsTag(cuiyu::FileStream& TagStream);
    // Appends a new block at the end of the stream, replacing a block that ends it.
    int LyricsTagSaveToStream(cuiyu::FileStream& TagStream);

    // Appends a frame with empty data; nullptr when it could not be made.
    TID3LyricsFrame* AddLyricsFrame(const std::u16string& ID);
    // The first frame with exactly this id, or nullptr.
    TID3LyricsFrame* FindLyricsFrame(const std::u16string& ID) const;
    bool DeleteLyricsFrame(int Index);

    // The Lyrics property: the data of the last "LYR" frame. Setting replaces the first "LYR"
    // frame's data, deletes it for empty text, or appends one.
    std::u16string GetLyrics() const;
    void SetLyrics(const std::u16string& Text);

  private:
    int loadFromOpenedFile(cuiyu::FileStream* file, const std::u16string& FileName,
                           cuiyu::FileSystem& fs);
    enum class LyricsBlockRead { FieldsRead, NoBlock, Failed };
    LyricsBlockRead readLyricsBlock(cuiyu::FileStream& stream);
    // The whole block, or nothing when a size does not fit its digits.
    bool renderLyricsBlock(std::string& block) const;
    TID3v1TagData renderTag() const;
};

// Text of a record field: the bytes up to the first zero, at most MaxLength, decoded with the
// system code page. Nothing is trimmed.
std::u16string PAnsiCharToAnsiString(const char* P, std::size_t MaxLength);
// Copies the first MaxLength bytes of Source's system code page form to Dest, nothing after
// them; callers zero Dest first. The cut may split a double-byte character.
void AnsiStringToPAnsiChar(const std::u16string& Source, char* Dest, std::size_t MaxLength);

// 0 to 147 give the table's name, anything else "Other".
std::u16string ID3GenreDataToString(std::uint8_t GenreIndex);
// The index of the equal name (case-sensitive; "Psychadelic" counts as "Psychedelic"); any
// other text, numbers included, gives 12 ("Other").
std::uint8_t ID3GenreStringToData(const std::u16string& Genre);

// Zero-filled decimal forms of at least 5 (field size) and 6 (block size) characters.
std::string NumberToFieldSize(int Value);
std::string NumberToTagSize(int Value);

// Cuts the tag, with the Lyrics3 block in front of it, off the end of the file in place.
int ID3v1RemoveTag(const std::u16string& FileName,
                   cuiyu::FileSystem& fs = cuiyu::nativeFileSystem());

}  // namespace cuiyu::id3v1
