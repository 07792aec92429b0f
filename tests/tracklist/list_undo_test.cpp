/*
 * Checks taking back changes to the track list: putting rows and selection back into a noted
 * order, and giving a file its earlier name again. orderOf notes the list as captions, and
 * restoreOrder later applies that note to whatever rows the list holds by then. Rows are found by
 * caption, so captions that have gone, are new or occur twice each get a case. The rename runs on
 * an in-memory file system, where the file and its caption must change together or not at all.
 */
#include "tracklist/ListUndo.h"

#include <gtest/gtest.h>

#include "tests/support/MemoryFileSystem.h"
#include "tests/tracklist/TrackListFakes.h"

namespace cuiyu {
namespace {

using test::captions;
using test::listOf;
using Captions = std::vector<std::u16string>;

TEST(RestoreOrder, PutsBackOrderAndSelectionAroundRowsGoneOrNew) {
    struct Case {
        const char* what;
        Captions rows;  // the list now
        // Captions in their wanted order, then the caption to select; naming the row rather than
        // its index lets the selection follow a move.
        ListOrder order;
        Captions expected;
        std::optional<std::size_t> selected;
        // What restoreOrder returns: true when rows changed places, false when at most the
        // selection did.
        bool moved;
    };
    // For the repeated caption, rows b, a, a under the order a, b, a put the a rows at 0 and 2 and
    // b at 1, where the selection lands.
    const Case cases[] = {
        {"a plain reorder",
         {u"c", u"a", u"b"},
         {{u"a", u"b", u"c"}, u"b"},
         {u"a", u"b", u"c"},
         1,
         true},
        {"the same order: only the selection",
         {u"a", u"b"},
         {{u"a", u"b"}, u"a"},
         {u"a", u"b"},
         0,
         false},
        {"a row deleted since",
         {u"c", u"a"},
         {{u"a", u"b", u"c"}, u"b"},
         {u"a", u"c"},
         std::nullopt,
         true},
        {"a row the order does not name stays behind",
         {u"x", u"b", u"a"},
         {{u"a", u"b"}, {}},
         {u"a", u"b", u"x"},
         std::nullopt,
         true},
        {"the same caption twice is taken in turn",
         {u"b", u"a", u"a"},
         {{u"a", u"b", u"a"}, u"b"},
         {u"a", u"b", u"a"},
         1,
         true},
        {"an empty list", {}, {{u"a"}, u"a"}, {}, std::nullopt, false},
    };
    for (const Case& c : cases) {
        std::vector<TrackRow> rows;
        for (const auto& caption : c.rows) {
            // The title is derived from the caption, so a caption that moved without its row is
            // caught by the check below.
            rows.push_back({caption, u"t" + caption, u""});
        }
        TrackList list = listOf(rows);
        EXPECT_EQ(restoreOrder(list, c.order), c.moved) << c.what;
        EXPECT_EQ(captions(list), c.expected) << c.what;
        EXPECT_EQ(list.selectedIndex(), c.selected) << c.what;
        // Whole rows move: each title still beside its caption.
        for (const TrackRow& row : list.rows()) {
            EXPECT_EQ(row.title, u"t" + row.caption) << c.what;
        }
    }
}

TEST(RestoreOrder, UndoesASortAfterTheSortedList) {
    TrackList list = listOf({{u"2.mp3", u"b", u""}, {u"1.mp3", u"a", u""}, {u"3.mp3", u"c", u""}});
    list.select(0);
    // Each snapshot must be taken on its own side of the sort; the same call then undoes with one
    // and redoes with the other.
    const ListOrder before = orderOf(list);
    list.sortByColumn(0, true);
    const ListOrder after = orderOf(list);
    ASSERT_EQ(captions(list), (Captions{u"1.mp3", u"2.mp3", u"3.mp3"}));
    EXPECT_TRUE(restoreOrder(list, before));
    EXPECT_EQ(orderOf(list), before);
    EXPECT_TRUE(restoreOrder(list, after));
    EXPECT_EQ(orderOf(list), after);
}

TEST(RenameRowTo, MovesTheFileAndTheCaptionOrSaysWhyNot) {
    test::MemoryFileSystem fs;
    fs.addFile(u"/card/new.mp3");
    fs.addFile(u"/card/taken.mp3");
    TrackList list = listOf({{u"taken.mp3", u"", u""}, {u"new.mp3", u"", u""}});

    // Back to a name another file has: refused, nothing changes.
    RenameResult result = renameRowTo(list, u"/card/", u"new.mp3", u"taken.mp3", fs);
    EXPECT_EQ(result.outcome, RenameOutcome::MoveFailed);
    EXPECT_NE(result.message.find(u"无法将文件“new.mp3”改名为“taken.mp3”"), std::u16string::npos);
    EXPECT_EQ(captions(list), (Captions{u"taken.mp3", u"new.mp3"}));
    EXPECT_TRUE(fs.fileExists(u"/card/new.mp3"));

    result = renameRowTo(list, u"/card/", u"new.mp3", u"old.mp3", fs);
    EXPECT_EQ(result.outcome, RenameOutcome::Renamed);
    EXPECT_EQ(captions(list), (Captions{u"taken.mp3", u"old.mp3"}));
    // The test never calls select, so the selection on row 1 comes from the rename calls.
    EXPECT_EQ(list.selectedIndex(), std::optional<std::size_t>(1));
    EXPECT_TRUE(fs.fileExists(u"/card/old.mp3"));
    EXPECT_FALSE(fs.fileExists(u"/card/new.mp3"));

    // No row of that caption (deleted meanwhile): nothing to put back.
    result = renameRowTo(list, u"/card/", u"gone.mp3", u"back.mp3", fs);
    EXPECT_EQ(result.outcome, RenameOutcome::NoSelection);
    EXPECT_EQ(captions(list), (Captions{u"taken.mp3", u"old.mp3"}));
}

}  // namespace
}  // namespace cuiyu
