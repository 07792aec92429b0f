/*
 * Checks the pinyin order of texts and the sorting of a TrackList by one of its columns: 0 for
 * file names, 1 for titles, 2 for artists. The fixture opens the system's collation once for each
 * test and passes it to the comparison and the sort. The last test uses the overload that opens
 * the collation itself and reports the outcome in its result.
 */
#include "tracklist/PinyinSort.h"

#include <gtest/gtest.h>

#include "tests/tracklist/TrackListFakes.h"

namespace cuiyu {
namespace {

using Names = std::vector<std::u16string>;

// Tells rows of the same file name apart, which their captions cannot do.
Names titles(const TrackList& list) {
    Names out;
    for (const TrackRow& row : list.rows()) {
        out.push_back(row.title);
    }
    return out;
}

class PinyinSortTest : public ::testing::Test {
  protected:
    void SetUp() override {
        PinyinCollationOpening opening = openPinyinCollation();
        // A fatal failure in SetUp keeps the test body from running, so the tests may dereference
        // collation_ unchecked.
        ASSERT_NE(opening.collation, nullptr) << toUtf8(opening.message);
        collation_ = std::move(opening.collation);
    }
    std::unique_ptr<PinyinCollation> collation_;
};

TEST_F(PinyinSortTest, OnlyEqualTextsCompareEqual) {
    struct Case {
        std::u16string a;
        std::u16string b;
        int expected;
    };
    // Z (0x5A) comes before z (0x7A), which settles the first pair. Digits compare as numbers, so
    // 2 precedes 10.
    const Case cases[] = {
        {u"Zebra finch", u"zebra finch", -1},  // the same to the collation: by UTF-16 code
        {u"竹鸡", u"竹鸡", 0},
        {u"八哥", u"画眉", -1},  // the collation decides where it can
        {u"画眉2", u"画眉10", -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(comparePinyin(*collation_, c.a, c.b), c.expected)
            << toUtf8(c.a) << " / " << toUtf8(c.b);
        // Swapping the arguments must flip the sign, or a sort could not rely on the comparison.
        EXPECT_EQ(comparePinyin(*collation_, c.b, c.a), -c.expected)
            << toUtf8(c.b) << " / " << toUtf8(c.a);
    }
}

TEST_F(PinyinSortTest, FileNamesSortWithTheirSequenceNumbersSetAside) {
    TrackList list = test::listOf({{u"03画眉.mp3", u"", u""},
                                   {u"10号竹鸡.mp3", u"", u""},
                                   {u"zebra finch.wav", u"", u""},
                                   {u"01八哥.mp3", u"", u""},
                                   {u"红嘴蓝鹊.mp3", u"", u""},
                                   {u"2号竹鸡.mp3", u"", u""},
                                   {u"02斑鸠.wav", u"", u""},
                                   {u"Zebra finch.mp3", u"", u""},
                                   {u"白头鹎.wma", u"", u""}});
    list.select(0);
    // Only the digits are set aside, so both 号竹鸡 names sort under 号 (hao), between 斑 (ban) and 红
    // (hong); being equal there, they go by number, 2 before 10. The selected 03画眉.mp3 sorts last,
    // at index 8.
    sortByPinyin(list, *collation_, 0, true);
    const Names ascending = {u"Zebra finch.mp3", u"zebra finch.wav", u"01八哥.mp3",
                             u"白头鹎.wma",      u"02斑鸠.wav",      u"2号竹鸡.mp3",
                             u"10号竹鸡.mp3",    u"红嘴蓝鹊.mp3",    u"03画眉.mp3"};
    EXPECT_EQ(test::captions(list), ascending);
    EXPECT_EQ(list.selectedIndex(), 8u);  // the selection follows its row

    sortByPinyin(list, *collation_, 0, false);
    EXPECT_EQ(test::captions(list), Names(ascending.rbegin(), ascending.rend()));
    EXPECT_EQ(list.selectedIndex(), 0u);
}

TEST_F(PinyinSortTest, TitlesAndArtistsSortWholeAndEqualOnesGoByFileName) {
    TrackList list = test::listOf({{u"02c.wav", u"", u"李"},
                                   {u"b.mp3", u"画眉10", u"王"},
                                   {u"01A.wav", u"", u"李"},
                                   {u"d.mp3", u"画眉2", u"安"},
                                   {u"e.mp3", u"2 八哥", u"王"}});
    // Empty titles come first, in file name order. The 2 of "2 八哥" is not set aside in a title, so
    // it sorts before the 画眉 titles.
    sortByPinyin(list, *collation_, 1, true);
    EXPECT_EQ(test::captions(list), (Names{u"01A.wav", u"02c.wav", u"e.mp3", u"d.mp3", u"b.mp3"}));
    // Descending turns the file name order of equal titles round as well: 02c.wav now precedes
    // 01A.wav.
    sortByPinyin(list, *collation_, 1, false);
    EXPECT_EQ(test::captions(list), (Names{u"b.mp3", u"d.mp3", u"e.mp3", u"02c.wav", u"01A.wav"}));
    sortByPinyin(list, *collation_, 2, true);  // an, li, wang
    EXPECT_EQ(test::captions(list), (Names{u"d.mp3", u"01A.wav", u"02c.wav", u"b.mp3", u"e.mp3"}));
}

TEST_F(PinyinSortTest, RowsOfOneFileNameKeepTheirOrder) {
    // "a.mp3.wma" makes an MP3 row and a WMA row of the same name.
    TrackList list = test::listOf(
        {{u"a.mp3.wma", u"mp3", u""}, {u"八哥.mp3", u"", u""}, {u"a.mp3.wma", u"wma", u""}});
    sortByPinyin(list, *collation_, 0, true);
    EXPECT_EQ(titles(list), (Names{u"mp3", u"wma", u""}));
    // Rows with equal file names are not reversed: mp3 stays before wma in both directions.
    sortByPinyin(list, *collation_, 0, false);
    EXPECT_EQ(titles(list), (Names{u"", u"mp3", u"wma"}));
}

TEST_F(PinyinSortTest, AColumnThatIsNoneChangesNothing) {
    TrackList list = test::listOf({{u"画眉.mp3", u"", u""}, {u"八哥.mp3", u"", u""}});
    list.select(1);
    // One column past the last and one before the first; the selection must survive both calls.
    sortByPinyin(list, *collation_, 3, true);
    sortByPinyin(list, *collation_, -1, true);
    EXPECT_EQ(test::captions(list), (Names{u"画眉.mp3", u"八哥.mp3"}));
    EXPECT_EQ(list.selectedIndex(), 1u);
}

TEST(PinyinSort, OpensTheSystemsCollationItself) {
    TrackList list = test::listOf({{u"画眉.mp3", u"", u""}, {u"八哥.mp3", u"", u""}});
    const PinyinSortResult result = sortByPinyin(list, 0, true);
    EXPECT_TRUE(result.sorted) << toUtf8(result.message);
    EXPECT_TRUE(result.message.empty());
    EXPECT_EQ(test::captions(list), (Names{u"八哥.mp3", u"画眉.mp3"}));
}

}  // namespace
}  // namespace cuiyu
