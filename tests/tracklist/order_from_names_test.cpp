/*
 * Matches order files, held as strings with one name a line, against a four-row listing. When the
 * lines and the rows pair up completely, orderFromNames returns the rows in line order with no
 * message. Otherwise it returns no rows at all and sorts what did not pair into unknown lines,
 * repeated lines and missing tracks, which the message also names.
 */
#include "tracklist/OrderFromNames.h"

#include <gtest/gtest.h>

#include "tests/tracklist/TrackListFakes.h"

namespace cuiyu {
namespace {

using Names = std::vector<std::u16string>;

// A listing with a name the listing gave twice (an MP3 row and a WMA row).
const std::vector<TrackRow> kRows = {
    {u"b.mp3", u"B", u""},
    {u"a.mp3.wma", u"as mp3", u""},
    {u"c.wav", u"", u""},
    {u"a.mp3.wma", u"as wma", u""},
};

Names captionsOf(const std::vector<TrackRow>& rows) {
    Names names;
    for (const auto& row : rows) {
        names.push_back(row.caption);
    }
    return names;
}

TEST(OrderFromNames, PutsEveryRowWhereItsLineStands) {
    struct Case {
        const char* what;
        std::string text;
        Names expected;
    };
    // Each text names all four rows, a.mp3.wma twice, because one row left out would refuse the
    // whole file. Blank lines and lines of spaces or tabs take no row.
    const Case cases[] = {
        {"plain lines",
         "c.wav\na.mp3.wma\nb.mp3\na.mp3.wma\n",
         {u"c.wav", u"a.mp3.wma", u"b.mp3", u"a.mp3.wma"}},
        {"CR LF, blank lines, no final line end, byte-order mark",
         "\xEF\xBB\xBF"
         "a.mp3.wma\r\n\r\n  \t\nb.mp3\r\na.mp3.wma\r\n\nc.wav",
         {u"a.mp3.wma", u"b.mp3", u"a.mp3.wma", u"c.wav"}},
    };
    for (const auto& c : cases) {
        const OrderFromNamesResult result = orderFromNames(kRows, c.text);
        ASSERT_TRUE(result.ok) << c.what << ": " << toUtf8(result.message);
        EXPECT_EQ(captionsOf(result.rows), c.expected) << c.what;
        EXPECT_TRUE(result.message.empty());
    }
    // The twice-listed name's lines take its rows in list order, with their own sub-items.
    const auto result = orderFromNames(kRows, "a.mp3.wma\nc.wav\na.mp3.wma\nb.mp3\n");
    // Stops the test on a refusal, since the rows would then be empty and the indexing below would
    // run past their end.
    ASSERT_TRUE(result.ok);
    // Both rows share one caption, so whole rows are compared: the first a.mp3.wma line takes the
    // row titled "as mp3", the third line the one titled "as wma".
    EXPECT_EQ(result.rows[0], kRows[1]);
    EXPECT_EQ(result.rows[2], kRows[3]);
}

TEST(OrderFromNames, NamesEveryUnknownRepeatedAndMissingLine) {
    // Line 2 differs in case only, line 4 names b.mp3 a second time, line 5 a third a.mp3.wma.
    const auto result =
        orderFromNames(kRows, "b.mp3\nC.WAV\na.mp3.wma\nb.mp3\n\na.mp3.wma\na.mp3.wma\n竹鸡.mp3");
    EXPECT_FALSE(result.ok);
    EXPECT_TRUE(result.rows.empty());
    EXPECT_EQ(result.unknown, (std::vector<NamedLine>{{2, u"C.WAV"}, {8, u"竹鸡.mp3"}}));
    EXPECT_EQ(result.repeated, (std::vector<NamedLine>{{4, u"b.mp3"}, {7, u"a.mp3.wma"}}));
    EXPECT_EQ(result.missing, Names{u"c.wav"});
    for (const char16_t* part :
         {u"第2行：C.WAV", u"第8行：竹鸡.mp3", u"第4行：b.mp3", u"第7行：a.mp3.wma", u"c.wav"}) {
        EXPECT_NE(result.message.find(part), std::u16string::npos) << toUtf8(part);
    }
}

TEST(OrderFromNames, AnEmptyFileMissesEveryRowAndAnEmptyListTakesOnlyAnEmptyFile) {
    auto result = orderFromNames(kRows, "\n\n");
    EXPECT_FALSE(result.ok);
    // A name listed twice is also missing twice, so all four captions come back in list order.
    EXPECT_EQ(result.missing, captionsOf(kRows));
    result = orderFromNames({}, "");
    EXPECT_TRUE(result.ok);
    result = orderFromNames({}, "a.mp3\n");
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.unknown, (std::vector<NamedLine>{{1, u"a.mp3"}}));
}

}  // namespace
}  // namespace cuiyu
