/*
 * Checks reading, writing and removing ID3v1 tags and the Lyrics3 v2 block that may stand in front
 * of them, mainly by comparing whole files byte for byte. Small helpers build tags and blocks from
 * raw bytes without the library's own writer, and tables of cases put them into files in temporary
 * folders. A case then runs one library call and compares the result code, the fields and the file
 * afterwards; where faults are planned, it also checks that no stream stays open. The last tests
 * exchange files with TagLib and ffmpeg, for which TagLib is first switched to GBK text.
 */
#include "tags/id3v1/ID3v1Library.h"

#include <gtest/gtest.h>
#include <taglib/id3v1tag.h>
#include <taglib/mpegfile.h>
#include <taglib/tbytevector.h>
#include <taglib/tstring.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "platform/CodePage.h"
#include "platform/Text.h"
#include "tests/support/ByteHelpers.h"
#include "tests/support/FaultPlanFileSystem.h"
#include "tests/support/FileBytes.h"
#include "tests/support/PlatformFiles.h"
#include "tests/support/TempDir.h"

using namespace cuiyu::id3v1;

namespace {

using cuiyu::test::readBytes;
using cuiyu::test::TempDir;
using cuiyu::test::u16;
using cuiyu::test::writeBytes;

// Chinese characters take two bytes each here, so a 30-byte field holds 15 of them; the lengths in
// the cases below are counted on that basis.
std::string gbk(std::u16string_view text) {
    return cuiyu::encodeCodePage(text, cuiyu::kCodePageGbk);
}

// Pads with zeros and also cuts: field("c", 28) is the letter and 27 zeros, while a text longer
// than the size silently loses its end.
std::string field(std::string bytes, std::size_t size) {
    bytes.resize(size, '\0');
    return bytes;
}

// The 128 bytes of a tag from raw field bytes; `comment` is the whole 30-byte area, so callers
// put the version's zero and the track themselves.
struct Record {
    // The defaults matter to the cases. Genre 255 lies outside the genre table and reads as
    // "Other", and an empty comment becomes 30 zeros, which reads as ID3v1.1 with track 0. The
    // identifier comes last so that only the cases with a wrong one need to spell it out.
    explicit Record(std::string title = {}, std::string artist = {}, std::string album = {},
                    std::string year = {}, std::string comment = {}, unsigned char genre = 255,
                    std::string identifier = "TAG")
        : title(std::move(title)),
          artist(std::move(artist)),
          album(std::move(album)),
          year(std::move(year)),
          comment(std::move(comment)),
          genre(genre),
          identifier(std::move(identifier)) {}

    // These are raw bytes as they stand in the file, so Chinese text has to go through gbk()
    // first.
    std::string title, artist, album, year, comment;
    unsigned char genre;
    // Written without padding, so it must be three bytes long for the record to come to 128.
    std::string identifier;

    // The parts add up to 3 + 30 + 30 + 30 + 4 + 30 + 1 = 128 bytes. The comment therefore starts
    // at byte 97 of the record, and the genre is its last byte.
    std::string bytes() const {
        return identifier + field(title, 30) + field(artist, 30) + field(album, 30) +
               field(year, 4) + field(comment, 30) + std::string(1, static_cast<char>(genre));
    }
};

// Gives the whole 30-byte comment area: 28 bytes of text, a zero and the track. In the record
// these last two are bytes 125 and 126; the zero at 125 is what marks the byte after it as a
// track.
std::string v11Comment(const std::string& text, unsigned char track) {
    return field(text, 28) + '\0' + static_cast<char>(track);
}

// Pads with zeros on the left, so digits(22, 6) is "000022". The std::min keeps the unsigned
// subtraction from wrapping when the number is already wider than asked; such a number comes out
// whole, not cut.
std::string digits(std::size_t value, int width) {
    std::string text = std::to_string(value);
    return std::string(static_cast<std::size_t>(width) - std::min<std::size_t>(text.size(), width),
                       '0') +
           text;
}

// A field is its id, the length of its data in five digits and the data, so lyricsField("IND",
// "110") is "IND00003110", 11 bytes. The length counts bytes, not characters.
std::string lyricsField(const std::string& id, const std::string& data) {
    return id + digits(data.size(), 5) + data;
}

// A Lyrics3 v2 block around the given fields, with its size digits and end marker.
std::string lyricsBlock(const std::string& fields) {
    // The size covers the begin marker and the fields but neither its own six digits nor the end
    // marker. With a single three-digit IND field it is 11 + 11 = 22, written "000022", and the
    // whole block takes 22 + 6 + 9 = 37 bytes.
    const std::string block = "LYRICSBEGIN" + fields;
    return block + digits(block.size(), 6) + "LYRICS200";
}

using cuiyu::test::FaultPlanFileSystem;
using cuiyu::test::FaultTarget;

// No write to any file gets through.
void failWrites(FaultPlanFileSystem& fs) {
    fs.plan.limitWrites = FaultTarget::everyFile();
    fs.plan.writeBudget = 0;
    fs.plan.writeFailureSticks = true;
}

using Frames = std::vector<std::pair<std::u16string, std::u16string>>;

// Copies ids and data out of the frame objects so that a list can be compared by value; order and
// repeated ids are kept and so are part of the comparison.
Frames framesOf(const TID3v1Tag& tag) {
    Frames frames;
    for (const auto& frame : tag.LyricsFrames) {
        frames.emplace_back(frame->ID, frame->Data);
    }
    return frames;
}

// tagged.mp3 with a full ID3v1.1 tag, plain.mp3 with none.
void writeTaggedAndPlain(TempDir& dir) {
    // The plain file is 500 bytes long, well over 128, so loading it fails for want of an
    // identifier and not because it is too short.
    writeBytes(dir.file("tagged.mp3"),
               std::string(200, 'x') +
                   Record{"Song", "Bird", "Album", "2020", v11Comment("c", 5), 24}.bytes());
    writeBytes(dir.file("plain.mp3"), std::string(500, 'x'));
}

}  // namespace

// Each case is one file and what a load must make of it. The failing cases expect empty fields,
// although some of their records do hold a title.
TEST(ID3v1Read, Cases) {
    struct Case {
        const char* name;
        std::string file;
        // 0 is success; the expected Loaded and FileName are derived from it in the loop and have
        // no columns of their own.
        int result;
        std::u16string title;
        std::u16string comment;
        bool revision1;
        std::uint8_t track;
        std::u16string genre;
    };
    const std::string audio(300, '\x55');
    // Fifteen characters fill the 30 bytes of a title exactly. Taking only 29 bytes of them leaves
    // a lead byte without its second half, which the reader has to drop.
    const std::string fifteenChinese = gbk(u"竹鸡叫声竹鸡叫声竹鸡叫声竹鸡叫");
    // Revision1 follows from byte 125 alone: zero there means ID3v1.1, even when the track is 0
    // too, and anything else makes the last two bytes part of the comment. That is why 29 letters
    // followed by 7 read as a 30-character comment and track 0. Genre 147 is the last name in the
    // table, so 148 already reads as "Other".
    const Case cases[] = {
        {"all zero", audio + std::string(128, '\0'), ID3V1LIBRARY_ERROR, u"", u"", false, 0, u""},
        {"shorter than a tag", Record{"Song"}.bytes().substr(0, 127), ID3V1LIBRARY_ERROR, u"", u"",
         false, 0, u""},
        {"TAX", audio + Record{"Song", {}, {}, {}, {}, 1, "TAX"}.bytes(), ID3V1LIBRARY_ERROR, u"",
         u"", false, 0, u""},
        {"XAG", audio + Record{"Song", {}, {}, {}, {}, 1, "XAG"}.bytes(), ID3V1LIBRARY_ERROR, u"",
         u"", false, 0, u""},
        {"lower-case tag", audio + Record{"Song", {}, {}, {}, {}, 1, "tag"}.bytes(),
         ID3V1LIBRARY_ERROR, u"", u"", false, 0, u""},
        {"file is only the tag", Record{"Song", {}, {}, {}, v11Comment("c", 3), 24}.bytes(), 0,
         u"Song", u"c", true, 3, u"Soundtrack"},
        {"trailing spaces kept", audio + Record{"Song" + std::string(26, ' ')}.bytes(), 0,
         u"Song" + std::u16string(26, u' '), u"", true, 0, u"Other"},
        {"zero in the middle cuts", audio + Record{std::string("Bird\0Call", 9)}.bytes(), 0,
         u"Bird", u"", true, 0, u"Other"},
        {"15 double-byte characters whole", audio + Record{fifteenChinese}.bytes(), 0,
         u"竹鸡叫声竹鸡叫声竹鸡叫声竹鸡叫", u"", true, 0, u"Other"},
        {"cut double-byte character dropped",
         audio + Record{fifteenChinese.substr(0, 29) + '\0'}.bytes(), 0,
         u"竹鸡叫声竹鸡叫声竹鸡叫声竹鸡", u"", true, 0, u"Other"},
        {"lead byte ends a full field",
         audio + Record{std::string("a") + fifteenChinese.substr(0, 29)}.bytes(), 0,
         u"a竹鸡叫声竹鸡叫声竹鸡叫声竹鸡", u"", true, 0, u"Other"},
        {"bytes 125 and 126 zero",
         audio + Record{"S", {}, {}, {}, v11Comment("note", 0), 147}.bytes(), 0, u"S", u"note",
         true, 0, u"SynthPop"},
        {"ID3v1.1 track", audio + Record{"S", {}, {}, {}, v11Comment("note", 7), 0}.bytes(), 0,
         u"S", u"note", true, 7, u"Blues"},
        {"ID3v1.1 track 255", audio + Record{"S", {}, {}, {}, v11Comment("", 255), 0}.bytes(), 0,
         u"S", u"", true, 255, u"Blues"},
        {"ID3v1.0 30-byte comment",
         audio + Record{"S", {}, {}, {}, std::string(30, 'c'), 148}.bytes(), 0, u"S",
         std::u16string(30, u'c'), false, 0, u"Other"},
        {"ID3v1.0 byte 126 is comment",
         audio + Record{"S", {}, {}, {}, std::string(29, 'c') + '\x07', 67}.bytes(), 0, u"S",
         std::u16string(29, u'c') + u'\x07', false, 0, u"Psychedelic"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        writeBytes(dir.file("a.mp3"), c.file);
        TID3v1Tag tag;
        EXPECT_EQ(tag.LoadFromFile(u16(dir.file("a.mp3"))), c.result);
        EXPECT_EQ(tag.Loaded, c.result == 0);
        // The path is remembered only after a successful load; after a failed one FileName is
        // empty.
        EXPECT_EQ(tag.FileName, c.result == 0 ? u16(dir.file("a.mp3")) : u"");
        EXPECT_EQ(tag.Title, c.title);
        EXPECT_EQ(tag.Comment, c.comment);
        EXPECT_EQ(tag.Revision1, c.revision1);
        EXPECT_EQ(tag.Track, c.track);
        EXPECT_EQ(tag.Genre, c.genre);
        EXPECT_EQ(readBytes(dir.file("a.mp3")), c.file) << "reading never changes the file";
    }
}

TEST(ID3v1Read, AllFieldsOfAChineseTag) {
    TempDir dir;
    // Ten bytes of audio are enough because the tag is found from the end of the file. Genre 12 is
    // the table's own "Other", unlike the values outside the table that merely fall back to it.
    writeBytes(dir.file("a.mp3"),
               std::string(10, 'x') + Record{gbk(u"竹鸡叫声"), gbk(u"山野录音"), gbk(u"鸟鸣"),
                                             "2024", v11Comment(gbk(u"清晨"), 1), 12}
                                          .bytes());
    TID3v1Tag tag;
    ASSERT_EQ(tag.LoadFromFile(u16(dir.file("a.mp3"))), ID3V1LIBRARY_SUCCESS);
    EXPECT_EQ(tag.Title, u"竹鸡叫声");
    EXPECT_EQ(tag.Artist, u"山野录音");
    EXPECT_EQ(tag.Album, u"鸟鸣");
    EXPECT_EQ(tag.Year, u"2024");
    EXPECT_EQ(tag.Comment, u"清晨");
    EXPECT_EQ(tag.Track, 1);
    EXPECT_EQ(tag.Genre, u"Other");
}

// One tag object is loaded several times over, so a load has to reset the fields before it can
// fail; otherwise a file without a tag would show the values of the file before it.
TEST(ID3v1Read, NothingOfAnEarlierFileSurvives) {
    TempDir dir;
    writeTaggedAndPlain(dir);
    TID3v1Tag tag;
    ASSERT_EQ(tag.LoadFromFile(u16(dir.file("tagged.mp3"))), ID3V1LIBRARY_SUCCESS);
    // The tagged file has no lyrics block, so the frame and the flag are set by hand; without them
    // the checks that a load clears both would pass for nothing.
    tag.AddLyricsFrame(u"LYR")->Data = u"la";
    tag.LyricsHasTimeStamp = true;
    EXPECT_EQ(tag.LoadFromFile(u16(dir.file("plain.mp3"))), ID3V1LIBRARY_ERROR);
    EXPECT_FALSE(tag.Loaded);
    EXPECT_EQ(tag.FileName, u"");
    EXPECT_EQ(tag.Title, u"");
    EXPECT_EQ(tag.Artist, u"");
    EXPECT_EQ(tag.Album, u"");
    EXPECT_EQ(tag.Year, u"");
    EXPECT_EQ(tag.Comment, u"");
    EXPECT_EQ(tag.Genre, u"");
    EXPECT_EQ(tag.Track, 0);
    EXPECT_FALSE(tag.Revision1);
    EXPECT_FALSE(tag.LyricsHasTimeStamp);
    EXPECT_TRUE(tag.LyricsFrames.empty());

    // Fills the fields again, so that the failed opening that follows has something to clear.
    ASSERT_EQ(tag.LoadFromFile(u16(dir.file("tagged.mp3"))), ID3V1LIBRARY_SUCCESS);
    EXPECT_EQ(tag.LoadFromFile(u16(dir.file("missing.mp3"))), ID3V1LIBRARY_ERROR_OPENING_FILE);
    EXPECT_EQ(tag.Title, u"");
    EXPECT_EQ(tag.Artist, u"");
    EXPECT_EQ(tag.Track, 0);
}

// A listing reads each track through the folder it holds open: the same fields, errors and
// file name as a load by the whole path.
TEST(ID3v1Read, AFileOfAnOpenFolderLoadsAsByItsPath) {
    TempDir dir;
    writeTaggedAndPlain(dir);
    cuiyu::FileSystem& files = cuiyu::nativeFileSystem();
    const auto folder = files.openFolder(dir.root());
    ASSERT_TRUE(folder);
    TID3v1Tag byPath;
    TID3v1Tag inFolder;
    // Loads one file by both routes and compares the outcomes. Both tags live on from call to
    // call, so values left over from the previous file would show here as well.
    const auto load = [&](const std::string& name) {
        const int expected = byPath.LoadFromFile(u16(dir.file(name)));
        // The name is looked up inside the open folder; the whole path given with it is what
        // FileName must hold afterwards.
        EXPECT_EQ(inFolder.LoadFromFile(*folder, cuiyu::fromUtf8(name), u16(dir.file(name))),
                  expected)
            << name;
        // std::tie builds tuples of references, so all eight members are compared in one go and
        // none is copied.
        EXPECT_EQ(std::tie(inFolder.Loaded, inFolder.FileName, inFolder.Title, inFolder.Artist,
                           inFolder.Album, inFolder.Year, inFolder.Genre, inFolder.Track),
                  std::tie(byPath.Loaded, byPath.FileName, byPath.Title, byPath.Artist,
                           byPath.Album, byPath.Year, byPath.Genre, byPath.Track))
            << name;
        // The result by path is handed back so that the caller can pin its value; comparing the
        // two routes alone would also pass if both were wrong in the same way.
        return expected;
    };
    EXPECT_EQ(load("tagged.mp3"), ID3V1LIBRARY_SUCCESS);
    EXPECT_EQ(inFolder.Title, u"Song");
    EXPECT_EQ(inFolder.FileName, u16(dir.file("tagged.mp3")));
    EXPECT_EQ(load("plain.mp3"), ID3V1LIBRARY_ERROR);
    EXPECT_EQ(inFolder.Title, u"");
    EXPECT_EQ(load("missing.mp3"), ID3V1LIBRARY_ERROR_OPENING_FILE);
}

// The 148 names have the numbers 0 to 147, and numbers above that give "Other". In the other
// direction a name without a match gives 12, which is the number of "Other".
TEST(ID3v1Genres, Conversions) {
    EXPECT_EQ(ID3Genres.size(), 148u);
    const std::pair<std::uint8_t, std::u16string_view> names[] = {
        {0, u"Blues"},        {12, u"Other"},     {24, u"Soundtrack"},  {40, u"AlternRock"},
        {67, u"Psychedelic"}, {85, u"Bebob"},     {123, u"A capella"},  {125, u"Dance Hall"},
        {128, u"Club-House"}, {132, u"BritPop"},  {134, u"Polsk Punk"}, {144, u"Trash Metal"},
        {146, u"JPop"},       {147, u"SynthPop"}, {148, u"Other"},      {255, u"Other"},
    };
    for (const auto& [index, name] : names) {
        EXPECT_EQ(ID3GenreDataToString(index), name) << int(index);
    }
    // A name must match in full and in case: "blues" and "Blues " with a space both give 12. A
    // number written as text is not read as a number, so "24" gives 12 and not 24. The spelling
    // "Psychadelic" is accepted besides the table's own "Psychedelic".
    const std::pair<std::u16string, std::uint8_t> numbers[] = {
        {u"Psychadelic", 67}, {u"Psychedelic", 67}, {u"blues", 12}, {u"24", 12},     {u"", 12},
        {u"Soundtrack", 24},  {u"SynthPop", 147},   {u"Blues", 0},  {u"Blues ", 12}, {u"Other", 12},
    };
    for (const auto& [name, index] : numbers) {
        EXPECT_EQ(ID3GenreStringToData(name), index) << cuiyu::toUtf8(name);
    }
    // Turning every name back into its number shows that none occurs twice, since a repeated name
    // could give back only one of its two numbers.
    for (std::size_t i = 0; i < ID3Genres.size(); ++i) {
        EXPECT_EQ(ID3GenreStringToData(std::u16string(ID3Genres[i])), i) << "names are unique";
    }
}

TEST(ID3v1Read, FailuresCloseTheFileAndLeaveNoValues) {
    TempDir dir;
    const std::string file =
        std::string(300, 'x') + Record("Song", "Bird", {}, {}, v11Comment("", 2), 0).bytes();
    writeBytes(dir.file("a.mp3"), file);
    struct Case {
        const char* name;
        // A plain function pointer is enough because the lambdas capture nothing; each only sets
        // up the plan of the file system it is given, before the load starts.
        void (*fault)(FaultPlanFileSystem&);
        int result;
    };
    // A file that is there but refuses to open gives the general error, while a path that does not
    // exist gives ID3V1LIBRARY_ERROR_OPENING_FILE, as the tests above show. Callers that tell the
    // two apart depend on this difference.
    const Case cases[] = {
        {"cannot be opened", [](FaultPlanFileSystem& fs) { fs.plan.refuseOpen = EACCES; },
         ID3V1LIBRARY_ERROR},
        {"size unknown",
         [](FaultPlanFileSystem& fs) { fs.plan.failSize = FaultTarget::everyFile(); },
         ID3V1LIBRARY_ERROR},
        {"reading fails",
         [](FaultPlanFileSystem& fs) { fs.plan.failReads = FaultTarget::everyFile(); },
         ID3V1LIBRARY_ERROR_READING_FILE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FaultPlanFileSystem fs;
        c.fault(fs);
        TID3v1Tag tag;
        // Values from before the call, so that the checks below prove a clearing and not just an
        // object that was empty all along.
        tag.Title = u"earlier";
        tag.Track = 9;
        EXPECT_EQ(tag.LoadFromFile(u16(dir.file("a.mp3")), fs), c.result);
        EXPECT_FALSE(tag.Loaded);
        EXPECT_EQ(tag.Title, u"");
        EXPECT_EQ(tag.Artist, u"");
        EXPECT_EQ(tag.Track, 0);
        // The count of open streams must be back at zero on the failure paths too; a file left
        // open would hinder later writing or deleting.
        EXPECT_EQ(fs.openStreams, 0);
    }
    EXPECT_EQ(readBytes(dir.file("a.mp3")), file);
}

// The block is looked for directly in front of the last 128 bytes. Its size digits lead back from
// the end marker to where the begin marker has to stand, and the fields are read between the two.
TEST(ID3v1Lyrics, ReadCases) {
    struct Case {
        const char* name;
        std::string beforeTag;  // what stands between the audio and the tag
        std::string title;      // the tag's title bytes
        int result;
        // The frames expected in file order. After an error in the middle of a block, the ones
        // read before it are still in the list.
        Frames frames;
        // The title after the block has had its say: a longer title from an ETT field replaces the
        // tag's own only if it contains it, in the same case, and the tag's title is not empty.
        std::u16string expectedTitle;
        // Taken from the second digit of the IND field, with the inhibit flag taken from the
        // third. An IND field of a single digit sets neither.
        bool timeStamp = false;
        bool inhibit = false;
    };
    // Eleven bytes long, so together with the begin marker it makes 22, the size the hand-written
    // cases below spell out as "000022".
    const std::string ind000 = lyricsField("IND", "000");
    // Two kinds of damage are told apart. If the size is a number but no begin marker stands where
    // it leads, there is no block and the load succeeds. If the six characters are not all digits,
    // the load reports an error, and a sign or a space counts as a wrong character as well. A
    // field whose length runs past the block is cut at its end, so "LYR99999la" gives "la".
    const Case cases[] = {
        {"no block", "", "Song", 0, {}, u"Song"},
        {"indicators 110",
         lyricsBlock(lyricsField("IND", "110")),
         "Song",
         0,
         {{u"IND", u"110"}},
         u"Song",
         true,
         false},
        {"indicators 011",
         lyricsBlock(lyricsField("IND", "011")),
         "Song",
         0,
         {{u"IND", u"011"}},
         u"Song",
         true,
         true},
        {"indicators missing",
         lyricsBlock(lyricsField("IND", "1")),
         "Song",
         0,
         {{u"IND", u"1"}},
         u"Song",
         false,
         false},
        {"longer title containing the tag's",
         lyricsBlock(ind000 + lyricsField("ETT", "My Song Title")),
         "Song",
         0,
         {{u"IND", u"000"}, {u"ETT", u"My Song Title"}},
         u"My Song Title"},
        {"longer title not containing it",
         lyricsBlock(lyricsField("ETT", "Other Words")),
         "Song",
         0,
         {{u"ETT", u"Other Words"}},
         u"Song"},
        {"empty tag title is not replaced",
         lyricsBlock(lyricsField("ETT", "My Song Title")),
         "",
         0,
         {{u"ETT", u"My Song Title"}},
         u""},
        {"case matters",
         lyricsBlock(lyricsField("ETT", "my song title")),
         "Song",
         0,
         {{u"ETT", u"my song title"}},
         u"Song"},
        {"Chinese tag title never matches block bytes",
         lyricsBlock(lyricsField("ETT", cuiyu::toUtf8(u"竹鸡叫声全曲"))),
         gbk(u"竹鸡叫声"),
         0,
         {{u"ETT", cuiyu::fromLatin1(cuiyu::toUtf8(u"竹鸡叫声全曲"))}},
         u"竹鸡叫声"},
        {"other ids kept, bytes as Latin-1",
         lyricsBlock(lyricsField("LYR", "caf\xE9") + lyricsField("XYZ", "") +
                     lyricsField("AUT", "me")),
         "Song",
         0,
         {{u"LYR", u"caf\u00E9"}, {u"XYZ", u""}, {u"AUT", u"me"}},
         u"Song"},
        {"begin marker differs in its last byte",
         "LYRICSBEGIX" + ind000 + digits(22, 6) + "LYRICS200",
         "Song",
         0,
         {},
         u"Song"},
        {"begin marker differs in its first byte",
         "XYRICSBEGIN" + ind000 + digits(22, 6) + "LYRICS200",
         "Song",
         0,
         {},
         u"Song"},
        {"size points in front of the file",
         "LYRICSBEGIN" + ind000 + "999999LYRICS200",
         "Song",
         0,
         {},
         u"Song"},
        {"size smaller than the begin marker",
         "LYRICSBEGIN000005LYRICS200",
         "Song",
         0,
         {},
         u"Song"},
        {"size zero", "000000LYRICS200", "Song", 0, {}, u"Song"},
        {"only the begin marker", "LYRICSBEGIN000011LYRICS200", "Song", 0, {}, u"Song"},
        {"block size not a number",
         "LYRICSBEGIN" + ind000 + "00a022LYRICS200",
         "Song",
         ID3V1LIBRARY_ERROR,
         {},
         u"Song"},
        {"block size with a sign",
         "LYRICSBEGIN" + ind000 + "+00022LYRICS200",
         "Song",
         ID3V1LIBRARY_ERROR,
         {},
         u"Song"},
        {"block size with a space",
         "LYRICSBEGIN" + ind000 + " 00022LYRICS200",
         "Song",
         ID3V1LIBRARY_ERROR,
         {},
         u"Song"},
        {"field size not a number after a good field",
         lyricsBlock(ind000 + "LYR0x002la" + lyricsField("ETT", "My Song Title")),
         "Song",
         ID3V1LIBRARY_ERROR,
         {{u"IND", u"000"}},
         u"Song"},
        {"field data running past the block is cut there",
         lyricsBlock("LYR99999la"),
         "Song",
         0,
         {{u"LYR", u"la"}},
         u"Song"},
        {"field header not fitting ends the fields",
         lyricsBlock(ind000 + "LYR0"),
         "Song",
         0,
         {{u"IND", u"000"}},
         u"Song"},
        {"end marker with audio bytes where the size stands",
         "LYRICS200",
         "Song",
         ID3V1LIBRARY_ERROR,
         {},
         u"Song"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        // The 40 bytes of audio in front are the letter U, not digits, so a lone "LYRICS200" finds
        // no number where its size should stand and ends in an error.
        const std::string file =
            std::string(40, '\x55') + c.beforeTag +
            Record(c.title, "Bird", "Album", "2024", v11Comment("", 1), 24).bytes();
        writeBytes(dir.file("a.mp3"), file);
        FaultPlanFileSystem fs;
        TID3v1Tag tag;
        EXPECT_EQ(tag.LoadFromFile(u16(dir.file("a.mp3")), fs), c.result);
        EXPECT_EQ(fs.openStreams, 0);
        // A failing block keeps what the tag gave.
        EXPECT_TRUE(tag.Loaded);
        // Loaded, FileName, artist and track are the same for all cases, whatever the block holds:
        // the tag's own fields do not depend on the block being readable.
        EXPECT_EQ(tag.FileName, u16(dir.file("a.mp3")));
        EXPECT_EQ(tag.Artist, u"Bird");
        EXPECT_EQ(tag.Track, 1);
        EXPECT_EQ(tag.Title, c.expectedTitle);
        EXPECT_EQ(framesOf(tag), c.frames);
        EXPECT_EQ(tag.LyricsHasTimeStamp, c.timeStamp);
        EXPECT_EQ(tag.InhibitTracksForRandomSelection, c.inhibit);
        EXPECT_EQ(readBytes(dir.file("a.mp3")), file);
    }
}

// Shows which way the containment goes. "The Bird Choir" contains the tag's "Bird" and replaces
// it; "Calls" is itself contained in "Morning Calls", so the tag's album stays.
TEST(ID3v1Lyrics, ExtendedArtistAndAlbum) {
    TempDir dir;
    writeBytes(dir.file("a.mp3"),
               lyricsBlock(lyricsField("EAR", "The Bird Choir") + lyricsField("EAL", "Calls")) +
                   Record("Song", "Bird", "Morning Calls").bytes());
    TID3v1Tag tag;
    ASSERT_EQ(tag.LoadFromFile(u16(dir.file("a.mp3"))), ID3V1LIBRARY_SUCCESS);
    EXPECT_EQ(tag.Artist, u"The Bird Choir");
    EXPECT_EQ(tag.Album, u"Morning Calls") << "the block's text must contain the tag's";
}

// The block is sought 128 bytes from the end whether or not a tag stands there. The load reports
// the error of the wrong identifier, yet the frames and the time stamp flag are filled, so callers
// cannot take an error to mean an empty object.
TEST(ID3v1Lyrics, BlockInFrontOfNoTagIsStillRead) {
    TempDir dir;
    writeBytes(dir.file("a.mp3"), lyricsBlock(lyricsField("IND", "110")) +
                                      Record("Song", {}, {}, {}, {}, 0, "TAX").bytes());
    TID3v1Tag tag;
    EXPECT_EQ(tag.LoadFromFile(u16(dir.file("a.mp3"))), ID3V1LIBRARY_ERROR);
    EXPECT_FALSE(tag.Loaded);
    EXPECT_EQ(tag.FileName, u"");
    EXPECT_EQ(framesOf(tag), (Frames{{u"IND", u"110"}}));
    EXPECT_TRUE(tag.LyricsHasTimeStamp);
}

TEST(ID3v1Lyrics, LoadLyricsTagResult) {
    TempDir dir;
    // Calls the block reader directly on an open stream. The stream is released when the lambda
    // returns, before the next call writes the same file anew.
    const auto load = [&](const std::string& bytes) {
        writeBytes(dir.file("a.mp3"), bytes);
        auto stream =
            cuiyu::nativeFileSystem().openFile(u16(dir.file("a.mp3")), cuiyu::OpenMode::Read);
        TID3v1Tag tag;
        return tag.LoadLyricsTag(*stream);
    };
    const std::string tag = Record("Song").bytes();
    EXPECT_EQ(load(lyricsBlock(lyricsField("IND", "000")) + tag), ID3V1LIBRARY_SUCCESS);
    EXPECT_EQ(load(tag), ID3V1LIBRARY_ERROR);
    // A block without fields counts as an error here, although LoadFromFile succeeds on a file
    // with the same block: this result says whether lyrics fields were found, not whether the file
    // is sound.
    EXPECT_EQ(load(lyricsBlock("") + tag), ID3V1LIBRARY_ERROR);
    EXPECT_EQ(load("LYRICSBEGIN00a011LYRICS200" + tag), ID3V1LIBRARY_ERROR);
    // 9 + 100 = 109 bytes, less than a tag, so there is no place in front of one where a block
    // could end.
    EXPECT_EQ(load("LYRICS200" + tag.substr(0, 100)), ID3V1LIBRARY_ERROR);
    EXPECT_EQ(load(""), ID3V1LIBRARY_ERROR);
}

// Covers the frame list in memory, without a file. The steps build on one another, so moving one
// changes what the later ones find.
TEST(ID3v1Lyrics, FrameList) {
    TID3v1Tag tag;
    EXPECT_EQ(tag.GetLyrics(), u"");
    // Setting empty lyrics on an empty list must not leave an empty LYR frame behind.
    tag.SetLyrics(u"");
    EXPECT_TRUE(tag.LyricsFrames.empty());

    // The tag owns the frame and gives out a pointer to it. The pointer is used again after two
    // more frames have been added, so frames must not move in memory when the list grows.
    TID3LyricsFrame* first = tag.AddLyricsFrame(u"LYR");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->Data, u"");
    first->Data = u"one";
    tag.AddLyricsFrame(u"ETT")->Data = u"title";
    tag.AddLyricsFrame(u"LYR")->Data = u"two";
    // The search returns the first frame with the id and minds the case, whereas GetLyrics takes
    // the last LYR frame; with two of them the two calls speak of different frames.
    EXPECT_EQ(tag.FindLyricsFrame(u"LYR"), first);
    EXPECT_EQ(tag.FindLyricsFrame(u"lyr"), nullptr);
    EXPECT_EQ(tag.GetLyrics(), u"two") << "the last LYR frame";

    // SetLyrics changes the first LYR frame in its place and leaves the second alone. An empty
    // text then removes that first frame, so the list gets shorter instead of keeping a frame
    // without data.
    tag.SetLyrics(u"new");
    EXPECT_EQ(framesOf(tag), (Frames{{u"LYR", u"new"}, {u"ETT", u"title"}, {u"LYR", u"two"}}));
    tag.SetLyrics(u"");
    EXPECT_EQ(framesOf(tag), (Frames{{u"ETT", u"title"}, {u"LYR", u"two"}}));

    // Two frames are left, so only 0 and 1 are valid positions; the ones just outside are refused
    // without touching the list.
    EXPECT_FALSE(tag.DeleteLyricsFrame(-1));
    EXPECT_FALSE(tag.DeleteLyricsFrame(2));
    EXPECT_TRUE(tag.DeleteLyricsFrame(1));
    EXPECT_EQ(framesOf(tag), (Frames{{u"ETT", u"title"}}));
    // No LYR frame is left at this point, so the text goes into a new one at the end of the list.
    tag.SetLyrics(u"appended");
    EXPECT_EQ(framesOf(tag), (Frames{{u"ETT", u"title"}, {u"LYR", u"appended"}}));

    tag.Clear();
    EXPECT_TRUE(tag.LyricsFrames.empty());
}

namespace {

// Runs LyricsTagSaveToStream on a file holding `before`; gives the result and the file after.
std::pair<int, std::string> saveBlock(TID3v1Tag& tag, const std::string& before) {
    // Only the block is written, with no tag behind it, so in these tests the block comes last in
    // the file. A block already ending the file is found and replaced there.
    TempDir dir;
    writeBytes(dir.file("a.mp3"), before);
    int result = 0;
    {
        // The inner scope closes the stream before the file is read back, so that everything
        // written has reached it.
        auto stream =
            cuiyu::nativeFileSystem().openFile(u16(dir.file("a.mp3")), cuiyu::OpenMode::ReadWrite);
        result = tag.LyricsTagSaveToStream(*stream);
    }
    // Braces evaluate from left to right, but the result is already fixed by then; only the file
    // is read here.
    return {result, readBytes(dir.file("a.mp3"))};
}

}  // namespace

TEST(ID3v1Lyrics, WriteCases) {
    struct Case {
        const char* name;
        // The ids decide which fields are written, in this order. For EAR and ETT the data only
        // says whether to write the field; its text comes from the tag itself.
        Frames frames;
        // The text written for an EAR frame: with the frame holding "x" and this set to "Bird",
        // the file gets "EAR00004Bird".
        std::u16string artist;
        // These become the second and third digit of the IND field; the first says whether the
        // list holds a LYR frame.
        bool timeStamp, inhibit;
        // Spelled out in full and not built with lyricsBlock, so that a mistake in that helper
        // cannot hide the same mistake in the writer.
        std::string appended;
    };
    // An IND field always comes first, worked out afresh from the flags and the list; one already
    // in the list is passed over. The size for lyrics and artist adds up as 11 for the marker, 11
    // for IND, 10 for "LYR00002la" and 12 for "EAR00004Bird", which makes 44. Text is written as
    // UTF-8 and measured in bytes, so one Chinese character counts three.
    const Case cases[] = {
        {"no frames",
         {},
         u"",
         false,
         false,
         "LYRICSBEGIN"
         "IND00003"
         "000"
         "000022"
         "LYRICS200"},
        {"lyrics and artist",
         {{u"LYR", u"la"}, {u"EAR", u"x"}},
         u"Bird",
         false,
         false,
         "LYRICSBEGIN"
         "IND00003"
         "100"
         "LYR00002la"
         "EAR00004Bird"
         "000044"
         "LYRICS200"},
        {"flags",
         {},
         u"",
         true,
         true,
         "LYRICSBEGIN"
         "IND00003"
         "011"
         "000022"
         "LYRICS200"},
        {"empty LYR frame counts as lyrics present but is not written",
         {{u"LYR", u""}},
         u"",
         false,
         false,
         "LYRICSBEGIN"
         "IND00003"
         "100"
         "000022"
         "LYRICS200"},
        {"EAR with empty data is not written",
         {{u"EAR", u""}},
         u"Bird",
         false,
         false,
         "LYRICSBEGIN"
         "IND00003"
         "000"
         "000022"
         "LYRICS200"},
        {"EAR with data and empty artist",
         {{u"EAR", u"x"}},
         u"",
         false,
         false,
         "LYRICSBEGIN"
         "IND00003"
         "000"
         "EAR00000"
         "000030"
         "LYRICS200"},
        {"IND frames of the list are not written again",
         {{u"IND", u"111"}},
         u"",
         false,
         false,
         "LYRICSBEGIN"
         "IND00003"
         "000"
         "000022"
         "LYRICS200"},
        {"data in UTF-8",
         {{u"LYR", u"鸟"}},
         u"",
         false,
         false,
         "LYRICSBEGIN"
         "IND00003"
         "100"
         "LYR00003\xE9\xB8\x9F"
         "000033"
         "LYRICS200"},
        {"ids not three characters are skipped",
         {{u"LY", u"a"}, {u"LYRX", u"b"}, {u"A\U0001F600", u"c"}, {u"", u"d"}, {u"AUT", u"me"}},
         u"",
         false,
         false,
         "LYRICSBEGIN"
         "IND00003"
         "000"
         "AUT00002me"
         "000032"
         "LYRICS200"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (cuiyu::test::underWine() &&
            std::string_view(c.name) == "ids not three characters are skipped") {
            // Its emoji id "A😀" is two characters in the code page on Windows; Wine spells the
            // surrogate pair as two "?", which makes it three.
            continue;
        }
        TID3v1Tag tag;
        // Frames go in through AddLyricsFrame, which takes ids of the wrong length as well; it is
        // the writing that skips them.
        for (const auto& [id, data] : c.frames) {
            tag.AddLyricsFrame(id)->Data = data;
        }
        tag.Artist = c.artist;
        tag.LyricsHasTimeStamp = c.timeStamp;
        tag.InhibitTracksForRandomSelection = c.inhibit;
        // "audio" ends in no block, so nothing is replaced and the new block simply follows it.
        const auto [result, after] = saveBlock(tag, "audio");
        EXPECT_EQ(result, ID3V1LIBRARY_SUCCESS);
        EXPECT_EQ(after, "audio" + c.appended);
    }
}

// Covers what happens to an old block at the very end of the stream: a readable one is cut off
// before the new one is written, one that cannot be located stays, and one with unreadable digits
// stops the writing.
TEST(ID3v1Lyrics, WritingReplacesABlockThatEndsTheStream) {
    TID3v1Tag tag;
    tag.Title = u"New";
    // The frame's own "x" never reaches the file; the title "New" is written in its stead, as the
    // expected bytes show.
    tag.AddLyricsFrame(u"ETT")->Data = u"x";
    const std::string audio(100, '\x55');
    const std::string fresh = lyricsBlock(lyricsField("IND", "000") + lyricsField("ETT", "New"));
    {
        const auto [result, after] =
            saveBlock(tag, audio + lyricsBlock(lyricsField("LYR", "old lyrics")));
        EXPECT_EQ(result, ID3V1LIBRARY_SUCCESS);
        EXPECT_EQ(after, audio + fresh);
    }
    {
        SCOPED_TRACE("end marker without its begin marker: nothing is cut");
        // The size points to a place in front of the file, so no begin marker can be found. The 15
        // odd bytes are treated as audio and the new block goes behind them.
        const std::string odd = audio + "999999LYRICS200";
        const auto [result, after] = saveBlock(tag, odd);
        EXPECT_EQ(result, ID3V1LIBRARY_SUCCESS);
        EXPECT_EQ(after, odd + fresh);
    }
    {
        SCOPED_TRACE("size digits not a number: nothing is written");
        // Here the error has to come before the first write, so the file keeps its old bytes to
        // the last one.
        const std::string bad = audio + "LYRICSBEGIN00a011LYRICS200";
        const auto [result, after] = saveBlock(tag, bad);
        EXPECT_EQ(result, ID3V1LIBRARY_ERROR);
        EXPECT_EQ(after, bad);
    }
}

// A field's length has five digits and a block's size six, so 99999 and 999999 are the largest
// that can be written. Anything above must be refused before the old block is touched, which is
// why the refusing cases compare the whole file.
TEST(ID3v1Lyrics, SizesThatDoNotFitTheirDigitsAreRefused) {
    const std::string audio(100, '\x55');
    const std::string old = audio + lyricsBlock(lyricsField("LYR", "old"));
    {
        TID3v1Tag tag;
        tag.SetLyrics(std::u16string(99999, u'a'));
        const auto [result, after] = saveBlock(tag, old);
        EXPECT_EQ(result, ID3V1LIBRARY_SUCCESS);
        // The new field starts 22 bytes after the audio: 11 for the begin marker, 8 for the header
        // of the IND field and 3 for its digits.
        EXPECT_EQ(after.substr(audio.size() + 19 + 3, 8), "LYR99999");
    }
    {
        TID3v1Tag tag;
        tag.SetLyrics(std::u16string(100000, u'a'));
        const auto [result, after] = saveBlock(tag, old);
        EXPECT_EQ(result, ID3V1LIBRARY_ERROR);
        EXPECT_EQ(after, old);
    }
    {
        SCOPED_TRACE("UTF-8 bytes count, not characters");
        TID3v1Tag tag;
        // 40000 characters would fit, but at three bytes each they come to 120000, above 99999.
        tag.SetLyrics(std::u16string(40000, u'鸟'));
        const auto [result, after] = saveBlock(tag, old);
        EXPECT_EQ(result, ID3V1LIBRARY_ERROR);
        EXPECT_EQ(after, old);
    }
    {
        TID3v1Tag tag;
        // Each field alone is within its limit, 99999 bytes of data and 8 of header. Ten of them
        // with the 22 bytes in front make 1000092, one digit too many for the block's size.
        for (int i = 0; i < 10; ++i) {
            tag.AddLyricsFrame(u"LYR")->Data = std::u16string(99999, u'a');
        }
        const auto [result, after] = saveBlock(tag, old);
        EXPECT_EQ(result, ID3V1LIBRARY_ERROR);
        EXPECT_EQ(after, old);
    }
}

// Five digits for a field and six for the block, up to the largest value that fits each.
TEST(ID3v1Lyrics, NumberDigits) {
    EXPECT_EQ(NumberToFieldSize(0), "00000");
    EXPECT_EQ(NumberToFieldSize(42), "00042");
    EXPECT_EQ(NumberToFieldSize(99999), "99999");
    EXPECT_EQ(NumberToTagSize(22), "000022");
    EXPECT_EQ(NumberToTagSize(999999), "999999");
}

namespace {

// Must stay in step with kFilledRecord below, which spells out the bytes these values turn into;
// changing one alone breaks the write tests. "Soundtrack" becomes genre 24 there.
void fillTag(TID3v1Tag& tag) {
    tag.Title = u"New";
    tag.Artist = u"Bird";
    tag.Album = u"Album";
    tag.Year = u"2024";
    tag.Comment = u"c";
    tag.Track = 7;
    tag.Genre = u"Soundtrack";
}

const std::string kFilledRecord =
    Record("New", "Bird", "Album", "2024", v11Comment("c", 7), 24).bytes();
// Differs from the filled record in title, artist, track and genre and has no album or year, so
// old bytes left over from an incomplete overwrite would show.
const std::string kOldTag = Record("Old", "Someone", {}, {}, v11Comment("", 1), 3).bytes();

}  // namespace

TEST(ID3v1Write, TagIsOverwrittenOrAppended) {
    const std::string audio(300, '\x55');
    // Saving without lyrics must leave this block alone, even though it stands right in front of
    // the tag being replaced.
    const std::string block = lyricsBlock(lyricsField("LYR", "old lyrics"));
    struct Case {
        const char* name;
        std::string before;
        std::string keptInFront;  // the bytes the new tag follows
    };
    // A tag is overwritten only if the last 128 bytes begin with the right identifier; otherwise
    // the new one is appended. That is also why 127 bytes of the letter T, a "TAX" record and an
    // empty file are kept whole in front of it.
    const Case cases[] = {
        {"no tag grows by 128", audio, audio},
        {"tag is replaced", audio + kOldTag, audio},
        {"block is kept, only the tag replaced", audio + block + kOldTag, audio + block},
        {"shorter than a tag", "short", "short"},
        {"empty file", "", ""},
        {"127 bytes", std::string(127, 'T'), std::string(127, 'T')},
        {"TAX is no tag", audio + Record("x", {}, {}, {}, {}, 0, "TAX").bytes(),
         audio + Record("x", {}, {}, {}, {}, 0, "TAX").bytes()},
        {"file is only a tag", kOldTag, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        writeBytes(dir.file("a.mp3"), c.before);
        FaultPlanFileSystem fs;
        TID3v1Tag tag;
        fillTag(tag);
        EXPECT_EQ(tag.SaveToFile(u16(dir.file("a.mp3")), false, fs), ID3V1LIBRARY_SUCCESS);
        EXPECT_EQ(readBytes(dir.file("a.mp3")), c.keptInFront + kFilledRecord);
        // A successful save makes the path the tag's FileName, as a load does.
        EXPECT_EQ(tag.FileName, u16(dir.file("a.mp3")));
        EXPECT_EQ(fs.openStreams, 0);
    }
}

// Both ways of saving create the file. With lyrics asked for, a block is written even though the
// tag has no frames: 37 bytes with nothing but the IND field, then the tag.
TEST(ID3v1Write, MissingFileIsCreated) {
    TempDir dir;
    TID3v1Tag tag;
    fillTag(tag);
    EXPECT_EQ(tag.SaveToFile(u16(dir.file("new.mp3")), false), ID3V1LIBRARY_SUCCESS);
    EXPECT_EQ(readBytes(dir.file("new.mp3")), kFilledRecord);
    EXPECT_EQ(tag.SaveToFile(u16(dir.file("new2.mp3")), true), ID3V1LIBRARY_SUCCESS);
    EXPECT_EQ(readBytes(dir.file("new2.mp3")),
              lyricsBlock(lyricsField("IND", "000")) + kFilledRecord);
}

// Each case is checked twice: the raw bytes written, and what a fresh load makes of them. The two
// can differ, because a cut that splits a character leaves half of it in the file, and the reader
// drops it.
TEST(ID3v1Write, FieldBytesAndReadingBack) {
    // 32 bytes, two more than a title holds, so the first 30 are exactly 15 characters.
    const std::string chinese16 = gbk(u"竹鸡叫声竹鸡叫声竹鸡叫声竹鸡叫声");
    struct Case {
        const char* name;
        void (*set)(TID3v1Tag&);
        // The exact bytes expected behind the audio. Genre is 12 wherever a case sets none,
        // because an empty name counts as unknown.
        Record record;
        std::u16string title, comment;
        bool revision1;
        std::uint8_t track;
    };
    // The length of the comment in bytes decides the version. Up to 28 bytes leave room for the
    // zero and the track; from 29 on the text takes that room and the track is lost. Characters
    // that GBK lacks are written as a question mark.
    const Case cases[] = {
        {"30-byte title whole", [](TID3v1Tag& t) { t.Title = std::u16string(30, u'A'); },
         Record(std::string(30, 'A'), {}, {}, {}, v11Comment("", 0), 12), std::u16string(30, u'A'),
         u"", true, 0},
        {"31-byte title loses its last byte",
         [](TID3v1Tag& t) { t.Title = std::u16string(30, u'A') + u"B"; },
         Record(std::string(30, 'A'), {}, {}, {}, v11Comment("", 0), 12), std::u16string(30, u'A'),
         u"", true, 0},
        {"16 Chinese characters keep 15",
         [](TID3v1Tag& t) { t.Title = u"竹鸡叫声竹鸡叫声竹鸡叫声竹鸡叫声"; },
         Record(chinese16.substr(0, 30), {}, {}, {}, v11Comment("", 0), 12),
         u"竹鸡叫声竹鸡叫声竹鸡叫声竹鸡叫", u"", true, 0},
        {"cut inside a double-byte character",
         [](TID3v1Tag& t) { t.Title = u"a竹鸡叫声竹鸡叫声竹鸡叫声竹鸡叫"; },
         Record("a" + chinese16.substr(0, 29), {}, {}, {}, v11Comment("", 0), 12),
         u"a竹鸡叫声竹鸡叫声竹鸡叫声竹鸡", u"", true, 0},
        {"characters GBK lacks", [](TID3v1Tag& t) { t.Title = u"a한b"; },
         Record("a?b", {}, {}, {}, v11Comment("", 0), 12), u"a?b", u"", true, 0},
        {"year keeps four characters", [](TID3v1Tag& t) { t.Year = u"20245"; },
         Record({}, {}, {}, "2024", v11Comment("", 0), 12), u"", u"", true, 0},
        {"28-byte comment keeps the track",
         [](TID3v1Tag& t) {
             // The longest comment that still leaves bytes 125 and 126 to the zero and the track.
             t.Comment = std::u16string(28, u'c');
             t.Track = 7;
         },
         Record({}, {}, {}, {}, v11Comment(std::string(28, 'c'), 7), 12), u"",
         std::u16string(28, u'c'), true, 7},
        {"29-byte comment loses the track",
         [](TID3v1Tag& t) {
             // One byte more reaches into the place of the zero. The track 7 is not written and
             // reads back as 0, with Revision1 false.
             t.Comment = std::u16string(29, u'c');
             t.Track = 7;
         },
         Record({}, {}, {}, {}, std::string(29, 'c'), 12), u"", std::u16string(29, u'c'), false, 0},
        {"30-byte comment, Revision1 plays no part",
         [](TID3v1Tag& t) {
             t.Comment = std::u16string(31, u'c');
             t.Track = 7;
             // Set on purpose against the long comment: writing goes by the comment's length and
             // ignores this flag, so the result is still an ID3v1.0 tag.
             t.Revision1 = true;
         },
         Record({}, {}, {}, {}, std::string(30, 'c'), 12), u"", std::u16string(30, u'c'), false, 0},
        {"track 0", [](TID3v1Tag& t) { t.Comment = u"short"; },
         Record({}, {}, {}, {}, v11Comment("short", 0), 12), u"", u"short", true, 0},
        {"Chinese comment of 28 bytes keeps the track",
         [](TID3v1Tag& t) {
             // Fourteen characters of two bytes are exactly 28 bytes, so the limit is counted in
             // GBK bytes and not in characters; the track keeps its full range up to 255.
             t.Comment = u"竹鸡叫声竹鸡叫声竹鸡叫声竹鸡";
             t.Track = 255;
         },
         Record({}, {}, {}, {}, v11Comment(gbk(u"竹鸡叫声竹鸡叫声竹鸡叫声竹鸡"), 255), 12), u"",
         u"竹鸡叫声竹鸡叫声竹鸡叫声竹鸡", true, 255},
        {"genre name", [](TID3v1Tag& t) { t.Genre = u"Soundtrack"; },
         Record({}, {}, {}, {}, v11Comment("", 0), 24), u"", u"", true, 0},
        {"genre number as text", [](TID3v1Tag& t) { t.Genre = u"24"; },
         Record({}, {}, {}, {}, v11Comment("", 0), 12), u"", u"", true, 0},
        {"misspelt genre", [](TID3v1Tag& t) { t.Genre = u"Psychadelic"; },
         Record({}, {}, {}, {}, v11Comment("", 0), 67), u"", u"", true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string audio(200, '\x55');
        writeBytes(dir.file("a.mp3"), audio);
        TID3v1Tag tag;
        c.set(tag);
        ASSERT_EQ(tag.SaveToFile(u16(dir.file("a.mp3")), false), ID3V1LIBRARY_SUCCESS);
        EXPECT_EQ(readBytes(dir.file("a.mp3")), audio + c.record.bytes());

        // A new object, so that the values compared can only have come from the file.
        TID3v1Tag back;
        ASSERT_EQ(back.LoadFromFile(u16(dir.file("a.mp3"))), ID3V1LIBRARY_SUCCESS);
        EXPECT_EQ(back.Title, c.title);
        EXPECT_EQ(back.Comment, c.comment);
        EXPECT_EQ(back.Revision1, c.revision1);
        EXPECT_EQ(back.Track, c.track);
    }
}

// Takes Chinese text through all fields and through the file name as well.
TEST(ID3v1Write, ChineseRoundTrip) {
    TempDir dir;
    writeBytes(dir.file("竹鸡叫声.mp3"), std::string(1000, '\x55'));
    const std::u16string path = u16(dir.file("竹鸡叫声.mp3"));
    TID3v1Tag tag;
    tag.Title = u"竹鸡叫声";
    tag.Artist = u"翠羽电媒";
    tag.Album = u"山野鸟鸣";
    tag.Year = u"2024";
    // Eight Chinese characters and twelve ASCII ones make 16 + 12 = 28 bytes, the most that still
    // lets track 3 be stored.
    tag.Comment = u"翠羽电媒订购电话4000-123-456";
    tag.Track = 3;
    tag.Genre = u"Other";
    ASSERT_EQ(tag.SaveToFile(path, false), ID3V1LIBRARY_SUCCESS);
    EXPECT_EQ(tag.Title, u"竹鸡叫声") << "writing changes no field";
    EXPECT_EQ(tag.Comment, u"翠羽电媒订购电话4000-123-456");

    TID3v1Tag back;
    ASSERT_EQ(back.LoadFromFile(path), ID3V1LIBRARY_SUCCESS);
    EXPECT_EQ(back.Title, u"竹鸡叫声");
    EXPECT_EQ(back.Artist, u"翠羽电媒");
    EXPECT_EQ(back.Album, u"山野鸟鸣");
    EXPECT_EQ(back.Year, u"2024");
    EXPECT_EQ(back.Comment, u"翠羽电媒订购电话4000-123-456");
    EXPECT_EQ(back.Track, 3);
    EXPECT_EQ(back.Genre, u"Other");
    EXPECT_EQ(back.FileName, path);
}

// With lyrics asked for, the old tag and an old block in front of it both go, and the new block
// and the new tag take their place.
TEST(ID3v1Write, WithLyricsBlockReplacesBlockAndTag) {
    const std::string audio(300, '\x55');
    // The IND digits follow from the setup in the loop: lyrics present, time stamps on, no inhibit
    // flag. ETT holds the tag's title, not the text given to the frame.
    const std::string fresh =
        lyricsBlock(lyricsField("IND", "110") + lyricsField("LYR", "new lyrics") +
                    lyricsField("ETT", "New")) +
        kFilledRecord;
    struct Case {
        const char* name;
        std::string before;
        std::string kept;
    };
    // A block is replaced even when no tag follows it, unlike in ID3v1RemoveTag, which leaves such
    // a file alone. An end marker that leads to no begin marker is kept like audio, and only the
    // tag behind it is replaced.
    const Case cases[] = {
        {"block and tag", audio + lyricsBlock(lyricsField("LYR", "old")) + kOldTag, audio},
        {"tag only", audio + kOldTag, audio},
        {"no tag", audio, audio},
        {"block without a tag is replaced", audio + lyricsBlock(lyricsField("LYR", "old")), audio},
        {"end marker without its begin marker", audio + "999999LYRICS200" + kOldTag,
         audio + "999999LYRICS200"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        writeBytes(dir.file("a.mp3"), c.before);
        FaultPlanFileSystem fs;
        TID3v1Tag tag;
        fillTag(tag);
        tag.SetLyrics(u"new lyrics");
        tag.AddLyricsFrame(u"ETT")->Data = u"anything";
        tag.LyricsHasTimeStamp = true;
        EXPECT_EQ(tag.SaveToFile(u16(dir.file("a.mp3")), true, fs), ID3V1LIBRARY_SUCCESS);
        EXPECT_EQ(readBytes(dir.file("a.mp3")), c.kept + fresh);
        EXPECT_EQ(fs.openStreams, 0);

        TID3v1Tag back;
        ASSERT_EQ(back.LoadFromFile(u16(dir.file("a.mp3"))), ID3V1LIBRARY_SUCCESS);
        // The IND field comes back as a frame of its own, so the list has three frames although
        // the writing tag had two.
        EXPECT_EQ(framesOf(back),
                  (Frames{{u"IND", u"110"}, {u"LYR", u"new lyrics"}, {u"ETT", u"New"}}));
        EXPECT_EQ(back.GetLyrics(), u"new lyrics");
        EXPECT_TRUE(back.LyricsHasTimeStamp);
        EXPECT_FALSE(back.InhibitTracksForRandomSelection);
    }
}

// The old tag has to be cut off before a block can be written, so the size must be checked before
// the cut; otherwise a refused save would already have destroyed the old tag.
TEST(ID3v1Write, OversizedBlockLeavesTheFileAsItWas) {
    TempDir dir;
    const std::string before =
        std::string(300, '\x55') + lyricsBlock(lyricsField("LYR", "old")) + kOldTag;
    writeBytes(dir.file("a.mp3"), before);
    TID3v1Tag tag;
    fillTag(tag);
    tag.SetLyrics(std::u16string(100000, u'a'));
    EXPECT_EQ(tag.SaveToFile(u16(dir.file("a.mp3")), true), ID3V1LIBRARY_ERROR);
    EXPECT_EQ(readBytes(dir.file("a.mp3")), before);
    // FileName is set only by a save that succeeds.
    EXPECT_EQ(tag.FileName, u"");
}

TEST(ID3v1Write, Failures) {
    const std::string before = std::string(300, '\x55') + kOldTag;
    struct Case {
        const char* name;
        void (*fault)(FaultPlanFileSystem&);
        // Whether the save includes the block; this decides what a failed write leaves behind.
        bool lyrics;
        int result;
        std::string after;
        // Set for the case in which the file on disk is really made read-only, in place of a
        // planned fault.
        bool readOnlyFile = false;
    };
    // Without a block the new tag goes over the old one in place, so a write that never gets
    // through leaves the file whole. An unknown size counts as a reading error here, while loading
    // reports the general error for it.
    const Case cases[] = {
        {"cannot be opened", [](FaultPlanFileSystem& fs) { fs.plan.refuseOpen = EACCES; }, false,
         ID3V1LIBRARY_ERROR_OPENING_FILE, before},
        {"cannot be opened, with block",
         [](FaultPlanFileSystem& fs) { fs.plan.refuseOpen = EACCES; }, true,
         ID3V1LIBRARY_ERROR_OPENING_FILE, before},
        {"write access refused", [](FaultPlanFileSystem& fs) { fs.plan.refuseWriteOpen = EACCES; },
         true, ID3V1LIBRARY_ERROR_OPENING_FILE, before},
        {"read-only file", [](FaultPlanFileSystem&) {}, false, ID3V1LIBRARY_ERROR_OPENING_FILE,
         before, true},
        {"reading fails",
         [](FaultPlanFileSystem& fs) { fs.plan.failReads = FaultTarget::everyFile(); }, false,
         ID3V1LIBRARY_ERROR_READING_FILE, before},
        {"size unknown",
         [](FaultPlanFileSystem& fs) { fs.plan.failSize = FaultTarget::everyFile(); }, false,
         ID3V1LIBRARY_ERROR_READING_FILE, before},
        {"writing fails", [](FaultPlanFileSystem& fs) { failWrites(fs); }, false,
         ID3V1LIBRARY_ERROR_WRITING_FILE, before},
        // The old tag is cut before the block is written: the file stays as far as it got.
        {"writing fails, with block", [](FaultPlanFileSystem& fs) { failWrites(fs); }, true,
         ID3V1LIBRARY_ERROR_WRITING_FILE, std::string(300, '\x55')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        writeBytes(dir.file("a.mp3"), before);
        // Has to come after the file was written, since the test itself could not write it any
        // more.
        if (c.readOnlyFile) {
            cuiyu::test::makeReadOnly(dir.file("a.mp3"));
        }
        FaultPlanFileSystem fs;
        c.fault(fs);
        TID3v1Tag tag;
        fillTag(tag);
        EXPECT_EQ(tag.SaveToFile(u16(dir.file("a.mp3")), c.lyrics, fs), c.result);
        EXPECT_EQ(readBytes(dir.file("a.mp3")), c.after);
        EXPECT_EQ(tag.FileName, u"");
        EXPECT_EQ(fs.openStreams, 0);
    }
}

// Removal cuts the tag together with a readable block right in front of it, and nothing else. The
// cases check the remaining bytes as well as the result, because some of them succeed while
// leaving the odd bytes in place.
TEST(ID3v1Remove, Cases) {
    const std::string audio(300, '\x55');
    const std::string tag = Record("Song", "Bird").bytes();
    const std::string ind = lyricsField("IND", "000");
    struct Case {
        const char* name;
        std::string before;
        int result;
        std::string after;
    };
    // Without a tag nothing is cut, not even a block. With size digits that are not a number the
    // call fails and the tag stays too. With a proper number that leads to no begin marker the tag
    // goes alone and the call succeeds. Of two blocks in a row only the one next to the tag is
    // removed.
    const Case cases[] = {
        {"tag alone", audio + tag, 0, audio},
        {"block and tag", audio + lyricsBlock(ind + lyricsField("LYR", "la")) + tag, 0, audio},
        {"file is only a tag", tag, 0, ""},
        {"file is only a block and a tag", lyricsBlock(ind) + tag, 0, ""},
        {"only the last block goes",
         audio + lyricsBlock(lyricsField("LYR", "one")) + lyricsBlock(lyricsField("LYR", "two")) +
             tag,
         0, audio + lyricsBlock(lyricsField("LYR", "one"))},
        {"no tag", audio, ID3V1LIBRARY_ERROR, audio},
        {"block without a tag", audio + lyricsBlock(ind), ID3V1LIBRARY_ERROR,
         audio + lyricsBlock(ind)},
        {"TAX is no tag", audio + Record("x", {}, {}, {}, {}, 0, "TAX").bytes(), ID3V1LIBRARY_ERROR,
         audio + Record("x", {}, {}, {}, {}, 0, "TAX").bytes()},
        {"shorter than a tag", "TAG short", ID3V1LIBRARY_ERROR, "TAG short"},
        {"empty file", "", ID3V1LIBRARY_ERROR, ""},
        {"size digits not a number", audio + "LYRICSBEGIN" + ind + "00a022LYRICS200" + tag,
         ID3V1LIBRARY_ERROR, audio + "LYRICSBEGIN" + ind + "00a022LYRICS200" + tag},
        {"end marker without its begin marker: the tag goes alone",
         audio + "LYRICSBEGIX" + ind + "000022LYRICS200" + tag, 0,
         audio + "LYRICSBEGIX" + ind + "000022LYRICS200"},
        {"size pointing in front of the file", "LYRICSBEGIN" + ind + "999999LYRICS200" + tag, 0,
         "LYRICSBEGIN" + ind + "999999LYRICS200"},
        {"size smaller than the begin marker", audio + "LYRICSBEGIN000005LYRICS200" + tag, 0,
         audio + "LYRICSBEGIN000005LYRICS200"},
        {"end marker with no room for the size", "LYRICS200" + tag, 0, "LYRICS200"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        writeBytes(dir.file("a.mp3"), c.before);
        FaultPlanFileSystem fs;
        EXPECT_EQ(ID3v1RemoveTag(u16(dir.file("a.mp3")), fs), c.result);
        EXPECT_EQ(readBytes(dir.file("a.mp3")), c.after);
        EXPECT_EQ(fs.openStreams, 0);
    }
}

TEST(ID3v1Remove, SecondRemovalFindsNothing) {
    TempDir dir;
    // Two tags one behind the other. Only the last 128 bytes are cut, so the file still ends in a
    // tag and a second call would find that one.
    writeBytes(dir.file("a.mp3"), "audio" + Record("Song").bytes() + Record("Older").bytes());
    EXPECT_EQ(ID3v1RemoveTag(u16(dir.file("a.mp3"))), ID3V1LIBRARY_SUCCESS);
    EXPECT_EQ(readBytes(dir.file("a.mp3")), "audio" + Record("Song").bytes())
        << "one call cuts one tag";
    writeBytes(dir.file("b.mp3"), "audio" + Record("Song").bytes());
    EXPECT_EQ(ID3v1RemoveTag(u16(dir.file("b.mp3"))), ID3V1LIBRARY_SUCCESS);
    // With no tag left the result is an error, so callers that only want the tag gone must not
    // take it for a failure to remove.
    EXPECT_EQ(ID3v1RemoveTag(u16(dir.file("b.mp3"))), ID3V1LIBRARY_ERROR);
    EXPECT_EQ(readBytes(dir.file("b.mp3")), "audio");
}

// None of the failures may change the file; the loop compares it with the bytes from before in
// every case.
TEST(ID3v1Remove, Failures) {
    const std::string before = std::string(300, '\x55') + Record("Song").bytes();
    struct Case {
        const char* name;
        void (*fault)(FaultPlanFileSystem&);
        int result;
        bool readOnlyFile = false;
    };
    // Only an opening that is refused has its own result code. Trouble with reading, with the size
    // or with the cutting all give the general error, unlike SaveToFile, which reports reading
    // errors as such.
    const Case cases[] = {
        {"cannot be opened", [](FaultPlanFileSystem& fs) { fs.plan.refuseOpen = EACCES; },
         ID3V1LIBRARY_ERROR_OPENING_FILE},
        {"write access refused", [](FaultPlanFileSystem& fs) { fs.plan.refuseWriteOpen = EACCES; },
         ID3V1LIBRARY_ERROR_OPENING_FILE},
        {"read-only file", [](FaultPlanFileSystem&) {}, ID3V1LIBRARY_ERROR_OPENING_FILE, true},
        {"cannot be cut",
         [](FaultPlanFileSystem& fs) { fs.plan.failSetSize = FaultTarget::everyFile(); },
         ID3V1LIBRARY_ERROR},
        {"reading fails",
         [](FaultPlanFileSystem& fs) { fs.plan.failReads = FaultTarget::everyFile(); },
         ID3V1LIBRARY_ERROR},
        {"size unknown",
         [](FaultPlanFileSystem& fs) { fs.plan.failSize = FaultTarget::everyFile(); },
         ID3V1LIBRARY_ERROR},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        writeBytes(dir.file("a.mp3"), before);
        if (c.readOnlyFile) {
            cuiyu::test::makeReadOnly(dir.file("a.mp3"));
        }
        FaultPlanFileSystem fs;
        c.fault(fs);
        EXPECT_EQ(ID3v1RemoveTag(u16(dir.file("a.mp3")), fs), c.result);
        EXPECT_EQ(readBytes(dir.file("a.mp3")), before);
        EXPECT_EQ(fs.openStreams, 0);
    }
    TempDir dir;
    // A path that does not exist gives the general error, not the one for opening, and the call
    // must not create the file on the way.
    EXPECT_EQ(ID3v1RemoveTag(u16(dir.file("missing.mp3"))), ID3V1LIBRARY_ERROR);
    EXPECT_FALSE(std::filesystem::exists(dir.file("missing.mp3")));
}

// The unreadable digits make the removal give up halfway, with the file already open for writing;
// the stream has to be released on that path as well.
TEST(ID3v1Remove, FileCanBeOpenedAgainAfterABadBlock) {
    TempDir dir;
    const std::string before =
        "audio" + std::string("LYRICSBEGIN00a011LYRICS200") + Record("Song").bytes();
    writeBytes(dir.file("a.mp3"), before);
    FaultPlanFileSystem fs;
    EXPECT_EQ(ID3v1RemoveTag(u16(dir.file("a.mp3")), fs), ID3V1LIBRARY_ERROR);
    EXPECT_EQ(fs.openStreams, 0);
    // Opening for reading and writing would be hindered by a stream still held. The one opened
    // here is released at the end of the statement, before the file is read.
    EXPECT_NE(fs.openFile(u16(dir.file("a.mp3")), cuiyu::OpenMode::ReadWrite), nullptr);
    EXPECT_EQ(readBytes(dir.file("a.mp3")), before);
}

// The stamping of a save: removal, then a tag written without a block. Whatever the file ended
// in, it then ends in exactly one tag behind the bytes the removal left.
TEST(ID3v1Remove, RemovalThenWritingLeavesOneTag) {
    const std::string audio(300, '\x55');
    const std::string ind = lyricsField("IND", "000");
    // Each pair is the file before and the bytes that must remain in front of the new tag.
    const std::pair<std::string, std::string> cases[] = {
        {audio, audio},
        {audio + kOldTag, audio},
        {audio + lyricsBlock(ind) + kOldTag, audio},
        {audio + "LYRICSBEGIX" + ind + "000022LYRICS200" + kOldTag,
         audio + "LYRICSBEGIX" + ind + "000022LYRICS200"},
        // A block the removal could not read keeps its tag, which the writing then overwrites.
        {audio + "LYRICSBEGIN" + ind + "00a022LYRICS200" + kOldTag,
         audio + "LYRICSBEGIN" + ind + "00a022LYRICS200"},
    };
    for (const auto& [before, kept] : cases) {
        TempDir dir;
        writeBytes(dir.file("a.mp3"), before);
        // The result is not checked because it differs between the cases: the first has no tag to
        // remove and the last has a block that cannot be read, and both end in an error.
        ID3v1RemoveTag(u16(dir.file("a.mp3")));
        TID3v1Tag tag;
        fillTag(tag);
        EXPECT_EQ(tag.SaveToFile(u16(dir.file("a.mp3")), false), ID3V1LIBRARY_SUCCESS);
        EXPECT_EQ(readBytes(dir.file("a.mp3")), kept + kFilledRecord);
    }
}

namespace {

// TagLib reads ID3v1 text as Latin-1 unless told otherwise; the players' owners write GBK.
class GbkStringHandler final : public TagLib::ID3v1::StringHandler {
  public:
    // Cuts the field at its first zero and decodes the rest as GBK. The text passes through UTF-8,
    // which TagLib's string can be built from.
    TagLib::String parse(const TagLib::ByteVector& data) const override {
        std::string bytes(data.data(), data.size());
        // If there is no zero, find returns npos, the largest possible value, and std::min keeps
        // the full length; a field filled to its last byte is therefore not cut.
        bytes.resize(std::min(bytes.size(), bytes.find('\0')));
        return TagLib::String(cuiyu::toUtf8(cuiyu::decodeCodePage(bytes, cuiyu::kCodePageGbk)),
                              TagLib::String::UTF8);
    }
    // The way back: TagLib's text comes out as UTF-8, to8Bit being called with true, and is then
    // encoded as GBK.
    TagLib::ByteVector render(const TagLib::String& text) const override {
        const std::string bytes = gbk(cuiyu::fromUtf8(text.to8Bit(true)));
        return TagLib::ByteVector(bytes.data(), static_cast<unsigned int>(bytes.size()));
    }
};

const GbkStringHandler& gbkStringHandler() {
    // TagLib keeps only a pointer to the handler and uses it for the whole process, so the object
    // must live as long as the program; a static does, and setting it again does no harm.
    static const GbkStringHandler handler;
    TagLib::ID3v1::Tag::setStringHandler(&handler);
    return handler;
}

std::u16string fromTagLib(const TagLib::String& text) {
    return cuiyu::fromUtf8(text.to8Bit(true));
}

}  // namespace

// The expected values come from TagLib, so an error made alike in this library's reading and
// writing, which a round trip cannot show, would come to light here.
TEST(ID3v1Interop, TagLibReadsWhatThisUnitWrites) {
    gbkStringHandler();
    struct Case {
        const char* name;
        std::u16string title, artist, album, year, comment;
        std::uint8_t track;
        std::u16string genre;
        // The number TagLib must find; a genre name that is not in the table, such as "Birdsong",
        // is stored as 12.
        unsigned genreNumber;
    };
    // The second case fills the fields to their last byte, 30 for the texts and 28 for the
    // comment, together with the largest track, so a missing terminating zero is covered.
    const Case cases[] = {
        {"Chinese", u"竹鸡叫声", u"山野录音", u"鸟鸣专辑", u"2024", u"翠羽电媒订购电话", 3,
         u"Soundtrack", 24},
        {"ASCII, full fields", std::u16string(30, u'T'), std::u16string(30, u'A'),
         std::u16string(30, u'L'), u"1999", std::u16string(28, u'C'), 255, u"SynthPop", 147},
        {"no track, unknown genre", u"Song", u"Bird", u"", u"2001", u"note", 0, u"Birdsong", 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        // Works on a copy, so the stored sample stays as it is for the other tests.
        const auto path = dir.copyFixture("id3v1/ffmpeg-id3v1.mp3", "a.mp3");
        TID3v1Tag tag;
        tag.Title = c.title;
        tag.Artist = c.artist;
        tag.Album = c.album;
        tag.Year = c.year;
        tag.Comment = c.comment;
        tag.Track = c.track;
        tag.Genre = c.genre;
        ASSERT_EQ(tag.SaveToFile(u16(path), false), ID3V1LIBRARY_SUCCESS);

        TagLib::MPEG::File file(path.c_str());
        ASSERT_TRUE(file.isValid());
        ASSERT_TRUE(file.hasID3v1Tag());
        const TagLib::ID3v1::Tag* read = file.ID3v1Tag();
        EXPECT_EQ(fromTagLib(read->title()), c.title);
        EXPECT_EQ(fromTagLib(read->artist()), c.artist);
        EXPECT_EQ(fromTagLib(read->album()), c.album);
        // TagLib gives the year as a number, so it is turned into text for the comparison.
        EXPECT_EQ(cuiyu::toText(read->year()), c.year);
        EXPECT_EQ(fromTagLib(read->comment()), c.comment);
        EXPECT_EQ(read->track(), c.track);
        EXPECT_EQ(read->genreNumber(), c.genreNumber);
    }
}

TEST(ID3v1Interop, ReadsWhatTagLibWrites) {
    gbkStringHandler();
    TempDir dir;
    const auto path = dir.copyFixture("id3v1/ffmpeg-id3v1.mp3", "a.mp3");
    {
        // The inner block closes TagLib's file before the library under test opens the same path.
        TagLib::MPEG::File file(path.c_str());
        // Passing true makes TagLib create the tag if the file has none, so the pointer can be
        // used directly.
        TagLib::ID3v1::Tag* tag = file.ID3v1Tag(true);
        tag->setTitle(TagLib::String("画眉鸣叫", TagLib::String::UTF8));
        tag->setArtist(TagLib::String("林间", TagLib::String::UTF8));
        tag->setAlbum(TagLib::String("Birds", TagLib::String::UTF8));
        tag->setYear(2022);
        tag->setComment(TagLib::String("清晨", TagLib::String::UTF8));
        tag->setTrack(9);
        tag->setGenreNumber(24);
        // Writes the ID3v1 tag only; StripNone leaves tags of other kinds in the file.
        ASSERT_TRUE(file.save(TagLib::MPEG::File::ID3v1, TagLib::File::StripNone));
    }
    TID3v1Tag tag;
    ASSERT_EQ(tag.LoadFromFile(u16(path)), ID3V1LIBRARY_SUCCESS);
    EXPECT_EQ(tag.Title, u"画眉鸣叫");
    EXPECT_EQ(tag.Artist, u"林间");
    EXPECT_EQ(tag.Album, u"Birds");
    EXPECT_EQ(tag.Year, u"2022");
    EXPECT_EQ(tag.Comment, u"清晨");
    EXPECT_EQ(tag.Track, 9);
    // TagLib stores the track in the ID3v1.1 manner, so a comment with track 9 must be recognised
    // as that revision.
    EXPECT_TRUE(tag.Revision1);
    EXPECT_EQ(tag.Genre, u"Soundtrack");
}

TEST(ID3v1Interop, ReadsTheTagFfmpegWrote) {
    TempDir dir;
    const auto path = dir.copyFixture("id3v1/ffmpeg-id3v1.mp3");
    // Taken before the first change; both later comparisons use its bytes without the last 128 as
    // the part that must never change.
    const std::string before = readBytes(path);
    TID3v1Tag tag;
    ASSERT_EQ(tag.LoadFromFile(u16(path)), ID3V1LIBRARY_SUCCESS);
    EXPECT_TRUE(tag.Loaded);
    EXPECT_EQ(tag.Title, u"Bamboo Partridge Call");
    EXPECT_EQ(tag.Artist, u"Field Recordist");
    EXPECT_EQ(tag.Album, u"Birds of the Hills");
    EXPECT_EQ(tag.Year, u"2023");
    EXPECT_EQ(tag.Comment, u"dawn chorus");
    EXPECT_TRUE(tag.Revision1);
    EXPECT_EQ(tag.Track, 5);
    EXPECT_EQ(tag.Genre, u"Soundtrack");
    EXPECT_TRUE(tag.LyricsFrames.empty());

    // Removal and rewriting keep the audio and the ID3v2 tag ffmpeg put in front.
    ASSERT_EQ(ID3v1RemoveTag(u16(path)), ID3V1LIBRARY_SUCCESS);
    // The sample has no lyrics block, so exactly the 128 bytes of the tag may be gone.
    EXPECT_EQ(readBytes(path), before.substr(0, before.size() - 128));
    // The other fields still hold what was loaded above, since the removal works on the file and
    // not on this object; only the title is new in the tag written next.
    tag.Title = u"竹鸡叫声";
    ASSERT_EQ(tag.SaveToFile(u16(path), false), ID3V1LIBRARY_SUCCESS);
    const std::string after = readBytes(path);
    EXPECT_EQ(after.substr(0, after.size() - 128), before.substr(0, before.size() - 128));
    // TagLib has the last word on whether the rewritten file is still an MPEG file with an ID3v1
    // tag.
    TagLib::MPEG::File file(path.c_str());
    EXPECT_TRUE(file.isValid());
    EXPECT_TRUE(file.hasID3v1Tag());
}
