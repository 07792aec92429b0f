#include "platform/Text.h"

#include <gtest/gtest.h>

namespace cuiyu {
namespace {

TEST(Text, Utf8RoundTripKeepsChineseAndAstralCharacters) {
    const std::u16string text = u"竹鸡叫声 a.mp3 😀";
    EXPECT_EQ(fromUtf8(toUtf8(text)), text);
    EXPECT_EQ(toUtf8(u"竹"), "\xE7\xAB\xB9");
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
    };
    for (const auto& c : cases) {
        EXPECT_EQ(fromUtf8(c.bytes), c.text) << c.bytes;
    }
}

TEST(Text, LoneSurrogateIsWrittenAsReplacementCharacter) {
    EXPECT_EQ(toUtf8(std::u16string(1, char16_t(0xD800))), "\xEF\xBF\xBD");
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

}  // namespace
}  // namespace cuiyu
