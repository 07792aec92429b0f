/*
 * Pins down how an order list file becomes numbered names, how those names rearrange a card's
 * rows, and what the import job does to a list. The free helpers convert between rows, lines and
 * plain names, so the tables can be written as names alone. Data goes from bytes through
 * orderListLines to NamedLine values, then through arrangeByOrderList to the new rows plus the
 * leftovers on either side. The job tests take the same path from a real file in a temporary
 * folder, with the path set before start.
 */
#include "tracklist/OrderListImport.h"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/CodePage.h"
#include "platform/Text.h"
#include "tests/support/TempDir.h"
#include "tests/tracklist/TrackListFakes.h"
#include "tracklist/OrderListExport.h"

namespace cuiyu {
namespace {

using test::listOf;
using Names = std::vector<std::u16string>;

Names captionsOf(const std::vector<TrackRow>& rows) {
    Names names;
    for (const auto& row : rows) {
        names.push_back(row.caption);
    }
    return names;
}

Names namesOf(const std::vector<NamedLine>& lines) {
    Names names;
    for (const auto& line : lines) {
        names.push_back(line.name);
    }
    return names;
}

// Numbers the lines from 1 without gaps, as a file without header or blank lines would.
std::vector<NamedLine> linesOf(const Names& names) {
    std::vector<NamedLine> lines;
    for (std::size_t i = 0; i < names.size(); ++i) {
        lines.push_back({i + 1, names[i]});
    }
    return lines;
}

std::vector<TrackRow> rowsOf(const Names& captions) {
    std::vector<TrackRow> rows;
    for (const auto& caption : captions) {
        rows.push_back({caption, u"title of " + caption, u""});
    }
    return rows;
}

TEST(OrderListLines, ReadsTheExportsOwnFileInEveryCodePageItIsWrittenIn) {
    const TrackList list = listOf({{u"03竹鸡.mp3", u"", u""}, {u"01 鸟.wma", u"", u""}});
    for (const int codePage : {kCodePageGbk, kCodePageUtf8}) {
        // GBK is passed for both files, so the UTF-8 export has to be recognised from its bytes
        // and not from the argument.
        const auto lines = orderListLines(orderListBytes(list, codePage), kCodePageGbk);
        EXPECT_EQ(namesOf(lines), (Names{u"03竹鸡.mp3", u"01 鸟.wma"})) << codePage;
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_EQ(lines[0].line, 3u) << "line numbers count the header and the rule";
        EXPECT_TRUE(isOrderListExport(orderListBytes(list, codePage), kCodePageGbk)) << codePage;
    }
}

TEST(OrderListLines, OneNameALineAsTheCommandLineToolTakesIt) {
    struct Case {
        const char* what;
        std::string bytes;
        Names expected;
        bool exported = false;  // the export's header first
    };
    // The mark stands in a literal of its own because a hex escape takes every hex digit after it:
    // written together, the a of a.mp3 would join \xBF.
    const Case cases[] = {
        {"UTF-8 with CR LF, blank lines, blanks around names and no final line end",
         "b.mp3\r\n\r\n  \t\n  \xE7\xAB\xB9\xE9\xB8\xA1.mp3 \r\nc.wav",
         {u"b.mp3", u"竹鸡.mp3", u"c.wav"}},
        {"a byte-order mark",
         "\xEF\xBB\xBF"
         "a.mp3\n",
         {u"a.mp3"}},
        {"GBK without the export's header", "\xD6\xF1\xBC\xA6.mp3\n", {u"竹鸡.mp3"}},
        // Its first three bytes would be a surrogate's in UTF-8, the rest is UTF-8 as it stands.
        {"GBK that is UTF-8 but for one character",
         "\xED\xA1\xB0\xE0\xB0\xA1.mp3\r\n",
         {u"怼班啊.mp3"}},
        {"a header line further down is a name",
         "a.mp3\n" + toUtf8(kOrderListHeader) + "\n",
         {u"a.mp3", kOrderListHeader}},
        {"nothing", "", {}},
        {"the header after blank lines",
         "\r\n \r\n" + toUtf8(kOrderListHeader) + "\r\na.mp3",
         {u"a.mp3"},
         true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(namesOf(orderListLines(c.bytes, kCodePageGbk)), c.expected) << c.what;
        EXPECT_EQ(isOrderListExport(c.bytes, kCodePageGbk), c.exported) << c.what;
    }
}

// Full-width digits count as digits, digits after the name has begun stay, and a name of digits
// alone is kept whole rather than becoming empty.
TEST(WithoutSequenceNumber, SetsAsideLeadingDigitsOnly) {
    EXPECT_EQ(withoutSequenceNumber(u"03竹鸡.mp3"), u"竹鸡.mp3");
    EXPECT_EQ(withoutSequenceNumber(u"竹鸡2.mp3"), u"竹鸡2.mp3");
    EXPECT_EQ(withoutSequenceNumber(u"１２画眉.mp3"), u"画眉.mp3");
    EXPECT_EQ(withoutSequenceNumber(u"2024"), u"2024");
    EXPECT_EQ(withoutSequenceNumber(u""), u"");
}

TEST(ArrangeByOrderList, MatchesExactNamesFirstThenNamesWithoutTheirNumbers) {
    struct Case {
        const char* what;
        Names tracks;
        Names lines;
        Names expected;
        Names unmatched;
        Names unnamed;
    };
    // In the renumbered case the line a.mp3 first takes the track a.mp3 exactly; 02a.mp3, tried
    // next without its number, gets 01a.mp3. The rows still come out in line order: 01a.mp3,
    // a.mp3. With repeated lines, the only b.mp3 goes to the first of them and the second ends up
    // unmatched.
    const Case cases[] = {
        {"exact names",
         {u"a.mp3", u"b.mp3", u"c.wav"},
         {u"c.wav", u"a.mp3", u"b.mp3"},
         {u"c.wav", u"a.mp3", u"b.mp3"},
         {},
         {}},
        {"a saved card's export on the next, unnumbered card",
         {u"画眉.mp3", u"竹鸡.mp3", u"野鸡.wma"},
         {u"1竹鸡.mp3", u"2野鸡.wma", u"3画眉.mp3"},
         {u"竹鸡.mp3", u"野鸡.wma", u"画眉.mp3"},
         {},
         {}},
        {"numbered differently on both sides",
         {u"07竹鸡.mp3", u"01画眉.mp3"},
         {u"1画眉.mp3", u"2竹鸡.mp3"},
         {u"01画眉.mp3", u"07竹鸡.mp3"},
         {},
         {}},
        {"an exact name is never taken by an earlier renumbered line",
         {u"a.mp3", u"01a.mp3"},
         {u"02a.mp3", u"a.mp3"},
         {u"01a.mp3", u"a.mp3"},
         {},
         {}},
        {"unknown and repeated lines, unnamed tracks follow in their present order",
         {u"d.mp3", u"a.mp3", u"c.mp3", u"b.mp3"},
         {u"b.mp3", u"x.mp3", u"a.mp3", u"b.mp3"},
         {u"b.mp3", u"a.mp3", u"d.mp3", u"c.mp3"},
         {u"x.mp3", u"b.mp3"},
         {u"d.mp3", u"c.mp3"}},
        {"a name listed twice takes its rows in list order",
         {u"a.mp3.wma", u"b.mp3", u"a.mp3.wma"},
         {u"b.mp3", u"a.mp3.wma", u"a.mp3.wma"},
         {u"b.mp3", u"a.mp3.wma", u"a.mp3.wma"},
         {},
         {}},
        {"names compare exactly, letter case included",
         {u"A.mp3"},
         {u"a.mp3"},
         {u"A.mp3"},
         {u"a.mp3"},
         {u"A.mp3"}},
        {"no lines", {u"b.mp3", u"a.mp3"}, {}, {u"b.mp3", u"a.mp3"}, {}, {u"b.mp3", u"a.mp3"}},
    };
    for (const auto& c : cases) {
        const auto result = arrangeByOrderList(rowsOf(c.tracks), linesOf(c.lines));
        EXPECT_EQ(captionsOf(result.rows), c.expected) << c.what;
        EXPECT_EQ(namesOf(result.unmatched), c.unmatched) << c.what;
        EXPECT_EQ(result.unnamed, c.unnamed) << c.what;
        EXPECT_EQ(result.complete(), result.message.empty()) << c.what;
    }
}

TEST(ArrangeByOrderList, RowsKeepTheirTitlesAndTheMessageNamesEveryMismatch) {
    const auto result =
        arrangeByOrderList({{u"竹鸡.mp3", u"竹鸡叫", u"翠羽"}, {u"c.wav", u"", u""}},
                           {{4, u"9画眉.mp3"}, {5, u"01竹鸡.mp3"}});
    ASSERT_EQ(result.rows.size(), 2u);
    EXPECT_EQ(result.rows[0], (TrackRow{u"竹鸡.mp3", u"竹鸡叫", u"翠羽"}));
    EXPECT_NE(result.message.find(u"第4行：9画眉.mp3"), std::u16string::npos);
    EXPECT_NE(result.message.find(u"\n  c.wav"), std::u16string::npos);
}

TEST(ArrangeByOrderList, ALongMismatchIsCutShortWithItsCount) {
    // With no lines at all, the 25 tracks are all unnamed. The message must give the full count
    // yet stop before the 21st name, 20号.mp3, which is no part of another name here.
    Names tracks;
    for (int i = 0; i < 25; ++i) {
        tracks.push_back(toText(i) + u"号.mp3");
    }
    const auto result = arrangeByOrderList(rowsOf(tracks), {});
    EXPECT_NE(result.message.find(u"（共25个）"), std::u16string::npos);
    EXPECT_EQ(result.message.find(u"20号.mp3"), std::u16string::npos);
}

class OrderListImportJobTest : public ::testing::Test {
  protected:
    void write(const std::string& bytes) {
        // Binary mode keeps GBK bytes and line ends as given on Windows too. The stream is a
        // temporary, so the file is flushed and closed at the end of the statement, before a job
        // opens it.
        std::ofstream(dir_.file("order.txt"), std::ios::binary) << bytes;
    }
    std::u16string path() const { return dir_.root() + u"order.txt"; }

    test::TempDir dir_;
};

TEST_F(OrderListImportJobTest, ArrangesTheListByAnotherCardsExport) {
    const TrackList saved = listOf({{u"1画眉.mp3", u"", u""}, {u"2竹鸡.mp3", u"", u""}});
    write(orderListBytes(saved, kCodePageGbk));
    TrackList list =
        listOf({{u"竹鸡.mp3", u"", u""}, {u"新.wav", u"", u""}, {u"画眉.mp3", u"", u""}});
    // Selects 新.wav, which no line names and which therefore moves from index 1 to the end.
    list.select(1);
    OrderListImportJob job;
    job.setPath(path());
    job.setCodePage(kCodePageGbk);
    ASSERT_TRUE(job.start(list)) << toUtf8(job.errorText());
    EXPECT_EQ(captionsOf(list.rows()), (Names{u"画眉.mp3", u"竹鸡.mp3", u"新.wav"}));
    // Arranging clears the selection; it does not follow the row to index 2.
    EXPECT_FALSE(list.selectedIndex());
    EXPECT_EQ(job.result().unnamed, (Names{u"新.wav"}));
}

TEST_F(OrderListImportJobTest, AFileThatMatchesNothingOrCannotBeReadLeavesTheList) {
    const TrackList before = listOf({{u"b.mp3", u"", u""}, {u"a.mp3", u"", u""}});
    write("x.mp3\ny.mp3\n");
    // The first pass reads a file whose names are not on the card, the second asks for a file that
    // does not exist. Both must fail with an error text.
    for (const bool exists : {true, false}) {
        // A fresh copy for each pass, so a change made by the first could not hide in the second.
        TrackList list = before;
        OrderListImportJob job;
        job.setPath(exists ? path() : dir_.root() + u"missing.txt");
        EXPECT_FALSE(job.start(list)) << exists;
        EXPECT_FALSE(job.errorText().empty()) << exists;
        EXPECT_EQ(list.rows(), before.rows()) << exists;
    }
}

}  // namespace
}  // namespace cuiyu
