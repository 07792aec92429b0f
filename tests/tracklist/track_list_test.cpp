/*
 * Checks how rows are compared, moved, sorted and removed, and what happens to the selection
 * meanwhile. The selection is an index, but it follows its row through single steps, sorts and the
 * removal of other rows. A move to a given position clears it, and so does removing the selected
 * row itself. Indexes count from 0, while the target of a move to a position counts from 1.
 */
#include "tracklist/TrackList.h"

#include <gtest/gtest.h>

#include "tests/tracklist/TrackListFakes.h"

namespace cuiyu {
namespace {

using test::captions;
using test::listOf;
using Captions = std::vector<std::u16string>;

// The digit in a caption is the row's starting place, so an expected order can be read as a
// permutation. The third row has no title and no artist.
TrackList fiveRows() {
    return listOf({{u"1.mp3", u"t1", u"a1"},
                   {u"2.mp3", u"t2", u"a2"},
                   {u"3.wav", u"", u""},
                   {u"4.wma", u"t4", u"a4"},
                   {u"5.mp3", u"t5", u"a5"}});
}

// Reduces a comparison to -1, 0 or 1, since only the sign of the result matters here and not its
// size.
int sign(int value) {
    return (value > 0) - (value < 0);
}

TEST(CompareText, FoldsOnlyLatinLettersAndPutsPrefixesFirst) {
    struct Case {
        std::u16string a, b;
        int expected;
    };
    // Digits are compared as characters and not as numbers: 02.mp3 comes before 1.mp3 because '0'
    // is below '1'. An empty text is a prefix of any other and so comes first.
    const Case cases[] = {
        {u"abc", u"ABC", 0},       {u"a", u"B", -1},   {u"Z", u"a", 1},
        {u"_", u"a", 1},  // '_' (0x5F) against 'A' (0x41), not 'a'
        {u"ab", u"abc", -1},       {u"abc", u"ab", 1}, {u"", u"", 0},
        {u"", u"a", -1},           {u"é", u"É", 1},  // only a-z fold
        {u"竹鸡", u"毛鸡", 1},                       // UTF-16 codes: 竹 U+7AF9, 毛 U+6BDB
        {u"02.mp3", u"1.mp3", -1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(sign(CompareText(c.a, c.b)), c.expected)
            << testing::PrintToString(c.a) << " vs " << testing::PrintToString(c.b);
    }
}

// Column 0 is the caption, 1 the title and 2 the artist. The pairs differ in letter case on
// purpose: by plain codes 'Z' (0x5A) would come before 'a' (0x61), and the title check would turn
// round.
TEST(CustomSortProc, ColumnsDirectionAndMissingSubItem) {
    const TrackRow first{u"a.mp3", u"Z title", u"artist B"};
    const TrackRow second{u"B.mp3", u"a title", u"artist a"};
    EXPECT_LT(CustomSortProc(first, second, 0, true), 0);
    EXPECT_GT(CustomSortProc(first, second, 0, false), 0);
    EXPECT_GT(CustomSortProc(first, second, 1, true), 0);
    EXPECT_GT(CustomSortProc(first, second, 2, true), 0);
    EXPECT_LT(CustomSortProc(first, second, 2, false), 0);
    // A column past the sub-items: every pair counts as equal.
    EXPECT_EQ(CustomSortProc(first, second, 3, true), 0);
    // Equal in both directions, so a stable sort by such a column would leave the order alone.
    EXPECT_EQ(CustomSortProc(first, second, 3, false), 0);
}

TEST(TrackList, MoveUpAndDownCarryTheSelection) {
    TrackList list = fiveRows();
    list.select(2);
    EXPECT_TRUE(list.moveUp());
    EXPECT_EQ(captions(list), (Captions{u"1.mp3", u"3.wav", u"2.mp3", u"4.wma", u"5.mp3"}));
    EXPECT_EQ(list.selectedIndex(), 1u);
    // The title and artist have to travel with the caption.
    EXPECT_EQ(list.row(1), (TrackRow{u"3.wav", u"", u""}));

    // The first step undoes the move up, and the second carries 3.wav past 4.wma to index 3.
    EXPECT_TRUE(list.moveDown());
    EXPECT_TRUE(list.moveDown());
    EXPECT_EQ(captions(list), (Captions{u"1.mp3", u"2.mp3", u"4.wma", u"3.wav", u"5.mp3"}));
    EXPECT_EQ(list.selectedIndex(), 3u);
}

TEST(TrackList, MovesAtTheEndsOrWithoutSelectionChangeNothing) {
    TrackList list = fiveRows();
    const Captions before = captions(list);
    // Nothing is selected yet, so both directions refuse.
    EXPECT_FALSE(list.moveUp());
    EXPECT_FALSE(list.moveDown());
    list.select(0);
    EXPECT_FALSE(list.moveUp());
    EXPECT_EQ(list.selectedIndex(), 0u);
    list.select(4);
    EXPECT_FALSE(list.moveDown());
    EXPECT_EQ(list.selectedIndex(), 4u);
    EXPECT_EQ(captions(list), before);
}

TEST(TrackList, MoveToPositionEndsAtThatPositionWithNothingSelected) {
    struct Case {
        std::size_t selected;
        // Signed, so that zero and negative positions can be passed and refused like those past
        // the end.
        std::int64_t position;
        bool moved;
        Captions expected;
    };
    const Captions unchanged{u"1.mp3", u"2.mp3", u"3.wav", u"4.wma", u"5.mp3"};
    // The position is the row's place in the finished list. In the first case 2.mp3 leaves index
    // 1, the rows behind it close up, and it lands at index 3, which is position 4. The caller
    // needs no correction for moving down.
    const Case cases[] = {
        {1, 4, true, {u"1.mp3", u"3.wav", u"4.wma", u"2.mp3", u"5.mp3"}},  // down
        {3, 1, true, {u"4.wma", u"1.mp3", u"2.mp3", u"3.wav", u"5.mp3"}},  // up to the top
        {0, 5, true, {u"2.mp3", u"3.wav", u"4.wma", u"5.mp3", u"1.mp3"}},  // to the end
        {2, 3, true, unchanged},                                           // its own place
        {2, 0, false, unchanged},
        {2, -3, false, unchanged},
        {2, 6, false, unchanged},
    };
    for (const auto& c : cases) {
        TrackList list = fiveRows();
        list.select(c.selected);
        EXPECT_EQ(list.moveSelectedToPosition(c.position), c.moved) << c.position;
        EXPECT_EQ(captions(list), c.expected) << c.position;
        // Moving a row to its own place counts as a move too and clears the selection, though the
        // order stays the same.
        if (c.moved) {
            EXPECT_FALSE(list.selectedIndex().has_value());
        } else {
            EXPECT_EQ(list.selectedIndex(), c.selected);
        }
    }
    // Position 1 is in range, so only the missing selection can make this fail.
    TrackList list = fiveRows();
    EXPECT_FALSE(list.moveSelectedToPosition(1));
}

// The direction is the caller's (the window flips its flag after each header click).
TEST(TrackList, SortsByAnyColumnInTheGivenDirection) {
    // Beta and alpha differ in case so that the descending title order depends on folding: by
    // plain codes alpha would come before Beta.
    TrackList list = listOf({{u"b.mp3", u"Beta", u""},
                             {u"A.mp3", u"alpha", u"x"},
                             {u"c.wav", u"", u""},
                             {u"d.mp3", u"gamma", u"y"}});
    list.sortByColumn(1, false);  // the title, descending
    EXPECT_EQ(captions(list), (Captions{u"d.mp3", u"b.mp3", u"A.mp3", u"c.wav"}));
    list.sortByColumn(0, true);  // the caption, ascending
    EXPECT_EQ(captions(list), (Captions{u"A.mp3", u"b.mp3", u"c.wav", u"d.mp3"}));
    list.sortByColumn(0, false);
    EXPECT_EQ(captions(list), (Captions{u"d.mp3", u"c.wav", u"b.mp3", u"A.mp3"}));
}

TEST(TrackList, SortByArtistPutsEmptyArtistsFirstAscendingAndLastDescending) {
    TrackList list = listOf({{u"1.mp3", u"", u"林间"},
                             {u"2.wav", u"", u""},
                             {u"3.mp3", u"", u"Birds"},
                             {u"4.wav", u"", u""}});
    list.sortByColumn(2, true);
    // Equal rows keep their order.
    EXPECT_EQ(captions(list), (Captions{u"2.wav", u"4.wav", u"3.mp3", u"1.mp3"}));
    // Descending is not the ascending order reversed, which would put 4.wav before 2.wav. The two
    // empty artists stay in the order they had.
    list.sortByColumn(2, false);
    EXPECT_EQ(captions(list), (Captions{u"1.mp3", u"3.mp3", u"2.wav", u"4.wav"}));
}

TEST(TrackList, SortKeepsTheSelectedRowSelected) {
    TrackList list = fiveRows();
    list.select(1);
    list.sortByColumn(0, false);  // descending
    // Five rows turned round take index 1 to index 3.
    EXPECT_EQ(list.selectedIndex(), 3u);
    EXPECT_EQ(list.selectedRow()->caption, u"2.mp3");
}

TEST(TrackList, RemovingARowKeepsTheSelectionOnItsRow) {
    TrackList list = fiveRows();
    list.select(3);
    // A row above the selection goes, so the index must drop from 3 to 2 to stay on 4.wma.
    list.removeRow(0);
    EXPECT_EQ(list.selectedRow()->caption, u"4.wma");
    // Index 2 is now the selected row itself.
    list.removeRow(2);
    EXPECT_FALSE(list.selectedIndex().has_value());
    // Three rows are left, so index 7 is past the end and selects nothing.
    list.select(7);
    EXPECT_FALSE(list.selectedIndex().has_value());
}

}  // namespace
}  // namespace cuiyu
