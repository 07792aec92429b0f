/*
 * Runs whole saves of a track list, mostly on a simulated card, and checks where each track ended
 * up, what the report says and whether the temporary folder is gone. A test fills a Card, builds a
 * job with saveJob from rows picked by index, calls start and then reads both report and card.
 * Faults come in through file systems wrapped around the card's own, so the job sees the failure
 * while the test still inspects the card underneath. Rows have to be taken from the card after it
 * is filled, and a snapshot of its order before the job starts. Several tests go on to a recovery
 * job, to show that a save left nothing to repair or that a failed one can be completed.
 */
#include "orderwriter/SaveJob.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>

#include "orderwriter/Messages.h"
#include "orderwriter/Recovery.h"
#include "tags/id3v1/ID3v1Library.h"
#include "tests/orderwriter/CardFixture.h"
#include "tests/support/FaultPlanFileSystem.h"
#include "tests/support/FileBytes.h"
#include "tests/support/ForwardingFileSystem.h"
#include "tests/support/TempDir.h"

namespace cuiyu::test {
namespace {

using Names = std::vector<std::u16string>;

// Used in failure traces only. The texts hold spaces and commas, which GoogleTest does not accept
// in test names, so the parameterized suite spells its names out separately. The "?" is reached
// only by a value outside the listed enumerators.
std::string describe(Placement rule) {
    switch (rule) {
        case Placement::FirstFit:
            return "first fit";
        case Placement::AppendThenReuse:
            return "append, then reuse";
        case Placement::AppendOnly:
            return "append only";
        case Placement::RenameInPlace:
            return "rename in place";
        case Placement::NewestFirst:
            return "newest first";
        case Placement::NewestFirstListing:
            return "newest-first listing over first fit";
        case Placement::FirstFitListedNewestFirst:
            return "first fit, listed newest first";
    }
    return "?";
}

// A card as users bring it: tracks in a scrambled order with other entries between them, long
// Chinese names of different slot counts, deleted files' gaps.
void fillScrambledCard(Card& card) {
    // Tracks are numbered by their addTrack calls, other entries are not counted: 0 is the long 竹鸡
    // name, 1 is 02毛鸡.mp3, 2 is 画眉.wav, 3 is 野鸡-清晨.wma, 4 is A.MP3, 5 is the very long 鹧鸪 name and
    // 6 is 1竹鸡.mp3. The index lists that tests pass to card.rows depend on this, so a track added
    // in the middle shifts them all.
    card.addOther(u"readme.txt");
    card.addTrack(u"竹鸡叫声清晨版本长名字一二三四五六七八九十.mp3");
    card.addFolder(u"备份");
    card.addTrack(u"02毛鸡.mp3");
    card.addOther(u"gap1.txt");
    card.addTrack(u"画眉.wav");
    card.addOther(u".hidden-settings", {.hidden = true});
    card.addTrack(u"野鸡-清晨.wma");
    card.addOther(u"gap-with-a-long-name-to-free-many-slots.txt");
    card.addTrack(u"A.MP3");
    card.addTrack(u"鹧鸪长长长长长长长长长长长长长长长长长长长长长长长长名.mp3");
    card.addTrack(u"1竹鸡.mp3");
    // The deletions come after the last add. Done earlier, a first-fit card could fill the holes
    // again with the next entries, and no gap would be left between the tracks for the save to
    // fall into.
    card.fs.deleteFile(kRoot + u"gap1.txt");
    card.fs.deleteFile(kRoot + u"gap-with-a-long-name-to-free-many-slots.txt");
}

// Builds a fully set up job that has not started, so a caller can still add a progress callback.
// The job works through the file system given here, which may be a wrapper; the rows usually come
// from the card beneath it. The year is a constant, so each run hands the job the same input
// whatever the day.
SaveJob saveJob(FileSystem& fs, const std::vector<TrackRow>& rows, bool clearTags = false,
                bool keepNames = false) {
    SaveJob job(fs);
    job.setDeviceRoot(kRoot);
    job.setRows(rows);
    job.setClearTags(clearTags);
    job.setKeepNames(keepNames);
    job.setYear(u"2026");
    return job;
}

// Each driver's rule, with names numbered or kept.
class SaveOnEveryRule : public ::testing::TestWithParam<std::tuple<Placement, bool>> {
  protected:
    // The parameter is a pair: the placement rule first, then whether names are kept.
    Placement rule() const { return std::get<0>(GetParam()); }
    bool keepNames() const { return std::get<1>(GetParam()); }
};

// Saves the same card three times in a row, so that each save has to cope with the gaps and names
// the previous one left. Rules that let the save reach the list order must end verified; the other
// two must say honestly that the order is not shown, with no track lost.
TEST_P(SaveOnEveryRule, EndsInListOrderAgainAndAgain) {
    Card card(rule());
    if (rule() == Placement::AppendThenReuse) {
        card.fs.setSlotsPerCluster(16);
    }
    fillScrambledCard(card);
    // The indices change meaning after the first round. Round 0 picks from the tracks as they were
    // added, later rounds from the order the root has by then. The second list therefore saves an
    // order that is already there, and the third shuffles the result of the second.
    const std::vector<std::vector<std::size_t>> orders = {
        {6, 0, 5, 1, 3, 2, 4}, {0, 1, 2, 3, 4, 5, 6}, {4, 6, 2, 0, 5, 3, 1}};
    std::vector<TrackRow> rows = card.rows(orders[0]);
    for (std::size_t round = 0; round < orders.size(); ++round) {
        if (round > 0) {
            // The next save starts from the card as it now is, rows in a new order.
            const Names now = card.rootTrackOrder();
            // Rows are rebuilt from the names now on the card, since a numbering save has renamed
            // every track and the old rows would point at files that no longer exist.
            std::vector<TrackRow> listed;
            for (const auto& name : now) {
                listed.push_back({name, u"", u""});
            }
            rows.clear();
            for (const std::size_t i : orders[round]) {
                rows.push_back(listed[i]);
            }
        }
        SaveJob job = saveJob(card.fs, rows, false, keepNames());
        const bool verified = job.start();
        const SaveReport& report = job.report();
        // Set after start, so the slot map in a failure message shows the card as the save left
        // it, not as it was before.
        SCOPED_TRACE(describe(rule()) + (keepNames() ? ", names kept" : "") + ", save " +
                     std::to_string(round + 1) + ": " + card.fs.slotMap(kRoot));
        expectEveryTrackOnce(card, "after the save");
        EXPECT_FALSE(card.fs.exists(kTemporary));
        // Placeholders are helper entries that a save may put into the root and has to take away
        // again. The scan goes over the raw directory order, so one left behind is found even
        // though it is no track.
        for (const auto& name : card.fs.order(kRoot)) {
            EXPECT_FALSE(name.starts_with(u"CYPH")) << "placeholder left: " << toUtf8(name);
        }
        if (keepNames()) {
            // Every track under the name it was written with, save after save.
            Names present = card.rootTrackOrder();
            Names written;
            for (const CardTrack& track : card.tracks) {
                written.push_back(track.name);
            }
            std::sort(present.begin(), present.end());
            std::sort(written.begin(), written.end());
            EXPECT_EQ(present, written);
        }
        // Under these two rules start returns false although every file was moved and renamed. The
        // outcome tells the cases apart: an order seen to be wrong names the tracks out of place,
        // while a listing that cannot be believed names none.
        if (rule() == Placement::NewestFirst || rule() == Placement::FirstFitListedNewestFirst) {
            EXPECT_FALSE(verified);
            // What became of the names comes first.
            EXPECT_TRUE(report.message.starts_with(keepNames() ? u"曲目都保留了原文件名"
                                                               : u"曲目已全部改为新文件名"))
                << toUtf8(report.message);
            if (rule() == Placement::NewestFirst) {
                EXPECT_EQ(report.outcome, SaveOutcome::OrderNotKept);
                EXPECT_FALSE(report.outOfPlace.empty());
            } else {
                // This card's gaps take tracks out of order, which a listing from the driver's
                // memory cannot show: nothing moves for it, and the user is told so.
                EXPECT_EQ(report.outcome, SaveOutcome::ListingDistrusted);
                EXPECT_EQ(report.repairMoves, 0);
                EXPECT_TRUE(report.outOfPlace.empty());
                EXPECT_NE(report.message.find(kListingDistrustedText), std::u16string::npos);
            }
            // Compared as sorted sets, since the order is exactly what these rules do not deliver.
            Names present = card.rootTrackOrder();
            Names wanted = newNames(rows, keepNames());
            std::sort(present.begin(), present.end());
            std::sort(wanted.begin(), wanted.end());
            EXPECT_EQ(present, wanted);  // every file under its new name all the same
        } else {
            EXPECT_TRUE(verified) << toUtf8(report.message);
            EXPECT_EQ(report.outcome, SaveOutcome::Verified);
            // Compared unsorted: here position counts, and the first row has to be the first track
            // of the root.
            EXPECT_EQ(card.rootTrackOrder(), newNames(rows, keepNames()));
            EXPECT_EQ(report.message, kSaveDoneText);
        }
        // What stays in the root stays: the folder, the readme, the hidden file.
        EXPECT_TRUE(card.fs.exists(kRoot + u"readme.txt"));
        EXPECT_TRUE(card.fs.exists(kRoot + u"备份"));
        EXPECT_TRUE(card.fs.exists(kRoot + u".hidden-settings"));
        card.fs.remount();  // the user pulls the card and puts it back before the next save
    }
}

// Four rules times two naming modes give eight runs. A rule added to this list needs its own case
// in the name generator, because two rules that both fell to "Other" would give duplicate test
// names, which GoogleTest rejects.
INSTANTIATE_TEST_SUITE_P(Rules, SaveOnEveryRule,
                         ::testing::Combine(::testing::Values(Placement::FirstFit,
                                                              Placement::AppendThenReuse,
                                                              Placement::NewestFirst,
                                                              Placement::FirstFitListedNewestFirst),
                                            ::testing::Bool()),
                         [](const auto& info) {
                             std::string name;
                             switch (std::get<0>(info.param)) {
                                 case Placement::FirstFit:
                                     name = "FirstFit";
                                     break;
                                 case Placement::AppendThenReuse:
                                     name = "AppendThenReuse";
                                     break;
                                 case Placement::NewestFirst:
                                     name = "NewestFirst";
                                     break;
                                 case Placement::FirstFitListedNewestFirst:
                                     name = "FirstFitListedNewestFirst";
                                     break;
                                 default:
                                     name = "Other";
                             }
                             // For example, first fit with kept names runs as FirstFit_NamesKept.
                             // Only letters, digits and underscores are used, as test names
                             // require.
                             return name + (std::get<1>(info.param) ? "_NamesKept" : "_Numbered");
                         });

TEST(SaveJob, GapsThatFitOnlyShortNamesAreRepaired) {
    // First fit puts a short name into a small gap ahead of a long name placed before it. The
    // first gap goes to the temporary folder; the second is the trap.
    Card card(Placement::FirstFit);
    card.addOther(u"x.txt");  // two slots
    // The two KEEP files stay for the whole save. They hold the two gaps apart; without them the
    // freed slots could join into one gap large enough for the long name, and the trap would be
    // gone.
    card.addOther(u"KEEP1.TXT");
    card.addOther(u"y.txt");
    card.addOther(u"KEEP2.TXT");
    // With its number in front this name is longer than 13 units but not longer than 26, so it
    // takes two long-name entries and one short entry, three slots in all. The freed gap of two
    // slots cannot hold it, while 2b.mp3 fits there exactly and would land ahead of track 1.
    card.addTrack(u"很长很长很长很长很长很长很长很长的名字.mp3");
    card.addTrack(u"b.mp3");
    card.fs.deleteFile(kRoot + u"x.txt");
    card.fs.deleteFile(kRoot + u"y.txt");
    SaveJob job = saveJob(card.fs, card.rows({0, 1}));
    EXPECT_TRUE(job.start()) << toUtf8(job.report().message);
    EXPECT_EQ(card.rootTrackOrder(), newNames(card.rows({0, 1})));
    // Shows that the trap was sprung: the right order was reached by filling gaps with
    // placeholders. If the count were zero, the card would have been in order by luck and the test
    // would prove nothing about repair.
    EXPECT_GT(job.report().placeholders, 0);
}

// A card's driver that lists from its memory, newest first (exfat-fuse): the tracks are written
// in list order, the listing runs backwards, nothing moves for it, and after a fresh mount the
// card lists the list order.
TEST(SaveJob, AListingThatRunsNewestFirstOnACardIsDistrustedAndNothingMovesForIt) {
    // The remount makes the driver forget what it saw while the card was being filled, and the
    // reset starts the call count at the save, so the move counts of two cards can be compared.
    const auto fill = [](Card& card) {
        for (const char16_t* name : {u"c.mp3", u"a.wav", u"d.wma", u"b.mp3"}) {
            card.addTrack(name);
        }
        card.addOther(u"notes.txt");
        card.fs.remount();
        card.fs.resetCalls();
    };
    // The tracks were added as c, a, d, b, so these indices list them as a, b, c, d, which become
    // 1a.wav, 2b.mp3, 3c.mp3 and 4d.wma.
    const std::vector<std::size_t> order = {1, 3, 0, 2};
    Card listedInOrder(Placement::FirstFit);
    fill(listedInOrder);
    ASSERT_TRUE(saveJob(listedInOrder.fs, listedInOrder.rows(order)).start());
    // The number of moves a save needs when the listing gives it nothing to repair. A distrusted
    // listing must cost exactly as many; one more would mean that the job had chased an order it
    // cannot see.
    const int movesOfASave = listedInOrder.fs.calls().moves;

    // The volume format must not change the outcome: the job has to recognise the backward listing
    // whether the format is FAT, exFAT or unknown.
    for (const VolumeFormat format :
         {VolumeFormat::Fat, VolumeFormat::ExFat, VolumeFormat::Unknown}) {
        SCOPED_TRACE(static_cast<int>(format));
        Card card(Placement::FirstFitListedNewestFirst);
        card.fs.setVolumeFormat(kRoot, format);
        fill(card);
        const std::vector<TrackRow> rows = card.rows(order);
        SaveJob job = saveJob(card.fs, rows);
        EXPECT_FALSE(job.start());
        const SaveReport& report = job.report();
        EXPECT_EQ(report.outcome, SaveOutcome::ListingDistrusted) << toUtf8(report.message);
        EXPECT_EQ(report.repairMoves, 0);
        EXPECT_EQ(card.fs.calls().moves, movesOfASave);
        EXPECT_EQ(report.placeholders, 2);  // the two that showed the newest first
        EXPECT_TRUE(report.outOfPlace.empty());
        EXPECT_TRUE(report.unlisted.empty());
        EXPECT_EQ(report.message, u"曲目已全部改为新文件名，并已按列表顺序放回根目录。\n" +
                                      std::u16string(kListingDistrustedText) + u"。");
        EXPECT_FALSE(card.fs.exists(kTemporary));
        EXPECT_EQ(card.rootTrackOrder(), newNames(rows)) << card.fs.slotMap(kRoot);
        // After the remount the listing comes from the disk, not from the driver's memory. The
        // names then stand in list order, which shows that the save had done its work although it
        // could not verify it. notes.txt follows because the tracks went back into the slots ahead
        // of it.
        card.fs.remount();
        EXPECT_EQ(card.fs.findFiles(kRoot).value(),
                  (Names{u"1a.wav", u"2b.mp3", u"3c.mp3", u"4d.wma", u"notes.txt"}));
        // A distrusted listing is no unfinished save. Recovery must find nothing left over, or the
        // user would be offered a repair for a card that is already in order.
        RecoveryJob looking(card.fs);
        looking.setDeviceRoot(kRoot);  // without one it would find nothing on any card
        EXPECT_TRUE(looking.inspect().nothingToDo());
    }
}

TEST(SaveJob, NamesMeetingInTheTemporaryFolderTakeNoOtherTrack) {
    // 2竹鸡 listed before 1竹鸡: each new name is the other's old name.
    Card card;
    card.addTrack(u"1竹鸡.mp3");
    card.addTrack(u"2竹鸡.mp3");
    // Row 1 comes first, so the old 2竹鸡.mp3 becomes 1竹鸡.mp3 and the old 1竹鸡.mp3 becomes 2竹鸡.mp3.
    // The leading number of the old name is replaced, not kept behind the new one. Renaming
    // directly within the root would run into the other track at the first step.
    const auto rows = card.rows({1, 0});
    SaveJob job = saveJob(card.fs, rows);
    ASSERT_TRUE(job.start()) << toUtf8(job.report().message);
    EXPECT_EQ(card.rootTrackOrder(), (Names{u"1竹鸡.mp3", u"2竹鸡.mp3"}));
    // The root showed these same two names in this same order before the save, so the check above
    // would pass even if nothing had moved. Only following the files themselves shows that they
    // changed places.
    const auto where = card.whereabouts();
    EXPECT_EQ(where[1], kRoot + u"1竹鸡.mp3");  // the track listed first
    EXPECT_EQ(where[0], kRoot + u"2竹鸡.mp3");
}

// Each case prepares a card on which a save must not begin, then checks that the refusal names the
// cause and that the root, the temporary folder and the move count are as they were. The card
// holds a.mp3 and b.mp3 before the case adds its own entries.
TEST(SaveJob, RefusesBeforeTouchingAnything) {
    struct Case {
        const char* what;
        std::function<void(Card&)> prepare;
        std::vector<TrackRow> rows;  // empty: the card's tracks in order
        std::u16string messagePart;
    };
    // The clashes follow from the numbering: a.mp3 and b.mp3 would become 1a.mp3 and 2b.mp3. The
    // long name has 251 + 4 = 255 units, which still fits, but as the third row it gets a 3 in
    // front and reaches 256. The case with 1a.mp3 gives its rows itself, as the rows built from
    // the card would otherwise include that file and it would no longer be unlisted.
    const Case cases[] = {
        {"an empty list", [](Card&) {}, {{}}, u"曲目列表是空的"},
        {"a folder named like a new name, in other letter case",
         [](Card& card) { card.addFolder(u"1A.MP3"); },
         {},
         u"1a.mp3"},
        {"a file the list does not hold, named like a new name",
         [](Card& card) { card.addOther(u"1a.mp3"); },
         {{u"a.mp3", u"", u""}},
         u"1a.mp3"},
        {"a hidden file named like a new name",
         [](Card& card) { card.addOther(u"2b.mp3", {.hidden = true}); },
         {},
         u"2b.mp3"},
        {"a new name longer than FAT allows",
         [](Card& card) { card.addTrack(std::u16string(251, u'长') + u".mp3"); },
         {},
         u"超过255个字符"},
        {"a file where the temporary folder goes",
         [](Card& card) { card.addOther(u"CYTEMPFILE"); },
         {},
         u"cytempfile"},
        {"files left in the temporary folder",
         [](Card& card) { card.fs.addFile(kTemporary + u"/旧曲目.mp3", "x"); },
         {},
         u"旧曲目.mp3"},
        {"an unfinished save's journal",
         [](Card& card) {
             Journal journal;
             // One track recorded under its old and its new name is enough for the folder to count
             // as belonging to a save that did not finish.
             journal.tracks = {{1, 0, u"a.mp3", u"1a.mp3"}};
             card.fs.addFolder(kTemporary);
             // A failed assertion here returns only from the lambda, not from the test, which
             // would go on to fail at the message check.
             ASSERT_TRUE(writeJournal(card.fs, kTemporary, journal));
         },
         {},
         u"没有完成的保存"},
        {"no listed file on the card", [](Card&) {}, {{u"gone.mp3", u"", u""}}, u"gone.mp3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Card card;
        card.addTrack(u"a.mp3");
        card.addTrack(u"b.mp3");
        c.prepare(card);
        std::vector<TrackRow> rows = c.rows;
        // A single row with no caption marks the case of a really empty list. A plain empty vector
        // cannot stand for it, because that already means taking the rows from the card.
        if (rows.size() == 1 && rows[0].caption.empty()) {
            rows.clear();
        } else if (rows.empty()) {
            for (const auto& name : card.fs.order(kRoot)) {
                // Leaves out the entries that the cases put there as obstacles. Were 2b.mp3
                // listed, it would be a track to rename and not a stranger in the way of a new
                // name.
                if (name.ends_with(u".mp3") && !name.starts_with(u"2b") &&
                    !name.starts_with(u"1A")) {
                    rows.push_back({name, u"", u""});
                }
            }
        }
        // Taken after prepare, so the obstacle belongs to the expected state and its removal by
        // the job would be noticed as well.
        const Names before = card.fs.order(kRoot);
        const bool temporaryBefore = card.fs.exists(kTemporary);
        card.fs.resetCalls();
        SaveJob job = saveJob(card.fs, rows);
        EXPECT_FALSE(job.start());
        EXPECT_EQ(job.report().outcome, SaveOutcome::Refused);
        // Both sides are lowered because the message may spell a name in another letter case than
        // the table, as with the folder 1A.MP3 or the file CYTEMPFILE.
        EXPECT_NE(asciiLower(job.report().message).find(asciiLower(c.messagePart)),
                  std::u16string::npos)
            << toUtf8(job.report().message);
        EXPECT_EQ(card.fs.order(kRoot), before);
        // Compared with the earlier state and not with false: in some cases the folder or a file
        // of that name was there first, and a refusal must leave it alone.
        EXPECT_EQ(card.fs.exists(kTemporary), temporaryBefore);
        EXPECT_EQ(card.fs.calls().moves, 0);
    }
}

TEST(SaveJob, AReadOnlyCardIsRefusedWithTheFolderText) {
    Card card;
    card.addTrack(u"a.mp3");
    FaultPlanFileSystem readOnly(card.fs);
    // Failing the very first call that the plan counts stops the job before it has changed the
    // card. The user should then read about the temporary folder that could not be made.
    readOnly.plan.failAt = 1;
    readOnly.plan.failError = EROFS;
    SaveJob job = saveJob(readOnly, card.rows({0}));
    EXPECT_FALSE(job.start());
    EXPECT_EQ(job.report().outcome, SaveOutcome::Refused);
    EXPECT_TRUE(job.report().message.starts_with(kTemporaryFolderFailedText));
    EXPECT_EQ(card.fs.order(kRoot), (Names{u"a.mp3"}));
}

TEST(SaveJob, MissingAndRepeatedRowsKeepTheirNumbersUnused) {
    Card card;
    card.addTrack(u"a.mp3.wma");
    card.addTrack(u"b.wav");
    // A row keeps its number even when no file is moved for it. Row 2 has no file and row 3
    // repeats row 1, so 2 and 3 stay unused and b.wav becomes 4b.wav, not 2b.wav. Neither kind of
    // row stops the save or its verification.
    const std::vector<TrackRow> rows = {{u"a.mp3.wma", u"", u""},
                                        {u"gone.mp3", u"", u""},
                                        {u"a.mp3.wma", u"", u""},
                                        {u"b.wav", u"", u""}};
    SaveJob job = saveJob(card.fs, rows, true);
    ASSERT_TRUE(job.start()) << toUtf8(job.report().message);
    EXPECT_EQ(card.rootTrackOrder(), (Names{u"1a.mp3.wma", u"4b.wav"}));
    EXPECT_EQ(job.report().missing, (Names{u"gone.mp3"}));  // the repeated row is not missing
    EXPECT_FALSE(card.fs.exists(kRoot + u"2gone.mp3"));
    EXPECT_FALSE(card.fs.exists(kRoot + u"3a.mp3.wma"));
    EXPECT_NE(job.report().message.find(u"gone.mp3"), std::u16string::npos);
}

// Three tracks are moved twice, out to the temporary folder and back into the root, so the total
// is 6 from the first report on and the count runs from 1 to 6 without starting again for the
// second pass.
TEST(SaveJob, ReportsProgressForBothPasses) {
    Card card;
    for (const char16_t* name : {u"a.mp3", u"b.mp3", u"c.mp3"}) {
        card.addTrack(name);
    }
    SaveJob job = saveJob(card.fs, card.rows({2, 1, 0}));
    std::vector<std::pair<int, int>> steps;
    job.setProgressCallback([&](int done, int total) { steps.emplace_back(done, total); });
    ASSERT_TRUE(job.start());
    // An assertion, not an expectation, since the loop below indexes six entries and would read
    // past the end of a shorter list.
    ASSERT_EQ(steps.size(), 6u);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(steps[static_cast<std::size_t>(i)], std::make_pair(i + 1, 6));
    }
}

TEST(SaveJob, WithoutTheTagOptionNoContentChanges) {
    Card card;
    fillScrambledCard(card);
    // Keyed by each track's marker because the names change in the save; the marker ties the bytes
    // from before to the same track afterwards.
    std::map<std::string, std::string> before;
    for (const auto& track : card.tracks) {
        before[track.marker] = card.fs.bytes(kRoot + track.name);
    }
    SaveJob job = saveJob(card.fs, card.rows({3, 2, 1, 0, 4, 5, 6}));
    ASSERT_TRUE(job.start());
    const auto where = card.whereabouts();
    for (std::size_t i = 0; i < card.tracks.size(); ++i) {
        // Must hold before the place is dereferenced in the next line; a lost track ends the test
        // here.
        ASSERT_TRUE(where[i].has_value());
        EXPECT_EQ(card.fs.bytes(*where[i]), before[card.tracks[i].marker]);
    }
}

// Runs `between` once, just before the k-th call that changes the card.
class InterruptingFileSystem final : public ForwardingFileSystem {
  public:
    // Counting starts at 1, so with k = 0 the callback never runs and the object merely counts.
    // The callback runs before the call is passed on, when the card does not yet show the change.
    InterruptingFileSystem(FileSystem& inner, int k, std::function<void()> between)
        : ForwardingFileSystem(inner), k_(k), between_(std::move(between)) {}

    bool moveFile(const std::u16string& from, const std::u16string& to) override {
        change();
        return ForwardingFileSystem::moveFile(from, to);
    }
    bool deleteFile(const std::u16string& path) override {
        change();
        return ForwardingFileSystem::deleteFile(path);
    }
    bool createFolder(const std::u16string& path) override {
        change();
        return ForwardingFileSystem::createFolder(path);
    }
    bool removeFolder(const std::u16string& path) override {
        change();
        return ForwardingFileSystem::removeFolder(path);
    }
    // Opening for reading changes nothing on the card and is not counted; every other mode is.
    // Calls that are not overridden here pass through uncounted.
    std::unique_ptr<FileStream> openFile(const std::u16string& path, OpenMode mode) override {
        if (mode != OpenMode::Read) {
            change();
        }
        return ForwardingFileSystem::openFile(path, mode);
    }
    int changes() const { return changes_; }

  private:
    void change() {
        // The counter goes up before the comparison and never comes back to k, so the callback can
        // run only once.
        if (++changes_ == k_) {
            between_();
        }
    }
    int k_;
    std::function<void()> between_;
    int changes_ = 0;
};

// A first run with k = 0 counts how many changes this save makes. The save is then repeated on a
// fresh card for each of them, with a second save and a recovery started in the middle. Both must
// be turned away, and the first save must finish as if they had never come.
TEST(SaveJob, ASecondSaveOrRecoveryOfTheCardIsRefusedAtEveryStepOfTheFirst) {
    const auto fill = [](Card& card) {
        for (const char16_t* name : {u"a.mp3", u"b.mp3", u"c.wav"}) {
            card.addTrack(name);
        }
    };
    Card probe;
    fill(probe);
    // The counting run uses the same tracks and row order as the runs in the loop. With a
    // different set the number of changes could differ, and some steps would go untested.
    InterruptingFileSystem counting(probe.fs, 0, [] {});
    ASSERT_TRUE(saveJob(counting, probe.rows({2, 0, 1})).start());
    for (int k = 1; k <= counting.changes(); ++k) {
        SCOPED_TRACE("second job before call " + std::to_string(k));
        Card card;
        fill(card);
        SaveReport second;
        RecoveryReport recovery;
        // The second jobs work on card.fs directly and not through this wrapper, so their own
        // calls are not counted and cannot set off the callback again. At k = 1 none of the
        // counted changes has reached the card yet, and they must be refused all the same.
        InterruptingFileSystem first(card.fs, k, [&] {
            SaveJob other = saveJob(card.fs, card.rows({0, 1, 2}));
            (void)other.start();
            second = other.report();
            RecoveryJob recover(card.fs);
            recover.setDeviceRoot(kRoot);
            (void)recover.start();
            recovery = recover.report();
        });
        SaveJob job = saveJob(first, card.rows({2, 0, 1}));
        EXPECT_TRUE(job.start()) << toUtf8(job.report().message);
        // Asserted before the refusal is dereferenced: a report without one would otherwise be
        // read through an empty optional.
        ASSERT_EQ(second.outcome, SaveOutcome::Refused);
        EXPECT_EQ(second.refusal->kind, RefusalKind::AnotherJobRunning);
        EXPECT_NE(second.message.find(kAnotherSaveRunningText), std::u16string::npos);
        ASSERT_TRUE(recovery.refusal.has_value()) << toUtf8(recovery.message);
        EXPECT_EQ(recovery.refusal->kind, RefusalKind::AnotherJobRunning);
        expectEveryTrackOnce(card, "after both");
        EXPECT_EQ(card.rootTrackOrder(), newNames(card.rows({2, 0, 1})));
        EXPECT_FALSE(card.fs.exists(kTemporary));
    }
}

TEST(SaveJob, ALockFileADeadSaveLeftIsTakenOver) {
    Card card;
    card.addTrack(u"a.mp3");
    // The lock file is there but no running job holds it. Its presence alone must not count as
    // another save at work, or one crash would lock the card for good. The folder it lay in has to
    // be gone afterwards too.
    card.fs.addFile(kTemporary + u"/" + kLockFileName, "");
    SaveJob job = saveJob(card.fs, card.rows({0}));
    EXPECT_TRUE(job.start()) << toUtf8(job.report().message);
    EXPECT_FALSE(card.fs.exists(kTemporary));
}

// The sums behind the table: a long-name entry holds 13 units, so 13 units take one such entry
// plus the short one, and a number in front makes 14 units and three slots. The four tracks need 8
// slots now and 12 afterwards, and the temporary folder 2 more.
TEST(SaveJob, TheRootsLimitsAreCheckedBeforeTheFirstMove) {
    // Four names of 13 units (two slots each) that need three slots each under their new
    // names; a fixed-size root as FAT12/FAT16 have.
    const std::vector<std::u16string> names = {u"竹鸡竹鸡竹鸡竹鸡竹.mp3", u"毛鸡毛鸡毛鸡毛鸡毛.mp3",
                                               u"野鸡野鸡野鸡野鸡野.mp3",
                                               u"鹧鸪鹧鸪鹧鸪鹧鸪鹧.mp3"};
    // 83 characters of three bytes and six of one byte make 249 + 6 = 255. The number in front
    // brings it to 256 bytes but only 90 units, so it breaks a limit of 255 bytes and is far from
    // FAT's limit of 255 units.
    const std::u16string longName = std::u16string(83, u'长') + u"ab.mp3";  // 255 bytes of UTF-8
    struct Case {
        const char* what;
        int rootSlots;                         // 0: no limit
        std::optional<std::size_t> nameBytes;  // the file system's limit
        bool withLongName;
        std::optional<std::u16string> refusal;  // part of the text; nullopt: the save goes
    };
    // At most 12 + 2 = 14 slots are needed at once. A root of 17 has them; one of 12 can take the
    // folder but is two short for the last tracks, so it must be refused by reckoning ahead, not
    // by running into the limit halfway. A root of 8 is full before the folder is made.
    const Case cases[] = {
        {"a root with room for the longer names", 8 + 2 + 7, std::nullopt, false, std::nullopt},
        {"a root two slots short", 8 + 2 + 2, std::nullopt, false, u"内存卡根目录已满"},
        {"a root without room for the temporary folder", 8, std::nullopt, false,
         u"内存卡根目录已满"},
        {"a new name one byte over the file system's limit", 0, 255, true, u"文件名太长"},
        {"the same name where only FAT's units count", 0, std::nullopt, true, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Card card;
        for (const auto& name : names) {
            card.addTrack(name);
        }
        if (c.withLongName) {
            card.addTrack(longName);
        }
        if (c.rootSlots > 0) {
            card.fs.setSlotLimit(kRoot, c.rootSlots);
        }
        card.fs.setLongestNameBytes(c.nameBytes);
        // The long name was added last, as index 4, and is listed first here, so it is the one
        // that gets the number 1.
        const std::vector<std::size_t> order = c.withLongName
                                                   ? std::vector<std::size_t>{4, 0, 1, 2, 3}
                                                   : std::vector<std::size_t>{3, 2, 1, 0};
        const Names before = card.fs.order(kRoot);
        card.fs.resetCalls();
        SaveJob job = saveJob(card.fs, card.rows(order));
        const bool verified = job.start();
        expectEveryTrackOnce(card, "after the save");
        if (!c.refusal) {
            EXPECT_TRUE(verified) << toUtf8(job.report().message);
            EXPECT_EQ(card.rootTrackOrder(), newNames(card.rows(order)));
            continue;
        }
        EXPECT_EQ(job.report().outcome, SaveOutcome::Refused) << toUtf8(job.report().message);
        EXPECT_TRUE(job.report().message.starts_with(*c.refusal)) << toUtf8(job.report().message);
        // The user has to read which limit was hit, not the general text about a folder that could
        // not be made, even where it is the folder that finds no room.
        EXPECT_EQ(job.report().message.find(kTemporaryFolderFailedText), std::u16string::npos);
        EXPECT_EQ(card.fs.order(kRoot), before);  // every track in its place, nothing added
        EXPECT_FALSE(card.fs.exists(kTemporary));
    }
}

// Tags are rewritten while the tracks wait in the temporary folder, so the fault is aimed at the
// scratch name of the first row. A tag that could not be written must not stop the save: the order
// is still verified, and the message carries both the good result and the track concerned.
TEST(SaveJob, TracksWhoseTagsWereNotRewrittenAreNamed) {
    Card card;
    card.addTrack(u"a.mp3");
    card.addTrack(u"b.mp3");
    FaultPlanFileSystem full(card.fs);
    // The first track's fresh tag finds no room; the journal and the second track do.
    full.plan.limitWrites = FaultTarget::file(inFolder(kTemporary, scratchName(0)));
    full.plan.writeBudget = 0;
    // With a budget of 0 not a single byte gets into the file, and the failure lasts, so trying
    // again does not help.
    full.plan.writeFailureSticks = true;
    SaveJob job = saveJob(full, card.rows({0, 1}), true);
    EXPECT_TRUE(job.start()) << toUtf8(job.report().message);
    const SaveReport& report = job.report();
    EXPECT_EQ(report.outcome, SaveOutcome::Verified);
    ASSERT_EQ(report.unstamped.size(), 1u);
    EXPECT_EQ(report.unstamped[0].name, u"1a.mp3");
    EXPECT_EQ(report.unstamped[0].result.step, StampStep::WriteId3v1);
    EXPECT_NE(report.message.find(u"标签没有重写"), std::u16string::npos);
    EXPECT_NE(report.message.find(u"1a.mp3"), std::u16string::npos);
    EXPECT_NE(report.message.find(u"核对无误"), std::u16string::npos);
    EXPECT_EQ(card.rootTrackOrder(), (Names{u"1a.mp3", u"2b.mp3"}));
}

TEST(SaveJob, AWmaTrackWhoseAttributesWereNotRewrittenIsNamedWithTheReason) {
    Card card;
    card.addTrack(u"a.wav");
    // A real WMA file is needed here, because the rewrite must get as far as replacing the old
    // file before it fails. It is added through the file system and not as a track of the card, so
    // the checks below use bytes and names and not the card's own bookkeeping.
    const std::string wma = test::readBytes(test::fixturePath("wma/ffmpeg-chinese.wma"));
    card.fs.addFile(kRoot + u"b.wma", wma);
    FaultPlanFileSystem failing(card.fs);
    failing.plan.refuseReplace = EIO;  // the rewritten file cannot take the old one's place
    // Two rows go in but only one track is reported: the WAV counts as neither rewritten nor
    // failed.
    SaveJob job = saveJob(failing, {{u"a.wav", u"", u""}, {u"b.wma", u"旧标题", u"旧作者"}}, true);
    EXPECT_TRUE(job.start()) << toUtf8(job.report().message);
    const SaveReport& report = job.report();
    ASSERT_EQ(report.unstamped.size(), 1u);
    EXPECT_EQ(report.unstamped[0].name, u"2b.wma");
    EXPECT_EQ(report.unstamped[0].result.step, StampStep::WriteWma);
    EXPECT_EQ(report.unstamped[0].result.error, EIO);
    EXPECT_NE(report.message.find(u"2b.wma（写入WMA属性失败：" + card.fs.errorText(EIO)),
              std::u16string::npos)
        << toUtf8(report.message);
    // The old file has to survive the failed replacement byte for byte. Comparing inside
    // EXPECT_TRUE keeps a mismatch from printing the whole binary file.
    EXPECT_TRUE(card.fs.bytes(kRoot + u"2b.wma") == wma);
    EXPECT_EQ(card.fs.order(kRoot), (Names{u"1a.wav", u"2b.wma"}));
}

TEST(SaveJob, OnlyANameEndingInMp3GetsATag) {
    Card card;
    // Two of the names hold .mp3 in the middle. A search for the extension anywhere in the name
    // would stamp them and change files of another type; only the ending may decide.
    for (const char16_t* name : {u"notes.mp3.txt", u"backup.mp3.zip", u"song.mp3"}) {
        card.addTrack(name);
    }
    std::vector<std::string> before;
    for (const auto& track : card.tracks) {
        before.push_back(card.fs.bytes(kRoot + track.name));
    }
    SaveJob job = saveJob(card.fs, card.rows({0, 1, 2}), true);
    ASSERT_TRUE(job.start()) << toUtf8(job.report().message);
    const auto where = card.whereabouts();
    EXPECT_EQ(card.fs.bytes(*where[0]), before[0]);
    EXPECT_EQ(card.fs.bytes(*where[1]), before[1]);
    // Without this check the two above would also pass if the tag option did nothing at all.
    EXPECT_NE(card.fs.bytes(*where[2]), before[2]);  // the MP3 was stamped
    EXPECT_TRUE(job.report().unstamped.empty());
}

// Kept names with the tag option: the order changes, no name does, and each MP3's fresh tag
// carries its name without the extension as the title (its leading number too: the title says
// what the name says).
TEST(SaveJob, KeptNamesWithTheTagOptionStampTheNameAsTheTitle) {
    Card card;
    for (const char16_t* name : {u"07竹鸡.mp3", u"毛鸡.wav", u"b.mp3.mp3"}) {
        card.addTrack(name);
    }
    // The two flags are the tag option and then the kept names. The rows put b.mp3.mp3 first, so
    // the order really changes while the names stay.
    SaveJob job = saveJob(card.fs, card.rows({2, 0, 1}), true, true);
    ASSERT_TRUE(job.start()) << toUtf8(job.report().message);
    EXPECT_EQ(card.rootTrackOrder(), (Names{u"b.mp3.mp3", u"07竹鸡.mp3", u"毛鸡.wav"}));
    // Only the two MP3s are looked at, as the WAV gets no ID3v1 tag. Just the last extension is
    // dropped, so b.mp3.mp3 has the title b.mp3.
    const std::pair<const char16_t*, const char16_t*> titles[] = {{u"07竹鸡.mp3", u"07竹鸡"},
                                                                  {u"b.mp3.mp3", u"b.mp3"}};
    for (const auto& [name, title] : titles) {
        SCOPED_TRACE(toUtf8(name));
        id3v1::TID3v1Tag tag;
        // Asserted, since title and artist mean nothing if no tag could be read.
        ASSERT_EQ(tag.LoadFromFile(kRoot + name, card.fs), id3v1::ID3V1LIBRARY_SUCCESS);
        EXPECT_EQ(tag.Title, title);
        EXPECT_EQ(tag.Artist, kStampArtist);
    }
    EXPECT_TRUE(job.report().unstamped.empty());
}

// One track, placed last, is what a newest-first listing shows first: an audio file before it
// on the card cannot be seen there. Where another audio file could stand before it, the save asks
// how the system lists; it says "verified" only when the listing can show what a player plays.
TEST(SaveJob, OneTrackBesideAnotherAudioFileIsVerifiedOnlyWhereTheListingCanShowIt) {
    struct Case {
        const char* what;
        Placement rule;
        bool otherAudio;   // "x.mp3", written before the track; else "notes.txt"
        bool otherHidden;  // that file hidden (no track for a player)
        SaveOutcome outcome;
        Names disk;  // the root in directory order afterwards
    };
    // The same neighbour x.mp3 leads to three outcomes. Where the listing hides its place, the
    // order is distrusted; where the listing shows it ahead of the track, the order is not kept;
    // where new entries go in front, the track comes first and is verified. A text file or a
    // hidden audio file in the same place does not count, so those cases are verified despite the
    // backward listing.
    const Case cases[] = {
        {"a listing from the driver's memory hides the file before the track",
         Placement::FirstFitListedNewestFirst,
         true,
         false,
         SaveOutcome::ListingDistrusted,
         {u"x.mp3", u"1a.mp3"}},
        {"so does a layer that lists every entry newest first",
         Placement::NewestFirstListing,
         true,
         false,
         SaveOutcome::ListingDistrusted,
         {u"x.mp3", u"1a.mp3"}},
        {"a listing of the disk shows it",
         Placement::FirstFit,
         true,
         false,
         SaveOutcome::OrderNotKept,
         {u"x.mp3", u"1a.mp3"}},
        {"nothing a player plays beside the track",
         Placement::FirstFitListedNewestFirst,
         false,
         false,
         SaveOutcome::Verified,
         {u"notes.txt", u"1a.mp3"}},
        {"a hidden audio file is none",
         Placement::FirstFitListedNewestFirst,
         true,
         true,
         SaveOutcome::Verified,
         {u"x.mp3", u"1a.mp3"}},
        {"a folder of another system keeps the order it lists",
         Placement::NewestFirst,
         true,
         false,
         SaveOutcome::Verified,
         {u"1a.mp3", u"x.mp3"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Card card(c.rule);
        if (c.otherAudio) {
            card.addOther(u"x.mp3", {.hidden = c.otherHidden});
        } else {
            card.addOther(u"notes.txt");
        }
        card.addTrack(u"a.mp3");
        // Clears what the driver remembers from filling the card, so a backward listing seen by
        // the job stems from the save itself.
        card.fs.remount();
        SaveJob job = saveJob(card.fs, card.rows({0}));
        EXPECT_EQ(job.start(), c.outcome == SaveOutcome::Verified);
        const SaveReport& report = job.report();
        EXPECT_EQ(report.outcome, c.outcome) << toUtf8(report.message);
        // Reads the directory as it lies on the disk, which can differ from the listing the job
        // was shown; in the first two cases that difference is the whole point.
        EXPECT_EQ(card.fs.order(kRoot), c.disk);
        EXPECT_EQ(report.repairMoves, 0);
        // x.mp3 is named only where the listing proved that it plays before the track. With a
        // distrusted listing the job cannot know its place and must not blame it.
        EXPECT_EQ(report.unlisted,
                  c.outcome == SaveOutcome::OrderNotKept ? Names{u"x.mp3"} : Names{});
        if (c.outcome == SaveOutcome::ListingDistrusted) {
            EXPECT_NE(report.message.find(kListingDistrustedText), std::u16string::npos);
        }
        EXPECT_FALSE(card.fs.exists(kTemporary));
    }
}

TEST(SaveJob, AnUnlistedTrackBetweenTheTracksIsNamedAndTheOrderNotKept) {
    // A file added to the root after the list was read stays where it is, between the tracks.
    Card card;
    card.addTrack(u"a.mp3");
    card.addTrack(u"x.mp3");
    card.addTrack(u"b.mp3");
    card.addOther(u"readme.txt");  // not audio: no track for a player
    // Index 1 is left out, so x.mp3 is not moved. First fit puts 1a.mp3 and 2b.mp3 back into the
    // slots that a.mp3 and b.mp3 freed, as all these names take two slots, and x.mp3 stays between
    // them.
    SaveJob job = saveJob(card.fs, card.rows({0, 2}));
    EXPECT_FALSE(job.start());
    EXPECT_EQ(job.report().outcome, SaveOutcome::OrderNotKept);
    EXPECT_EQ(job.report().unlisted, (Names{u"x.mp3"}));
    // The listed tracks are in the right order among themselves, so none of them is out of place;
    // the order fails only because of the stranger, and the report keeps the two causes apart.
    EXPECT_TRUE(job.report().outOfPlace.empty());
    EXPECT_NE(job.report().message.find(u"x.mp3"), std::u16string::npos);
    EXPECT_EQ(card.fs.order(kRoot), (Names{u"1a.mp3", u"x.mp3", u"2b.mp3", u"readme.txt"}));
}

// Names numbered or kept: a kept name is told once, as the name the track has.
class AFailedMoveBack : public ::testing::TestWithParam<bool> {};

// The call to fail is searched for instead of written down as a number, so the test still hits a
// move back when the save gains or loses a step before it. The save is then repeated on a new card
// with the same rows, and the message is checked.
TEST_P(AFailedMoveBack, NamesTheTrackByTheNameItStillHas) {
    const bool keepNames = GetParam();
    Card card;
    card.addTrack(u"a.mp3");
    card.addTrack(u"b.mp3");
    // The first call whose failure stops the save at a move back.
    int k = 0;
    for (int attempt = 1; attempt < 100 && k == 0; ++attempt) {
        // A fresh card for every attempt, because a save that failed partway leaves its tracks and
        // journal behind and the next one would be refused.
        Card trial;
        trial.addTrack(u"a.mp3");
        trial.addTrack(u"b.mp3");
        FaultPlanFileSystem faulty(trial.fs);
        faulty.plan.failAt = attempt;
        faulty.plan.failError = EXDEV;
        SaveJob job = saveJob(faulty, trial.rows({1, 0}), false, keepNames);
        (void)job.start();
        // Earlier attempts end in other ways, for instance as a refusal with no failure set, so
        // the optional is tested before its step is read.
        if (job.report().failure && job.report().failure->step == JobStep::PlaceTrack) {
            k = attempt;
        }
    }
    ASSERT_GT(k, 0);
    FaultPlanFileSystem probe(card.fs);
    probe.plan.failAt = k;
    probe.plan.failError = EXDEV;
    SaveJob job = saveJob(probe, card.rows({1, 0}), false, keepNames);
    EXPECT_FALSE(job.start());
    const std::u16string& message = job.report().message;
    // b.mp3 is listed first: it waits as the first scratch name, under no name of the root.
    EXPECT_NE(message.find(u"b.mp3"), std::u16string::npos) << toUtf8(message);
    EXPECT_NE(message.find(scratchName(0)), std::u16string::npos) << toUtf8(message);
    // Each side is true or false together with the naming mode: a numbered save must announce
    // 1b.mp3 as the new name, and a save with kept names must not, since old and new name are the
    // same.
    EXPECT_EQ(message.find(u"新文件名 1b.mp3") != std::u16string::npos, !keepNames)
        << toUtf8(message);
    EXPECT_EQ(message.find(u"新文件名") == std::u16string::npos, keepNames) << toUtf8(message);
    // The message must carry the error of the failed move; a 0 would mean that it was lost on the
    // way to the report.
    EXPECT_EQ(message.find(u"错误 0"), std::u16string::npos);
}

INSTANTIATE_TEST_SUITE_P(SaveJob, AFailedMoveBack, ::testing::Bool(), [](const auto& info) {
    return std::string(info.param ? "NamesKept" : "Numbered");
});

// Works in real directories, since it depends on how the system's own file system reports a link.
// The job is set up by hand because saveJob always uses the simulated card's root.
TEST(SaveJob, ATemporaryFolderThatIsALinkIsRefusedLikeAFile) {
    TempDir card;
    TempDir elsewhere;
    std::error_code error;
    std::filesystem::create_directory_symlink(elsewhere.path(), card.path() / "cytempfile", error);
    if (error) {
        GTEST_SKIP() << "this system makes no folder links (Wine): " << error.message();
    }
    { std::ofstream(card.path() / "a.mp3") << "a"; }
    SaveJob job(nativeFileSystem());
    job.setDeviceRoot(card.root());
    job.setRows({{u"a.mp3", u"", u""}});
    EXPECT_FALSE(job.start());
    EXPECT_EQ(job.report().outcome, SaveOutcome::Refused);
    ASSERT_TRUE(job.report().refusal.has_value());
    EXPECT_EQ(job.report().refusal->kind, RefusalKind::TemporaryNameTaken);
    // Had the job followed the link, its lock, journal or tracks would have landed in this other
    // folder, outside the card.
    EXPECT_TRUE(std::filesystem::is_empty(elsewhere.path()));
    EXPECT_TRUE(std::filesystem::exists(card.path() / "a.mp3"));
}

// A card whose pushes of the root fail (a card pulled, a driver's write-back error) once the
// tracks are back under their new names.
class RootPushFails : public ForwardingFileSystem {
  public:
    using ForwardingFileSystem::ForwardingFileSystem;
    bool failing = true;
    bool flushFolder(const std::u16string& folder) override {
        // Only the root is hit; pushes of the temporary folder still go through, so the save gets
        // as far as placing its tracks before it fails.
        if (failing && folder == kRoot) {
            return fail(EIO);
        }
        return ForwardingFileSystem::flushFolder(folder);
    }
};

TEST(SaveJob, AFailedPushOfTheRootIsAFailureThatKeepsTheJournal) {
    Card card;
    fillScrambledCard(card);
    // The seven tracks of the scrambled card, all of them listed, so the later comparison with
    // newNames covers the whole root.
    const std::vector<std::size_t> order = {5, 4, 3, 2, 1, 0, 6};
    RootPushFails pushFails(card.fs);
    SaveJob job = saveJob(pushFails, card.rows(order));
    EXPECT_FALSE(job.start());
    EXPECT_EQ(job.report().outcome, SaveOutcome::Failed);
    ASSERT_TRUE(job.report().failure.has_value());
    EXPECT_EQ(job.report().failure->step, JobStep::FlushRoot);
    EXPECT_EQ(job.report().failure->error, EIO);
    EXPECT_EQ(job.report().message.find(kSaveDoneText), std::u16string::npos);
    // The names may already be right, but the card has not confirmed that they are stored. The
    // journal must therefore stay, as it is what a recovery works from if the new entries are
    // lost.
    EXPECT_TRUE(hasUnfinishedSave(kRoot, card.fs));
    expectEveryTrackOnce(card, "after the failed push");

    // Runs on the card itself and not through the failing wrapper, like a card that works again
    // after being put back. It must end with the same names and order that the save was after.
    RecoveryJob recovery(card.fs);
    recovery.setDeviceRoot(kRoot);
    EXPECT_TRUE(recovery.start()) << toUtf8(recovery.report().message);
    EXPECT_EQ(card.rootTrackOrder(), newNames(card.rows(order)));
}

TEST(SaveJob, ANameTheCardTakesForAnotherOnlyByItsCaseIsRefusedBeforeTheFirstMove) {
    struct Case {
        const char* what;
        std::u16string track;
        std::u16string staying;  // an entry the card compares as the track's new name
    };
    // With its number in front Äpfel.mp3 becomes 1Äpfel.mp3, which differs from the staying
    // 1äpfel.mp3 only in the case of one letter. Lowering ASCII letters alone would see two
    // different names in each of these rows, and the clash would come up only when the track is
    // moved back.
    const Case cases[] = {
        {"a non-ASCII letter", u"Äpfel.mp3", u"1äpfel.mp3"},
        {"Greek", u"αηδόνι.wav", u"1ΑΗΔΌΝΙ.WAV"},
        {"Cyrillic", u"соловей.wav", u"1СОЛОВЕЙ.wav"},
        {"full-width Latin", u"ａｂｃ.wav", u"1ＡＢＣ.wav"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Card card;
        card.addTrack(c.track);
        card.addOther(c.staying);
        const Names before = card.fs.order(kRoot);
        SaveJob job = saveJob(card.fs, card.rows({0}));
        EXPECT_FALSE(job.start());
        ASSERT_TRUE(job.report().refusal.has_value());
        EXPECT_EQ(job.report().refusal->kind, RefusalKind::NameClash);
        EXPECT_EQ(card.fs.order(kRoot), before);
        EXPECT_FALSE(card.fs.exists(kTemporary));
    }
}

// The journal's draft fails partway, when the temporary folder already exists and has to be
// cleared away again. The calls of that clean-up set errors of their own, and the report must
// still carry the first one.
TEST(SaveJob, ARefusalTellsTheErrorOfTheStepNotOfItsCleanUp) {
    struct Case {
        int error;
        RefusalKind kind;
    };
    // EACCES and EROFS mean the same to the user and share a kind. ENOSPC is read as a full root
    // here because the simulated card itself still has room; the next test covers the other
    // reading.
    for (const Case c : {Case{EIO, RefusalKind::CannotWrite}, Case{ENOSPC, RefusalKind::RootFull},
                         Case{EACCES, RefusalKind::ReadOnly}, Case{EROFS, RefusalKind::ReadOnly}}) {
        SCOPED_TRACE(c.error);
        Card card;
        fillScrambledCard(card);
        FaultPlanFileSystem faulty(card.fs);
        faulty.plan.limitWrites = FaultTarget::file(inFolder(kTemporary, kJournalDraftName));
        // Ten bytes get through before the error, so an incomplete draft is lying in the folder
        // when the clean-up begins.
        faulty.plan.writeBudget = 10;
        faulty.plan.writeError = c.error;
        SaveJob job = saveJob(faulty, card.rows({0, 1, 2}));
        EXPECT_FALSE(job.start());
        ASSERT_TRUE(job.report().refusal.has_value());
        EXPECT_EQ(job.report().refusal->kind, c.kind);
        EXPECT_EQ(job.report().refusal->error, c.error);
        // This text says that a file does not exist, which is what a clean-up step would report on
        // finding nothing to delete.
        EXPECT_EQ(job.report().message.find(u"文件不存在"), std::u16string::npos)
            << toUtf8(job.report().message);
        EXPECT_FALSE(card.fs.exists(kTemporary));
    }
}

// A card with no free cluster: its root may still have free entries.
class NoFreeRoom : public ForwardingFileSystem {
  public:
    using ForwardingFileSystem::ForwardingFileSystem;
    // ENOSPC by itself fits a full root directory as well as a full card. The zero from freeBytes
    // is what sets this card apart from one that merely lacks directory entries.
    bool createFolder(const std::u16string&) override { return fail(ENOSPC); }
    std::optional<std::uint64_t> freeBytes(const std::u16string&) override { return 0; }
};

TEST(SaveJob, AFullCardIsToldApartFromAFullRoot) {
    Card card;
    fillScrambledCard(card);
    NoFreeRoom full(card.fs);
    SaveJob job = saveJob(full, card.rows({0, 1}));
    EXPECT_FALSE(job.start());
    ASSERT_TRUE(job.report().refusal.has_value());
    EXPECT_EQ(job.report().refusal->kind, RefusalKind::CardFull);
    // The wording matters because the remedies differ: a full card needs files deleted anywhere on
    // it, a full root only fewer or shorter names in the root.
    EXPECT_TRUE(job.report().message.starts_with(u"内存卡已满")) << toUtf8(job.report().message);
}

}  // namespace
}  // namespace cuiyu::test
