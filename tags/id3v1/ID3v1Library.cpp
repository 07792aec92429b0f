/*
 * Reads and writes the 128-byte tag at the end of a file, together with the Lyrics3 v2 block that
 * may stand directly in front of it. A load takes the tag first and the block second, because the
 * block's album, artist and title are weighed against the values the tag gave. A save renders from
 * the same fields: with lyrics, SaveToFile calls ID3v1RemoveTag and then appends block and tag;
 * without, the existing tag is overwritten or a new one appended. Loading, saving and removal
 * share findLyricsBlock, which works backwards from the end of the stream.
 */
#include "tags/id3v1/ID3v1Library.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <optional>

#include "platform/CodePage.h"
#include "platform/TailBufferedStream.h"
#include "platform/Text.h"

namespace cuiyu::id3v1 {

// The position in this table is the genre byte on disk (17 is "Rock"), so entries must not be
// moved or dropped. The spelling counts too: ID3GenreStringToData looks names up by exact
// comparison.
const std::array<std::u16string_view, 148> ID3Genres = {
    u"Blues",
    u"Classic Rock",
    u"Country",
    u"Dance",
    u"Disco",
    u"Funk",
    u"Grunge",
    u"Hip-Hop",
    u"Jazz",
    u"Metal",
    u"New Age",
    u"Oldies",
    u"Other",
    u"Pop",
    u"R&B",
    u"Rap",
    u"Reggae",
    u"Rock",
    u"Techno",
    u"Industrial",
    u"Alternative",
    u"Ska",
    u"Death Metal",
    u"Pranks",
    u"Soundtrack",
    u"Euro-Techno",
    u"Ambient",
    u"Trip-Hop",
    u"Vocal",
    u"Jazz+Funk",
    u"Fusion",
    u"Trance",
    u"Classical",
    u"Instrumental",
    u"Acid",
    u"House",
    u"Game",
    u"Sound Clip",
    u"Gospel",
    u"Noise",
    u"AlternRock",
    u"Bass",
    u"Soul",
    u"Punk",
    u"Space",
    u"Meditative",
    u"Instrumental Pop",
    u"Instrumental Rock",
    u"Ethnic",
    u"Gothic",
    u"Darkwave",
    u"Techno-Industrial",
    u"Electronic",
    u"Pop-Folk",
    u"Eurodance",
    u"Dream",
    u"Southern Rock",
    u"Comedy",
    u"Cult",
    u"Gangsta",
    u"Top 40",
    u"Christian Rap",
    u"Pop/Funk",
    u"Jungle",
    u"Native American",
    u"Cabaret",
    u"New Wave",
    u"Psychedelic",
    u"Rave",
    u"Showtunes",
    u"Trailer",
    u"Lo-Fi",
    u"Tribal",
    u"Acid Punk",
    u"Acid Jazz",
    u"Polka",
    u"Retro",
    u"Musical",
    u"Rock & Roll",
    u"Hard Rock",
    u"Folk",
    u"Folk-Rock",
    u"National Folk",
    u"Swing",
    u"Fast Fusion",
    u"Bebob",
    u"Latin",
    u"Revival",
    u"Celtic",
    u"Bluegrass",
    u"Avantgarde",
    u"Gothic Rock",
    u"Progressive Rock",
    u"Psychedelic Rock",
    u"Symphonic Rock",
    u"Slow Rock",
    u"Big Band",
    u"Chorus",
    u"Easy Listening",
    u"Acoustic",
    u"Humour",
    u"Speech",
    u"Chanson",
    u"Opera",
    u"Chamber Music",
    u"Sonata",
    u"Symphony",
    u"Booty Bass",
    u"Primus",
    u"Porn Groove",
    u"Satire",
    u"Slow Jam",
    u"Club",
    u"Tango",
    u"Samba",
    u"Folklore",
    u"Ballad",
    u"Power Ballad",
    u"Rhythmic Soul",
    u"Freestyle",
    u"Duet",
    u"Punk Rock",
    u"Drum Solo",
    u"A capella",
    u"Euro-House",
    u"Dance Hall",
    u"Goa",
    u"Drum & Bass",
    u"Club-House",
    u"Hardcore",
    u"Terror",
    u"Indie",
    u"BritPop",
    u"Negerpunk",
    u"Polsk Punk",
    u"Beat",
    u"Christian Gangsta Rap",
    u"Heavy Metal",
    u"Black Metal",
    u"Crossover",
    u"Contemporary Christian",
    u"Christian Rock",
    u"Merengue",
    u"Salsa",
    u"Trash Metal",
    u"Anime",
    u"JPop",
    u"SynthPop",
};

namespace {

// The index of "Other" in ID3Genres, the fallback in both directions: for a byte beyond the table
// and for a name not in it.
constexpr std::uint8_t kGenreOther = 12;
constexpr std::int64_t kTagSize = ID3V1TAGSIZE;
// The block's size digits and end marker, between the block's fields and the tag.
constexpr std::int64_t kLyricsTrailerSize = 15;
// How much of a file's end a load reads at once: the tag and the Lyrics3 trailer, no more. Few
// files carry a block, which is then read where it lies; a longer read for every track of a
// listing costs more than those few reads do.
constexpr std::size_t kLoadTailSize = kTagSize + kLyricsTrailerSize;
// Three bytes of id and five digits; the data follow directly.
constexpr std::int64_t kFieldHeaderSize = 8;  // id and size digits
// The largest numbers that five and six digits can hold. A longer number would push the bytes
// behind it out of place, so renderLyricsBlock refuses it.
constexpr int kMaxFieldSize = 99999;
constexpr int kMaxBlockSize = 999999;

// The constructor stores plain pointers to this object and to kUtf8Encoding, so both have to
// outlive the tags that use them; as namespace constants they do.
const TID3TextEncoding kAnsiEncoding = {
    [](std::u16string_view text) { return cuiyu::ansiEncode(text); },
    [](std::string_view bytes) { return cuiyu::ansiDecode(bytes); },
};

const TID3TextEncoding kUtf8Encoding = {
    [](std::u16string_view text) { return cuiyu::toUtf8(text); },
    [](std::string_view bytes) { return cuiyu::fromUtf8(bytes); },
};

// Leaves the stream just behind the bytes read, which lets a caller go on with readExact for what
// follows. A negative offset fails before the stream is touched.
bool readAt(FileStream& stream, std::int64_t offset, void* buffer, std::size_t count) {
    return offset >= 0 && stream.seek(offset, SeekOrigin::Begin) && stream.readExact(buffer, count);
}

template <std::size_t N>
bool equals(const std::array<char, N>& bytes, std::string_view text) {
    // The length is compared first, so memcmp cannot run past a shorter text. The arrays carry no
    // terminating zero.
    return text.size() == N && std::memcmp(bytes.data(), text.data(), N) == 0;
}

// Exactly the given digits, all ASCII: a block with anything else in a size field is not one
// this unit trusts.
template <std::size_t N>
std::optional<int> parseDigits(const std::array<char, N>& digits) {
    // Leading zeros are normal: "00042" gives 42. The size fields have five or six digits, so the
    // value stays below 1,000,000 and cannot overflow.
    int value = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        value = value * 10 + (c - '0');
    }
    return value;
}

// Pads on the left, so 42 in width 5 becomes "00042". A number with more digits than width comes
// out whole and too long; the caller has to check the range first.
std::string zeroFilled(int value, std::size_t width) {
    std::string text = std::to_string(value);
    if (text.size() < width) {
        text.insert(0, width - text.size(), '0');
    }
    return text;
}

// Where a Lyrics3 v2 block in front of the last `tagSize` bytes of the stream begins, with
// nullopt for no block. A size that is not a number sets sizeNotNumber. Sizes pointing in front
// of the file or into the trailer itself mean no block.
std::optional<std::int64_t> findLyricsBlock(FileStream& stream, std::int64_t fileSize,
                                            std::int64_t tagSize, bool& sizeNotNumber) {
    sizeNotNumber = false;
    // With a file of 10,000 bytes and a tagSize of 128 the trailer starts at 9857: six size digits
    // there, the end marker at 9863. Digits "000200" then put the beginning of the block at 9657.
    const std::int64_t trailer = fileSize - tagSize - kLyricsTrailerSize;
    if (trailer < 0) {
        return std::nullopt;
    }
    TID3LyricsTagIDEnd endId{};
    // The end marker is checked before the digits. Without it those six bytes are ordinary file
    // content, and reporting them as a bad size would make loading fail for files that have no
    // block.
    if (!readAt(stream, trailer + 6, endId.data(), endId.size()) ||
        !equals(endId, ID3LYRICSTAGIDEND)) {
        return std::nullopt;
    }
    TID3LyricsTagSize sizeDigits{};
    if (!readAt(stream, trailer, sizeDigits.data(), sizeDigits.size())) {
        return std::nullopt;
    }
    const std::optional<int> size = parseDigits(sizeDigits);
    if (!size) {
        sizeNotNumber = true;
        return std::nullopt;
    }
    const std::int64_t begin = trailer - *size;
    // The size counts the begin marker but not the trailer, so a value smaller than the marker
    // cannot describe a block.
    if (*size < static_cast<int>(ID3LYRICSTAGIDSTART.size()) || begin < 0) {
        return std::nullopt;
    }
    TID3LyricsTagIDStart startId{};
    if (!readAt(stream, begin, startId.data(), startId.size()) ||
        !equals(startId, ID3LYRICSTAGIDSTART)) {
        return std::nullopt;
    }
    return begin;
}

}  // namespace

std::u16string PAnsiCharToAnsiString(const char* P, std::size_t MaxLength) {
    if (P == nullptr) {
        return {};
    }
    // A text that fills its field has no terminating zero; then all MaxLength bytes are taken.
    // Otherwise everything from the first zero on is ignored.
    const void* zero = std::memchr(P, 0, MaxLength);
    const std::size_t length =
        zero == nullptr ? MaxLength : static_cast<std::size_t>(static_cast<const char*>(zero) - P);
    return cuiyu::ansiDecode(std::string_view(P, length));
}

// Writes neither padding nor a terminating zero: behind a short text Dest keeps what it held, so
// it should be zeroed beforehand. The limit counts encoded bytes, not characters.
void AnsiStringToPAnsiChar(const std::u16string& Source, char* Dest, std::size_t MaxLength) {
    const std::string bytes = cuiyu::ansiEncode(Source);
    std::memcpy(Dest, bytes.data(), std::min(MaxLength, bytes.size()));
}

// Bytes 148 to 255 lie beyond the table and read as "Other"; saving such a tag again therefore
// writes 12.
std::u16string ID3GenreDataToString(std::uint8_t GenreIndex) {
    return std::u16string(GenreIndex < ID3Genres.size() ? ID3Genres[GenreIndex]
                                                        : ID3Genres[kGenreOther]);
}

std::uint8_t ID3GenreStringToData(const std::u16string& Genre) {
    // The spelling "Psychadelic" is accepted for entry 67. Any other name has to match exactly,
    // including case; an empty or unknown one becomes 12.
    const std::u16string_view name =
        Genre == u"Psychadelic" ? std::u16string_view(u"Psychedelic") : std::u16string_view(Genre);
    const auto found = std::find(ID3Genres.begin(), ID3Genres.end(), name);
    return found == ID3Genres.end() ? kGenreOther
                                    : static_cast<std::uint8_t>(found - ID3Genres.begin());
}

// The width comes from the array type that parseDigits reads back, so writer and reader agree on
// it: 300 becomes "00300".
std::string NumberToFieldSize(int Value) {
    return zeroFilled(Value, TID3LyricsFieldSize{}.size());
}

std::string NumberToTagSize(int Value) {
    return zeroFilled(Value, TID3LyricsTagSize{}.size());
}

TID3v1Tag::TID3v1Tag() : ANSIEncoding(&kAnsiEncoding), UTF8Encoding(&kUtf8Encoding) {}

TID3v1Tag::~TID3v1Tag() {
    Clear();
}

// Both LoadFromFile overloads start here, so that a file that cannot be opened or has no tag does
// not show the values of the one loaded before.
void TID3v1Tag::Clear() {
    FileName.clear();
    Title.clear();
    Artist.clear();
    Album.clear();
    Year.clear();
    Comment.clear();
    Genre.clear();
    Loaded = false;
    Revision1 = false;
    LyricsHasTimeStamp = false;
    InhibitTracksForRandomSelection = false;
    Track = 0;
    // Destroys the frames, so pointers obtained from AddLyricsFrame or FindLyricsFrame are invalid
    // afterwards.
    while (!LyricsFrames.empty()) {
        LyricsFrames.pop_back();
    }
}

int TID3v1Tag::LoadFromFile(const std::u16string& FileName, FileSystem& fs) {
    Clear();
    // The opened stream is a temporary that lives until the call returns. Keeping the raw pointer
    // in a variable for a later statement would leave it dangling.
    return loadFromOpenedFile(fs.openFile(FileName, OpenMode::Read).get(), FileName, fs);
}

// Opens Name through the folder. FileName is not used for opening: it answers the existence
// question after a failed open and is what the tag remembers after a successful load.
int TID3v1Tag::LoadFromFile(OpenFolder& Folder, const std::u16string& Name,
                            const std::u16string& FileName, FileSystem& fs) {
    Clear();
    return loadFromOpenedFile(Folder.openForReading(Name).get(), FileName, fs);
}

// `file`: the file opened for reading, or nullptr when it could not be.
int TID3v1Tag::loadFromOpenedFile(FileStream* file, const std::u16string& FileName,
                                  FileSystem& fs) {
    if (file == nullptr) {
        // Asked only now: a listing opens every track, and the question costs a call each.
        return fs.fileExists(FileName) ? ID3V1LIBRARY_ERROR : ID3V1LIBRARY_ERROR_OPENING_FILE;
    }
    // The tag, the Lyrics3 trailer and a usual Lyrics3 block come from one read.
    cuiyu::TailBufferedStream stream(*file, kLoadTailSize);
    // Stands for "no tag" until LoadFromStream says otherwise; a file shorter than 128 bytes keeps
    // this result.
    int result = ID3V1LIBRARY_ERROR;
    const std::int64_t size = stream.size();
    if (size < 0) {
        return ID3V1LIBRARY_ERROR;
    }
    if (size >= kTagSize) {
        if (!stream.seek(size - kTagSize, SeekOrigin::Begin)) {
            return ID3V1LIBRARY_ERROR;
        }
        result = LoadFromStream(stream);
    }
    if (result == ID3V1LIBRARY_SUCCESS) {
        this->FileName = FileName;
    }
    // Has to follow the tag, whose values the block's fields are compared with, and runs even when
    // no tag was found. A missing block leaves the result alone. A damaged one turns it into an
    // error, though the fields read up to then, Loaded and FileName stay set.
    if (readLyricsBlock(stream) == LyricsBlockRead::Failed) {
        return ID3V1LIBRARY_ERROR;
    }
    return result;
}

// Reads from the current position and does not look for the tag itself; the caller must have moved
// to its first byte, as loadFromOpenedFile does.
int TID3v1Tag::LoadFromStream(FileStream& TagStream) {
    Loaded = false;
    std::array<char, ID3V1TAGSIZE> buffer{};
    const std::int64_t position = TagStream.position();
    const std::int64_t size = TagStream.size();
    if (size < 0) {
        Clear();
        return ID3V1LIBRARY_ERROR_READING_FILE;
    }
    // Tells a failed read from a stream that simply ends early: with 50 bytes left, 50 are
    // expected and the rest of the buffer stays zero. A position behind the end gives 0 instead of
    // a negative count.
    const std::size_t expected =
        static_cast<std::size_t>(std::clamp<std::int64_t>(size - position, 0, kTagSize));
    if (TagStream.read(buffer.data(), buffer.size()) < expected) {
        Clear();
        return ID3V1LIBRARY_ERROR_READING_FILE;
    }
    TID3v1TagData data{};
    std::memcpy(&data, buffer.data(), sizeof data);
    // Without the identifier Loaded is false, but the other fields are left as they were; the read
    // failures above clear them.
    if (!equals(data.Identifier, ID3V1TAGID)) {
        return ID3V1LIBRARY_ERROR;
    }
    Title = PAnsiCharToAnsiString(data.Title.data(), data.Title.size());
    Artist = PAnsiCharToAnsiString(data.Artist.data(), data.Artist.size());
    Album = PAnsiCharToAnsiString(data.Album.data(), data.Album.size());
    Year = PAnsiCharToAnsiString(data.Year.data(), data.Year.size());
    Comment = PAnsiCharToAnsiString(data.Comment.data(), data.Comment.size());
    Genre = ID3GenreDataToString(data.Genre);
    // A zero at comment byte 28 marks the revision that keeps a track number in byte 29. The
    // comment text ended at that zero or earlier, so the track byte does not show up in it. A
    // short comment without a track number also counts as this revision, with track 0.
    Revision1 = data.Comment[28] == 0;
    Track = Revision1 ? static_cast<std::uint8_t>(data.Comment[29]) : 0;
    Loaded = true;
    return ID3V1LIBRARY_SUCCESS;
}

// Appends the block's fields to LyricsFrames without emptying it first. A block with no field in
// it is reported as NoBlock, and frames read before a failure are kept.
TID3v1Tag::LyricsBlockRead TID3v1Tag::readLyricsBlock(FileStream& stream) {
    const std::int64_t fileSize = stream.size();
    if (fileSize < 0) {
        return LyricsBlockRead::NoBlock;
    }
    bool sizeNotNumber = false;
    const std::optional<std::int64_t> begin =
        findLyricsBlock(stream, fileSize, kTagSize, sizeNotNumber);
    if (!begin) {
        return sizeNotNumber ? LyricsBlockRead::Failed : LyricsBlockRead::NoBlock;
    }
    const std::int64_t end = fileSize - kTagSize - kLyricsTrailerSize;
    // For a block from 9657 to 9857 the fields start at 9668, behind the 11-byte begin marker. A
    // field with size "00050" there has its data at 9676 and the next header at 9726.
    std::int64_t position = *begin + static_cast<std::int64_t>(ID3LYRICSTAGIDSTART.size());
    LyricsBlockRead result = LyricsBlockRead::NoBlock;
    // A field never reaches past the block: a header that does not fit ends the reading, data
    // running past the size digits are cut there.
    while (end - position >= kFieldHeaderSize) {
        TID3LyricsFrameID id{};
        TID3LyricsFieldSize sizeDigits{};
        if (!readAt(stream, position, id.data(), id.size()) ||
            !stream.readExact(sizeDigits.data(), sizeDigits.size())) {
            return LyricsBlockRead::Failed;
        }
        const std::optional<int> size = parseDigits(sizeDigits);
        if (!size) {
            return LyricsBlockRead::Failed;
        }
        // The frame joins the list before its data are read, so a failure below leaves it there
        // empty; renderLyricsBlock leaves out frames without data.
        TID3LyricsFrame* frame = AddLyricsFrame(cuiyu::fromLatin1(std::string_view(id.data(), 3)));
        if (frame == nullptr) {
            return LyricsBlockRead::Failed;
        }
        position += kFieldHeaderSize;
        // The digits limit the size to 99999 and the rest of the block limits it further, so a
        // wrong size cannot cause a huge allocation or take in the trailer.
        std::string bytes(static_cast<std::size_t>(std::min<std::int64_t>(*size, end - position)),
                          '\0');
        if (!stream.readExact(bytes.data(), bytes.size())) {
            return LyricsBlockRead::Failed;
        }
        frame->Data = cuiyu::fromLatin1(bytes);
        if (frame->ID == u"IND") {
            // Data "110" mean lyrics present, time stamps present, random selection not inhibited.
            // The first digit is not read: whether there are lyrics follows from an LYR frame.
            // Missing digits count as not set.
            LyricsHasTimeStamp = frame->Data.size() > 1 && frame->Data[1] == u'1';
            InhibitTracksForRandomSelection = frame->Data.size() > 2 && frame->Data[2] == u'1';
        } else if (frame->ID == u"EAL") {
            // The tag's field holds 30 bytes at most, and the block can carry the full text. It is
            // taken over only where it contains the loaded value: "Live" becomes "Live in Town"
            // but is not replaced by "Studio". An empty field stays empty. EAR and ETT follow the
            // same rule.
            if (!Album.empty() && cuiyu::contains(frame->Data, Album)) {
                Album = frame->Data;
            }
        } else if (frame->ID == u"EAR") {
            if (!Artist.empty() && cuiyu::contains(frame->Data, Artist)) {
                Artist = frame->Data;
            }
        } else if (frame->ID == u"ETT") {
            if (!Title.empty() && cuiyu::contains(frame->Data, Title)) {
                Title = frame->Data;
            }
        }
        result = LyricsBlockRead::FieldsRead;
        // Adds the size as written, not as cut. After a cut, position lies behind end, the
        // difference is negative and the loop stops.
        position += *size;
    }
    return result;
}

// Expects the block in front of the stream's last 128 bytes, wherever the stream is positioned. No
// block, an empty block and a damaged one all give the same error.
int TID3v1Tag::LoadLyricsTag(FileStream& TagStream) {
    return readLyricsBlock(TagStream) == LyricsBlockRead::FieldsRead ? ID3V1LIBRARY_SUCCESS
                                                                     : ID3V1LIBRARY_ERROR;
}

TID3LyricsFrame* TID3v1Tag::AddLyricsFrame(const std::u16string& ID) {
    // A failed allocation of the frame itself gives nullptr, which readLyricsBlock and SetLyrics
    // check for; copying the ID or growing the list may still throw.
    std::unique_ptr<TID3LyricsFrame> frame(new (std::nothrow) TID3LyricsFrame);
    if (!frame) {
        return nullptr;
    }
    frame->ID = ID;
    LyricsFrames.push_back(std::move(frame));
    // The list owns the frame. The pointer survives later additions, because growing moves the
    // owning pointers and not the frames, and it ends with DeleteLyricsFrame or Clear.
    return LyricsFrames.back().get();
}

// Gives the first frame with this ID; several may share one, since AddLyricsFrame does not look
// for duplicates. The frame remains owned by the tag.
TID3LyricsFrame* TID3v1Tag::FindLyricsFrame(const std::u16string& ID) const {
    for (const auto& frame : LyricsFrames) {
        if (frame->ID == ID) {
            return frame.get();
        }
    }
    return nullptr;
}

bool TID3v1Tag::DeleteLyricsFrame(int Index) {
    if (Index < 0 || static_cast<std::size_t>(Index) >= LyricsFrames.size()) {
        return false;
    }
    // Frames behind Index move down by one, so indexes remembered from before no longer fit.
    LyricsFrames.erase(LyricsFrames.begin() + Index);
    return true;
}

std::u16string TID3v1Tag::GetLyrics() const {
    // Searched from the back: of several LYR frames the last one counts.
    for (auto it = LyricsFrames.rbegin(); it != LyricsFrames.rend(); ++it) {
        if ((*it)->ID == u"LYR") {
            return (*it)->Data;
        }
    }
    return {};
}

// Empty text removes the frame instead of leaving an empty one, because renderLyricsBlock takes
// the mere presence of an LYR frame as "has lyrics". The loop may delete by index since it returns
// right afterwards.
void TID3v1Tag::SetLyrics(const std::u16string& Text) {
    for (std::size_t i = 0; i < LyricsFrames.size(); ++i) {
        if (LyricsFrames[i]->ID == u"LYR") {
            if (Text.empty()) {
                DeleteLyricsFrame(static_cast<int>(i));
            } else {
                LyricsFrames[i]->Data = Text;
            }
            return;
        }
    }
    if (TID3LyricsFrame* frame = Text.empty() ? nullptr : AddLyricsFrame(u"LYR")) {
        frame->Data = Text;
    }
}

// Builds the whole block in memory, so a false result costs nothing on disk. The flags come first,
// computed from the current state.
bool TID3v1Tag::renderLyricsBlock(std::string& block) const {
    block.assign(ID3LYRICSTAGIDSTART);
    block += INDFieldID;
    block += FindLyricsFrame(u"LYR") != nullptr ? '1' : '0';
    block += LyricsHasTimeStamp ? '1' : '0';
    block += InhibitTracksForRandomSelection ? '1' : '0';
    for (const auto& frame : LyricsFrames) {
        // A loaded IND frame is passed over, as its flags were already written above from the
        // members; writing it too would give the block a second, possibly outdated one.
        if (frame->Data.empty() || frame->ID == u"IND") {
            continue;
        }
        // A field id is three bytes on disk; anything else would shift every field after it.
        const std::string id = ANSIEncoding->GetBytes(frame->ID);
        if (frame->ID.size() != 3 || id.size() < 3) {
            continue;
        }
        std::string data;
        // For EAL, EAR and ETT the frame merely decides that the field is written. The text comes
        // from the tag's own member, so a changed Album reaches the block without anyone updating
        // the frame.
        if (frame->ID == u"EAL") {
            data = UTF8Encoding->GetBytes(Album);
        } else if (frame->ID == u"EAR") {
            data = UTF8Encoding->GetBytes(Artist);
        } else if (frame->ID == u"ETT") {
            data = UTF8Encoding->GetBytes(Title);
        } else {
            data = UTF8Encoding->GetBytes(frame->Data);
        }
        // Measured after encoding, since the size digits count bytes: a text of fewer than 99999
        // characters can still be too long.
        if (data.size() > static_cast<std::size_t>(kMaxFieldSize)) {
            return false;
        }
        block.append(id, 0, 3);
        block += NumberToFieldSize(static_cast<int>(data.size()));
        block += data;
        if (block.size() > static_cast<std::size_t>(kMaxBlockSize)) {
            return false;
        }
    }
    // Taken before the digits are added, so it covers the begin marker and the fields but not the
    // trailer, just as findLyricsBlock reckons back. A block of 200 bytes gets "000200".
    block += NumberToTagSize(static_cast<int>(block.size()));
    block += ID3LYRICSTAGIDEND;
    return true;
}

int TID3v1Tag::LyricsTagSaveToStream(FileStream& TagStream) {
    std::string block;
    // Rendering comes before the first change to the stream, so a block that is too large leaves
    // an old one intact.
    if (!renderLyricsBlock(block)) {
        return ID3V1LIBRARY_ERROR;
    }
    const std::int64_t fileSize = TagStream.size();
    if (fileSize < 0) {
        return ID3V1LIBRARY_ERROR;
    }
    bool sizeNotNumber = false;
    // With a tagSize of 0 an old block is recognised only at the very end of the stream; a tag
    // behind it has to be gone by now.
    const std::optional<std::int64_t> oldBlock =
        findLyricsBlock(TagStream, fileSize, 0, sizeNotNumber);
    if (sizeNotNumber) {
        return ID3V1LIBRARY_ERROR;
    }
    if (oldBlock && !TagStream.setSize(*oldBlock)) {
        return ID3V1LIBRARY_ERROR;
    }
    if (!TagStream.seek(0, SeekOrigin::End) || !TagStream.write(block.data(), block.size())) {
        return ID3V1LIBRARY_ERROR;
    }
    return ID3V1LIBRARY_SUCCESS;
}

TID3v1TagData TID3v1Tag::renderTag() const {
    // The zeros matter: AnsiStringToPAnsiChar does not pad, and the test on Comment[28] depends on
    // untouched bytes. A comment of 29 bytes fills that place, and the track number is then left
    // out.
    TID3v1TagData data{};
    std::memcpy(data.Identifier.data(), ID3V1TAGID.data(), data.Identifier.size());
    AnsiStringToPAnsiChar(Title, data.Title.data(), data.Title.size());
    AnsiStringToPAnsiChar(Artist, data.Artist.data(), data.Artist.size());
    AnsiStringToPAnsiChar(Album, data.Album.data(), data.Album.size());
    AnsiStringToPAnsiChar(Year, data.Year.data(), data.Year.size());
    AnsiStringToPAnsiChar(Comment, data.Comment.data(), data.Comment.size());
    data.Genre = ID3GenreStringToData(Genre);
    // The comment decides the version: up to 28 bytes leave room for the track number.
    if (data.Comment[28] == 0) {
        data.Comment[29] = static_cast<char>(Track);
    }
    return data;
}

// Checks the 128 bytes at the current position for a tag, so the caller has to stand where one
// would begin.
int TID3v1Tag::SaveToStream(FileStream& TagStream) {
    std::array<char, ID3V1TAGSIZE> buffer{};
    const std::int64_t position = TagStream.position();
    const std::int64_t size = TagStream.size();
    if (size < 0) {
        return ID3V1LIBRARY_ERROR_READING_FILE;
    }
    const std::size_t expected =
        static_cast<std::size_t>(std::clamp<std::int64_t>(size - position, 0, kTagSize));
    const std::size_t got = TagStream.read(buffer.data(), buffer.size());
    if (got < expected) {
        return ID3V1LIBRARY_ERROR_READING_FILE;
    }
    const bool overwrite = got == buffer.size() &&
                           std::memcmp(buffer.data(), ID3V1TAGID.data(), ID3V1TAGID.size()) == 0;
    // The read has moved the stream 128 bytes on, so stepping back the same distance lands on the
    // old tag. In any other case the new tag is appended: a file of 1,000 bytes without one grows
    // to 1,128.
    if (!(overwrite ? TagStream.seek(-kTagSize, SeekOrigin::Current)
                    : TagStream.seek(0, SeekOrigin::End))) {
        return ID3V1LIBRARY_ERROR_WRITING_FILE;
    }
    const TID3v1TagData data = renderTag();
    if (!TagStream.write(&data, sizeof data)) {
        return ID3V1LIBRARY_ERROR_WRITING_FILE;
    }
    return ID3V1LIBRARY_SUCCESS;
}

int TID3v1Tag::SaveToFile(const std::u16string& FileName, bool WriteLyricsTag, FileSystem& fs) {
    // A block whose sizes do not fit their digits is refused before the file is touched.
    if (WriteLyricsTag) {
        // Rendered merely as a test and then dropped; LyricsTagSaveToStream renders it again for
        // writing.
        std::string block;
        if (!renderLyricsBlock(block)) {
            return ID3V1LIBRARY_ERROR;
        }
        // Comes before the open below because LyricsTagSaveToStream looks for an old block at the
        // very end of the file, where a tag would hide it.
        ID3v1RemoveTag(FileName, fs);
    }
    const std::unique_ptr<FileStream> stream = fs.fileExists(FileName)
                                                   ? fs.openFile(FileName, OpenMode::ReadWrite)
                                                   : fs.openFile(FileName, OpenMode::CreateNew);
    if (!stream) {
        return ID3V1LIBRARY_ERROR_OPENING_FILE;
    }
    int result = ID3V1LIBRARY_SUCCESS;
    if (WriteLyricsTag) {
        LyricsTagSaveToStream(*stream);
        // The tag goes behind the block: a load expects it in the last 128 bytes and the block
        // directly in front.
        const TID3v1TagData data = renderTag();
        if (!stream->seek(0, SeekOrigin::End) || !stream->write(&data, sizeof data)) {
            result = ID3V1LIBRARY_ERROR_WRITING_FILE;
        }
    } else {
        const std::int64_t size = stream->size();
        if (size < 0) {
            return ID3V1LIBRARY_ERROR_READING_FILE;
        }
        // A file of 50 bytes is read from 0 instead of -78; SaveToStream finds no full tag there
        // and appends one.
        if (!stream->seek(std::max<std::int64_t>(size - kTagSize, 0), SeekOrigin::Begin)) {
            return ID3V1LIBRARY_ERROR_READING_FILE;
        }
        result = SaveToStream(*stream);
    }
    if (result == ID3V1LIBRARY_SUCCESS) {
        this->FileName = FileName;
    }
    return result;
}

// Works on the file alone, without a loaded TID3v1Tag. A Lyrics3 block goes only together with a
// tag behind it; without a tag the file is left unchanged and the result is an error.
int ID3v1RemoveTag(const std::u16string& FileName, FileSystem& fs) {
    if (!fs.fileExists(FileName)) {
        return ID3V1LIBRARY_ERROR;
    }
    const std::unique_ptr<FileStream> stream = fs.openFile(FileName, OpenMode::ReadWrite);
    if (!stream) {
        return ID3V1LIBRARY_ERROR_OPENING_FILE;
    }
    const std::int64_t size = stream->size();
    std::array<char, 3> identifier{};
    // A size of -1 from a failed query is also below 128 and ends here.
    if (size < kTagSize ||
        !readAt(*stream, size - kTagSize, identifier.data(), identifier.size()) ||
        !equals(identifier, ID3V1TAGID)) {
        return ID3V1LIBRARY_ERROR;
    }
    bool sizeNotNumber = false;
    // The block lies directly in front of the tag, so one cut at its beginning removes both:
    // 10,000 bytes shrink to 9657 with a block of size 200, to 9872 without one. Size digits that
    // are not a number stop the removal before anything is cut.
    const std::optional<std::int64_t> block =
        findLyricsBlock(*stream, size, kTagSize, sizeNotNumber);
    if (sizeNotNumber) {
        return ID3V1LIBRARY_ERROR;
    }
    // An end marker without a begin marker where its size points is no block: the tag goes
    // alone, so that the file ends up without a tag either way.
    if (!stream->setSize(block.value_or(size - kTagSize))) {
        return ID3V1LIBRARY_ERROR;
    }
    return ID3V1LIBRARY_SUCCESS;
}

}  // namespace cuiyu::id3v1
