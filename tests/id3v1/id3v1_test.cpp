#include "tags/id3v1/ID3v1Library.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/CodePage.h"
#include "platform/Text.h"
#include "tests/support/FileBytes.h"
#include "tests/support/TempDir.h"

namespace {

using cuiyu::test::readBytes;
using cuiyu::test::TempDir;
using cuiyu::test::writeBytes;

std::string gbk(std::u16string_view text) {
    return cuiyu::encodeCodePage(text, cuiyu::kCodePageGbk);
}

std::u16string native(const std::filesystem::path& path) {
    return cuiyu::fromUtf8(path.string());
}

std::string field(std::string bytes, std::size_t size) {
    bytes.resize(size, '\0');
    return bytes;
}

// The 128 bytes of a tag from raw field bytes; `comment` is the whole 30-byte area, so callers
// put the version's zero and the track themselves.
struct Record {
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

    std::string title, artist, album, year, comment;
    unsigned char genre;
    std::string identifier;

    std::string bytes() const {
        return identifier + field(title, 30) + field(artist, 30) + field(album, 30) +
               field(year, 4) + field(comment, 30) + std::string(1, static_cast<char>(genre));
    }
};

std::string v11Comment(const std::string& text, unsigned char track) {
    return field(text, 28) + '\0' + static_cast<char>(track);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Reading the record

TEST(ID3v1Read, Cases) {
    struct Case {
        const char* name;
        std::string file;
        int result;
        std::u16string title;
        std::u16string comment;
        bool revision1;
        std::uint8_t track;
        std::u16string genre;
    };
    const std::string audio(300, '\x55');
    const std::string fifteenChinese = gbk(u"竹鸡叫声竹鸡叫声竹鸡叫声竹鸡叫");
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
        EXPECT_EQ(tag.LoadFromFile(native(dir.file("a.mp3"))), c.result);
        EXPECT_EQ(tag.Loaded, c.result == 0);
        EXPECT_EQ(tag.FileName, c.result == 0 ? native(dir.file("a.mp3")) : u"");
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
    writeBytes(dir.file("a.mp3"),
               std::string(10, 'x') + Record{gbk(u"竹鸡叫声"), gbk(u"山野录音"), gbk(u"鸟鸣"),
                                             "2024", v11Comment(gbk(u"清晨"), 1), 12}
                                          .bytes());
    TID3v1Tag tag;
    ASSERT_EQ(tag.LoadFromFile(native(dir.file("a.mp3"))), ID3V1LIBRARY_SUCCESS);
    EXPECT_EQ(tag.Title, u"竹鸡叫声");
    EXPECT_EQ(tag.Artist, u"山野录音");
    EXPECT_EQ(tag.Album, u"鸟鸣");
    EXPECT_EQ(tag.Year, u"2024");
    EXPECT_EQ(tag.Comment, u"清晨");
    EXPECT_EQ(tag.Track, 1);
    EXPECT_EQ(tag.Genre, u"Other");
}

TEST(ID3v1Read, NothingOfAnEarlierFileSurvives) {
    TempDir dir;
    writeBytes(dir.file("tagged.mp3"),
               std::string(200, 'x') +
                   Record{"Song", "Bird", "Album", "2020", v11Comment("c", 5), 24}.bytes());
    writeBytes(dir.file("plain.mp3"), std::string(500, 'x'));
    TID3v1Tag tag;
    ASSERT_EQ(tag.LoadFromFile(native(dir.file("tagged.mp3"))), ID3V1LIBRARY_SUCCESS);
    tag.AddLyricsFrame(u"LYR")->Data = u"la";
    tag.LyricsHasTimeStamp = true;
    EXPECT_EQ(tag.LoadFromFile(native(dir.file("plain.mp3"))), ID3V1LIBRARY_ERROR);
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

    ASSERT_EQ(tag.LoadFromFile(native(dir.file("tagged.mp3"))), ID3V1LIBRARY_SUCCESS);
    EXPECT_EQ(tag.LoadFromFile(native(dir.file("missing.mp3"))), ID3V1LIBRARY_ERROR_OPENING_FILE);
    EXPECT_EQ(tag.Title, u"");
    EXPECT_EQ(tag.Artist, u"");
    EXPECT_EQ(tag.Track, 0);
}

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
    const std::pair<std::u16string, std::uint8_t> numbers[] = {
        {u"Psychadelic", 67}, {u"Psychedelic", 67}, {u"blues", 12}, {u"24", 12},     {u"", 12},
        {u"Soundtrack", 24},  {u"SynthPop", 147},   {u"Blues", 0},  {u"Blues ", 12}, {u"Other", 12},
    };
    for (const auto& [name, index] : numbers) {
        EXPECT_EQ(ID3GenreStringToData(name), index) << cuiyu::toUtf8(name);
    }
    for (std::size_t i = 0; i < ID3Genres.size(); ++i) {
        EXPECT_EQ(ID3GenreStringToData(std::u16string(ID3Genres[i])), i) << "names are unique";
    }
}
