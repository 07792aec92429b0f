#include "platform/CodePage.h"

#include <gtest/gtest.h>

#include "tests/support/PlatformFiles.h"

namespace cuiyu {
namespace {

TEST(CodePage, ChineseRoundTripThroughGbk) {
    const std::string gbk = "\xD6\xF1\xBC\xA6\xBD\xD0\xC9\xF9";
    EXPECT_EQ(encodeCodePage(u"竹鸡叫声", kCodePageGbk), gbk);
    EXPECT_EQ(decodeCodePage(gbk, kCodePageGbk), u"竹鸡叫声");
    EXPECT_EQ(encodeCodePage(u"翠羽电媒订购电话4000-123-456", kCodePageGbk).size(), 28u);
}

TEST(CodePage, CharactersTheCodePageLacksBecomeTheDefaultCharacter) {
    struct Case {
        std::u16string text;
        std::string bytes;
    };
    const Case cases[] = {
        {u"a한b", "a?b"}, {std::u16string(u"x") + char16_t(0xDC00), "x?"},  // lone surrogate
    };
    for (const auto& c : cases) {
        EXPECT_EQ(encodeCodePage(c.text, kCodePageGbk), c.bytes);
    }
}

TEST(CodePage, ASurrogatePairIsOneCharacter) {
    if (test::underWine()) {
        GTEST_SKIP() << "Wine's WideCharToMultiByte gives a default character for each half of "
                        "a surrogate pair; Windows gives one for the pair";
    }
    EXPECT_EQ(encodeCodePage(u"鸟😀", kCodePageGbk), "\xC4\xF1?");
}

TEST(CodePage, DecodingCutCharacterNeverOverruns) {
    // A field cut in the middle of a double-byte character: the orphan lead byte is dropped.
    EXPECT_EQ(decodeCodePage("\xD6\xF1\xBC", kCodePageGbk), u"竹");
    // A byte that starts no character in the middle becomes one character, the rest still
    // decodes: U+FFFD from iconv; Windows' own table for code page 936 maps 0xFF to U+F8F5 (a
    // private-use character), and that is what the program shows there.
#ifdef _WIN32
    const std::u16string undefined = u"\uF8F5a";
#else
    const std::u16string undefined = u"\uFFFDa";
#endif
    EXPECT_EQ(decodeCodePage("\xFF"
                             "a",
                             kCodePageGbk),
              undefined);
    EXPECT_EQ(decodeCodePage("", kCodePageGbk), u"");
}

TEST(CodePage, Utf8AndSingleByteCodePages) {
    EXPECT_EQ(encodeCodePage(u"竹", kCodePageUtf8), "\xE7\xAB\xB9");
    EXPECT_EQ(decodeCodePage("\xE9", 1252), u"\u00E9");
    EXPECT_EQ(encodeCodePage(u"é竹", 1252), "\xE9?");
}

TEST(CodePage, AsciiBytesReadAsThemselvesOnlyWhereTheCodePageSaysSo) {
    // A tag field that is plain ASCII in GBK, alone and beside Chinese.
    EXPECT_EQ(decodeCodePage("2026", kCodePageGbk), u"2026");
    EXPECT_EQ(decodeCodePage("Track 7 \xD6\xF1", kCodePageGbk), u"Track 7 竹");
#ifndef _WIN32
    // EBCDIC (code page 500) gives other characters to the same bytes: 0x41 is a no-break space,
    // 0xC1 is "A". (Windows' own conversion is not ours to test.)
    EXPECT_EQ(decodeCodePage("AB\xC1", 500), u"\u00A0\u00E2A");
#endif
}

TEST(CodePage, LongFieldsDecodeWhole) {
    // Longer than the pieces the conversion works in.
    std::string gbk;
    std::u16string text;
    for (int i = 0; i < 150; ++i) {
        gbk += "\xD6\xF1" + std::to_string(i % 10);
        text += u"竹" + std::u16string(1, char16_t(u'0' + i % 10));
    }
    EXPECT_EQ(decodeCodePage(gbk, kCodePageGbk), text);
    EXPECT_EQ(encodeCodePage(text, kCodePageGbk), gbk);
}

#ifndef _WIN32
TEST(CodePage, AShiftStateNeverCarriesIntoTheNextText) {
    // EBCDIC Simplified Chinese (code page 935) shifts into double bytes with SO (0x0E) and back
    // with SI (0x0F): a text that ends shifted must not make the next one read as double bytes.
    EXPECT_EQ(decodeCodePage("\x0E\x5B\xF0", 935), u"竹");
    EXPECT_EQ(decodeCodePage("\xC1\xC2", 935), u"AB");
    EXPECT_EQ(encodeCodePage(u"竹", 935), "\x0E\x5B\xF0\x0F");
    EXPECT_EQ(encodeCodePage(u"A", 935), "\xC1");
}
#endif

TEST(CodePage, SystemCodePageDefaultsToGbk) {
    // The test runner sets no CUIYU_ANSI_CODEPAGE.
    if (std::getenv("CUIYU_ANSI_CODEPAGE") == nullptr) {
        EXPECT_EQ(systemCodePage(), kCodePageGbk);
        EXPECT_EQ(ansiEncode(u"竹"), "\xD6\xF1");
    }
}

}  // namespace
}  // namespace cuiyu
