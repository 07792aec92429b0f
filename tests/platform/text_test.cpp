#include "platform/Text.h"

#include <gtest/gtest.h>

namespace cuiyu {
namespace {

TEST(Text, Utf8RoundTripKeepsChineseAndAstralCharacters) {
    const std::u16string text = u"竹鸡叫声 a.mp3 😀";
    EXPECT_EQ(fromUtf8(toUtf8(text)), text);
    EXPECT_EQ(toUtf8(u"竹"), "\xE7\xAB\xB9");
}

TEST(Text, LongTextsConvertWhole) {
    // Longer than a file name, in pieces of every length of UTF-8 sequence.
    std::u16string text;
    for (int i = 0; i < 100; ++i) {
        text += u"a竹é😀";
    }
    const std::string bytes = toUtf8(text);
    EXPECT_EQ(bytes.size(), 100u * (1 + 3 + 2 + 4));
    EXPECT_EQ(fromUtf8(bytes), text);
    EXPECT_EQ(pathFromBytes(bytes + "\xFF"), text + u"\xDCFF");
    std::string out = "1\t";
    appendUtf8(out, text);
    EXPECT_EQ(out, "1\t" + bytes);
}

TEST(Text, MalformedUtf8BecomesReplacementCharacters) {
    struct Case {
        std::string bytes;
        std::u16string text;
    };
    const Case cases[] = {
        {"a\xFF"
         "b",
         u"a\uFFFDb"},
        {"\xE7\xAB", u"\uFFFD\uFFFD"},            // cut-off sequence
        {"\xC0\xAF", u"\uFFFD\uFFFD"},            // overlong '/'
        {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},  // a surrogate spelt in UTF-8
        {"\xE0\x80\xAF", u"\uFFFD\uFFFD\uFFFD"},  // overlong '/' in three bytes
        {"\xE7"
         "A\xB9",
         u"\uFFFDA\uFFFD"},  // a three-byte lead before no continuation
    };
    for (const auto& c : cases) {
        EXPECT_EQ(fromUtf8(c.bytes), c.text) << c.bytes;
    }
}

TEST(Text, LoneSurrogateIsWrittenAsReplacementCharacter) {
    EXPECT_EQ(toUtf8(std::u16string(1, char16_t(0xD800))), "\xEF\xBF\xBD");
}

// Names in another encoding (here GBK) travel through the UTF-16 paths and back byte for byte.
TEST(Text, PathBytesThatAreNoUtf8AreCarriedAsUnpairedSurrogates) {
    struct Case {
        std::string bytes;
        std::u16string path;
    };
    const Case cases[] = {
        {"\xD6\xF1\xBC\xA6.mp3", u"\xDCD6\xDCF1\xDCBC\xDCA6.mp3"},  // 竹鸡 in GBK
        {"\xE7\xAB\xB9\xD6\xF1", u"竹\xDCD6\xDCF1"},                // UTF-8, then GBK
        {"\xE7\xAB", u"\xDCE7\xDCAB"},                              // cut-off sequence
        {"\xC0\xAF", u"\xDCC0\xDCAF"},                              // overlong '/'
        {"\xED\xA0\x80", u"\xDCED\xDCA0\xDC80"},                    // a surrogate spelt in UTF-8
        {"\xFF/a", u"\xDCFF/a"},
        {"竹鸡 😀.wav", u"竹鸡 😀.wav"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(pathFromBytes(c.bytes), c.path) << c.bytes;
        EXPECT_EQ(pathToBytes(c.path), c.bytes) << c.bytes;
        EXPECT_EQ(pathToBytes(pathFromBytes(c.bytes)), c.bytes) << c.bytes;
    }
    // Other unpaired surrogates cannot be spelt: U+FFFD.
    EXPECT_EQ(pathToBytes(u"\xD800"
                          u"a"
                          u"\xDC41"),
              "\xEF\xBF\xBD"
              "a"
              "\xEF\xBF\xBD");
    // Texts that are not paths keep the replacement character.
    EXPECT_EQ(fromUtf8("\xD6\xF1"), u"\uFFFD\uFFFD");
    EXPECT_EQ(toUtf8(u"\xDCD6"), "\xEF\xBF\xBD");
}

TEST(Text, DisplayTextShowsCarriedBytesAsReplacementCharacters) {
    EXPECT_EQ(displayText(u"\xDCD6\xDCF1.mp3"), u"\uFFFD\uFFFD.mp3");
    EXPECT_EQ(displayText(u"竹鸡 😀"), u"竹鸡 😀");
    EXPECT_TRUE(displaysAsItIs(u"竹鸡.mp3"));
    EXPECT_FALSE(displaysAsItIs(u"\xDCD6.mp3"));
}

TEST(Text, AsciiLowerTouchesOnlyLatinCapitals) {
    EXPECT_EQ(asciiLower(u"SONG.MP3 Ä竹"), u"song.mp3 Ä竹");
}

TEST(Text, ContainsFindsAnywhereButNeverTheEmptyPart) {
    EXPECT_TRUE(contains(u"song.mp3.bak", u".mp3"));
    EXPECT_FALSE(contains(u"song.MP3", u".mp3"));
    EXPECT_FALSE(contains(u"song.mp3", u""));
}

TEST(Text, Latin1MapsEveryByteToTheSameCode) {
    EXPECT_EQ(fromLatin1("\xE9\x41"), u"\u00E9A");
}

// A console writer hands on text piece by piece; a character cut at a piece's end must wait for
// its other bytes, and nothing whole may be held back.
TEST(Text, CompleteUtf8LengthKeepsBackOnlyACutCharacter) {
    struct Case {
        std::string bytes;
        std::size_t length;
    };
    const Case cases[] = {
        {"", 0},
        {"ab", 2},
        {"a\xE7\xAB\xB9", 4},                 // 竹 whole
        {"a\xE7\xAB", 1},                     // 竹 missing its last byte
        {"a\xE7", 1},                         // only the lead byte
        {"\xF0\x9F\x98", 0},                  // an emoji missing one byte
        {"\xF0\x9F\x98\x80", 4},              // the whole emoji
        {"a\xC3", 1},                         // é cut
        {"a\xAB\xB9", 3},                     // stray continuation bytes: nothing to wait for
        {"a\xFF", 2},                         // a byte that leads nothing
        {"\xE7\xAB\xB9\xE7\xAB\xB9\xE7", 6},  // the cut one after whole ones
    };
    for (const auto& c : cases) {
        EXPECT_EQ(completeUtf8Length(c.bytes), c.length) << testing::PrintToString(c.bytes);
    }
}

// What a file of names is read as: the mark skipped, UTF-8 told from other code pages' bytes, and
// the lines split at LF with a CR before it dropped (a lone CR stays in its line).
TEST(Text, FilesOfNamesLoseTheirMarkAndSplitIntoLines) {
    bool marked = false;
    EXPECT_EQ(withoutByteOrderMark("\xEF\xBB\xBF"
                                   "a\n",
                                   &marked),
              "a\n");
    EXPECT_TRUE(marked);
    EXPECT_EQ(withoutByteOrderMark("\xEF\xBB"
                                   "a",
                                   &marked),
              "\xEF\xBB"
              "a");
    EXPECT_FALSE(marked);

    struct Utf8Case {
        const char* what;
        std::string bytes;
        bool utf8;
    };
    const Utf8Case utf8Cases[] = {
        {"ASCII and Chinese", "a.mp3\n\xE7\xAB\xB9.mp3", true},
        {"an astral character", "\xF0\x9F\x98\x80", true},
        {"GBK 竹鸡", "\xD6\xF1\xBC\xA6", false},
        {"GBK 怼 (a surrogate's bytes in UTF-8)", "\xED\xA1", false},
        {"an overlong slash", "\xC0\xAF", false},
        {"past U+10FFFF", "\xF4\x90\x80\x80", false},
        {"a sequence cut off at the end", "a\xE7\xAB", false},
    };
    for (const auto& c : utf8Cases) {
        EXPECT_EQ(isUtf8(c.bytes), c.utf8) << c.what;
    }

    using Lines = std::vector<std::u16string_view>;
    EXPECT_EQ(textLines(u""), Lines{});
    EXPECT_EQ(textLines(u"a\r\nb\n"), (Lines{u"a", u"b"}));
    EXPECT_EQ(textLines(u"a\n\nb"), (Lines{u"a", u"", u"b"}));  // the last line has no LF
    EXPECT_EQ(textLines(u"a\rb\r\r\n"), (Lines{u"a\rb\r"}));
}

}  // namespace
}  // namespace cuiyu
