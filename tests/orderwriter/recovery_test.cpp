/*
 * Stops a save at one change to the card after another, or lays out by hand what a stop or another
 * program leaves, then runs a RecoveryJob and checks where the tracks ended up. One undisturbed
 * save through a FaultPlanFileSystem gives the number of changes; a fresh card is then stopped at
 * each of them. recover() works on card.fs underneath that wrapper, so the planned fault no longer
 * reaches it. What the recovery clears or moves, such as the journal or the list of waiting files,
 * has to be read before it runs. The last two tests use real folders, because they need a link and
 * a pipe.
 */
#include "orderwriter/Recovery.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>

#include "orderwriter/Journal.h"
#include "orderwriter/Messages.h"
#include "orderwriter/SaveJob.h"
#include "tests/orderwriter/CardFixture.h"
#include "tests/support/FaultPlanFileSystem.h"
#include "tests/support/TempDir.h"
#include "tests/support/WindowsCodesFileSystem.h"

namespace cuiyu::test {
namespace {

using Names = std::vector<std::u16string>;

// Tracks between other entries, one MP3 for the tag rewrite, a gap that calls for a repair.
void fillCard(Card& card) {
    card.addOther(u"x.txt");
    card.addOther(u"KEEP1.TXT");
    card.addTrack(u"竹鸡叫声.mp3");
    card.addOther(u"y.txt");
    card.addFolder(u"备份");
    card.addTrack(u"02毛鸡.wav");
    // On a FAT card one long-name entry holds 13 characters, so this name takes more than one
    // besides its short entry and needs more room than a short name leaves.
    card.addTrack(u"很长很长很长很长很长很长很长很长的名字.wav");
    card.addTrack(u"b.wma");
    // Deleted only now that the later entries stand: one gap is left before the first track and
    // one between the first track and the others, so an entry written afterwards can land in front
    // of tracks already there.
    card.fs.deleteFile(kRoot + u"x.txt");
    card.fs.deleteFile(kRoot + u"y.txt");
}

// Indexes into card.tracks. After fillCard the list runs b.wma, the long name, 竹鸡叫声.mp3, 02毛鸡.wav;
// no track keeps its old place, so a finished save and an undone one cannot be mistaken for each
// other.
const std::vector<std::size_t> kListOrder = {3, 2, 0, 1};

// A save works on the file system and leaves card.tracks alone, so this still gives the order of
// adding, under the old names, after the save has renamed or moved the files.
Names oldOrder(const Card& card) {
    Names names;
    for (const auto& track : card.tracks) {
        names.push_back(track.name);
    }
    return names;
}

// The job comes back set up but not started, with tags and names left at the job's defaults. The
// file system has to outlive it, since start() works on that.
SaveJob saveJobOf(FileSystem& fs, const std::vector<TrackRow>& rows) {
    SaveJob job(fs);
    job.setDeviceRoot(kRoot);
    job.setRows(rows);
    return job;
}

// Returns what start() says of its own work. That can be false while the card is already in list
// order, or true although a late call was disturbed, so callers look at the card as well.
bool save(FileSystem& fs, const Card& card, bool clearTags, bool keepNames = false) {
    SaveJob job(fs);
    job.setDeviceRoot(kRoot);
    job.setRows(card.rows(kListOrder));
    job.setClearTags(clearTags);
    job.setKeepNames(keepNames);
    return job.start();
}

// The result of start() is dropped because the report carries it as ok. The report is returned by
// value, since the job that holds it ends here.
RecoveryReport recover(Card& card, RecoveryMode mode) {
    RecoveryJob job(card.fs);
    job.setDeviceRoot(kRoot);
    job.setMode(mode);
    (void)job.start();
    return job.report();
}

// For every point where a save can be stopped (a call that fails, or the card pulled after a
// call), every file is still on the card, and recovery puts every track in its place: with the
// names numbered or kept, tags stamped or not.
class EveryStop : public ::testing::TestWithParam<bool> {};

// Each change k of a save is tried with and without tags, as a failing call and as a pulled card,
// finished and undone. A save of 50 changes in both tag settings would give 50 x 2 x 2 x 2 = 400
// recoveries for each value of the parameter.
TEST_P(EveryStop, OfASaveIsFinishedOrUndone) {
    const bool keepNames = GetParam();
    int cases = 0;
    for (const bool clearTags : {false, true}) {
        Card probe;
        fillCard(probe);
        FaultPlanFileSystem counting(probe.fs);
        // If this undisturbed save failed, the count taken from it would be too low and the later
        // stopping points would go untried without notice.
        ASSERT_TRUE(save(counting, probe, clearTags, keepNames));
        const int calls = counting.changes();
        // Worked out from the rows rather than read from the card, so a save that placed tracks
        // wrongly cannot set its own expectation.
        const Names listOrder = newNames(probe.rows(kListOrder), keepNames);
        for (int k = 1; k <= calls; ++k) {
            for (const bool pulled : {false, true}) {
                for (const RecoveryMode mode : {RecoveryMode::Finish, RecoveryMode::Undo}) {
                    const std::string what = std::string(clearTags ? "tags, " : "") +
                                             (pulled ? "card pulled after call " : "call fails: ") +
                                             std::to_string(k) +
                                             (mode == RecoveryMode::Finish ? ", finish" : ", undo");
                    SCOPED_TRACE(what);
                    // A fresh card for each case: a recovery changes the card, and the k-th change
                    // is the same one only when the save starts from the same state.
                    Card card;
                    fillCard(card);
                    FaultPlanFileSystem faulty(card.fs);
                    (pulled ? faulty.plan.crashAfter : faulty.plan.failAt) = k;
                    // Runs after each change while the save is still going, so a state that is
                    // wrong for only a moment is caught too. It refers to card and faulty, which
                    // both outlive the save.
                    faulty.afterChange = [&] {
                        expectAllowedState(card, "after call " + std::to_string(faulty.changes()));
                    };
                    const bool verified = save(faulty, card, clearTags, keepNames);
                    expectEveryTrackOnce(card, "after the stop");

                    // Has to be asked before the recovery, which removes the journal and with it
                    // the answer.
                    const bool journaled = hasUnfinishedSave(kRoot, card.fs);
                    const RecoveryReport report = recover(card, mode);
                    ++cases;
                    EXPECT_TRUE(report.ok) << toUtf8(report.message);
                    expectEveryTrackOnce(card, "after recovery");
                    EXPECT_FALSE(card.fs.exists(kTemporary));
                    // fillCard adds no name that begins with CYPH, so one found here was left in
                    // the root by the save or the recovery.
                    for (const auto& name : card.fs.order(kRoot)) {
                        EXPECT_FALSE(name.starts_with(u"CYPH")) << toUtf8(name);
                    }
                    const Names now = card.rootTrackOrder();
                    // A stop can come so late that every track is already in place; only a
                    // recovery that placed some has to say whether the names were kept or changed
                    // to the new ones.
                    if (journaled && mode == RecoveryMode::Finish && report.tracksPlaced > 0) {
                        EXPECT_NE(report.message.find(keepNames ? u"文件名不变" : u"改为新文件名"),
                                  std::u16string::npos)
                            << toUtf8(report.message);
                    }
                    if (journaled) {
                        // With a journal the mode alone decides the result, however far the save
                        // had got.
                        EXPECT_EQ(now, mode == RecoveryMode::Finish ? listOrder : oldOrder(card));
                    } else if (verified) {
                        EXPECT_EQ(now, listOrder);
                    } else {
                        // Without a journal the save was stopped either before one was in place,
                        // with the old order untouched, or after it was cleared, with the new
                        // order complete. Both are whole; a mixture of the two is not.
                        EXPECT_TRUE(now == listOrder || now == oldOrder(card));
                    }
                    // Ends the test at the first case that fails and prints the calls that led
                    // there. Going on would bury that log under the failures of the cases that
                    // follow.
                    if (::testing::Test::HasFailure()) {
                        std::string log;
                        for (const auto& line : faulty.log()) {
                            log += "  " + line + "\n";
                        }
                        ADD_FAILURE() << "the calls of the stopped save:\n" << log;
                        return;
                    }
                }
            }
        }
    }
    // Had the undisturbed save made no changes, the loops above would run no case and the test
    // would pass without checking anything.
    EXPECT_GT(cases, 0);
}

// Bool() runs the suite once with false and once with true, and the function turns the value into
// the test's suffix, Numbered or NamesKept.
INSTANTIATE_TEST_SUITE_P(Recovery, EveryStop, ::testing::Bool(), [](const auto& info) {
    return std::string(info.param ? "NamesKept" : "Numbered");
});

// A card's driver that lists from its memory, newest first (exfat-fuse), over a card whose
// gaps are all alike: wherever a save stopped, finishing or undoing it writes the tracks in
// order, and the recovery moves nothing for a listing that runs backwards.
TEST(Recovery, AListingThatRunsNewestFirstOnACardIsDistrustedAndNothingMovesForIt) {
    const auto fill = [](Card& card) {
        for (const char16_t* name : {u"c.mp3", u"a.wav", u"d.wma", u"b.mp3"}) {
            card.addTrack(name);
        }
        // An entry that is no track stands after the four, and the remount comes last, as if the
        // card had been put in again before the save.
        card.addOther(u"notes.txt");
        card.fs.remount();
    };
    // Takes a.wav, b.mp3, c.mp3, d.wma from the order of adding c, a, d, b, so finishing gives
    // 1a.wav, 2b.mp3, 3c.mp3, 4d.wma.
    const std::vector<std::size_t> order = {1, 3, 0, 2};
    Card probe(Placement::FirstFitListedNewestFirst);
    fill(probe);
    FaultPlanFileSystem counting(probe.fs);
    (void)saveJobOf(counting, probe.rows(order)).start();
    int journaled = 0;
    for (int k = 1; k <= counting.changes(); ++k) {
        for (const RecoveryMode mode : {RecoveryMode::Finish, RecoveryMode::Undo}) {
            SCOPED_TRACE("stopped after call " + std::to_string(k) +
                         (mode == RecoveryMode::Finish ? ", finish" : ", undo"));
            Card card(Placement::FirstFitListedNewestFirst);
            fill(card);
            saveStoppedAfter(card, card.rows(order), k);
            // Stops before the journal is there or after it is cleared leave nothing to recover,
            // so they are passed over; the count at the end shows that some stops did leave a
            // journal.
            if (!hasUnfinishedSave(kRoot, card.fs)) {
                continue;
            }
            ++journaled;
            // Counted before the recovery, which moves these tracks. With three tracks still in
            // the root and one waiting, the recovery may make 3 + 4 = 7 moves; an extra round made
            // because of the backward listing would show as more.
            int inRoot = 0;
            for (const auto& where : card.whereabouts()) {
                inRoot += where && where->starts_with(kTemporary + u"/") ? 0 : 1;
            }
            // Forgets the moves of filling the card and of the stopped save, so that the count
            // below is the recovery's alone.
            card.fs.resetCalls();
            const RecoveryReport report = recover(card, mode);
            EXPECT_TRUE(report.ok) << toUtf8(report.message);
            EXPECT_TRUE(report.listingDistrusted);
            EXPECT_TRUE(report.outOfPlace.empty());
            // The old order came from that driver's listing too: an undo says it cannot know it.
            EXPECT_EQ(report.oldOrderUnknown, mode == RecoveryMode::Undo);
            // The report's flags are not enough: the message itself must carry the warning, and
            // which one depends on the mode.
            EXPECT_NE(report.message.find(mode == RecoveryMode::Finish ? kListingDistrustedText
                                                                       : kOldOrderUnknownText),
                      std::u16string::npos);
            // Each track in the root goes out once, and every track comes back once.
            EXPECT_EQ(card.fs.calls().moves, inRoot + 4);
            EXPECT_EQ(card.rootTrackOrder(),
                      mode == RecoveryMode::Finish ? newNames(card.rows(order)) : oldOrder(card))
                << card.fs.slotMap(kRoot);
        }
    }
    EXPECT_GT(journaled, 0);
}

// An undo puts back the order the root was listed in before the save. A system that lists its
// memory newest first (exfat-fuse before the card is put in again) lists the tracks a first save
// just placed backwards: the second save's journal says its ranks came from such a listing, and
// wherever that save stopped, its undo says that the old order is not known rather than that
// it is back. A listing of the disk needs no such word, and its undo puts back the card's order.
TEST(Recovery, AnUndoOfRanksFromANewestFirstListingSaysTheOldOrderIsNotKnown) {
    // The plain first-fit rule is the control: the same saves and stops run over it, and the
    // warnings must then be absent.
    for (const Placement rule : {Placement::FirstFit, Placement::FirstFitListedNewestFirst,
                                 Placement::NewestFirstListing}) {
        const bool newestFirst = rule != Placement::FirstFit;
        SCOPED_TRACE(newestFirst ? "a listing newest first" : "a listing of the disk");
        const auto prepare = [](Card& card) {
            for (const char16_t* name : {u"c.mp3", u"a.wav", u"d.wma", u"b.mp3"}) {
                card.addTrack(name);
            }
            // The remount stands before the first save and none follows it. Another one after the
            // save would make the system read the card afresh, and the tracks just placed would no
            // longer be listed backwards.
            card.fs.remount();
            (void)saveJobOf(card.fs, card.rows({1, 3, 0, 2})).start();
        };
        Card probe(rule);
        prepare(probe);
        const Names before = probe.rootTrackOrder();
        // Pins the start of the second save under each rule. The names also happen to be in sorted
        // order, which the last comparison in the loop relies on.
        ASSERT_EQ(before, (Names{u"1a.wav", u"2b.mp3", u"3c.mp3", u"4d.wma"}));
        // Built from the names now in the root, because card.tracks still holds those from before
        // the first save. The second save's list is 3c.mp3, 1a.wav, 4d.wma, 2b.mp3.
        std::vector<TrackRow> rows;
        for (const std::size_t i : {2u, 0u, 3u, 1u}) {
            rows.push_back({before[i], u"", u""});
        }
        FaultPlanFileSystem counting(probe.fs);
        (void)saveJobOf(counting, rows).start();
        int journaled = 0;
        for (int k = 1; k <= counting.changes(); ++k) {
            SCOPED_TRACE("stopped after call " + std::to_string(k));
            Card card(rule);
            prepare(card);
            saveStoppedAfter(card, rows, k);
            // Read directly, not through hasUnfinishedSave, because the flag inside the journal is
            // checked too. It has to happen before the undo, which clears the journal.
            const auto journal = readJournal(card.fs, kTemporary);
            if (!journal) {
                continue;
            }
            ++journaled;
            EXPECT_EQ(journal->oldOrderListedNewestFirst, newestFirst);
            RecoveryJob looking(card.fs);
            looking.setDeviceRoot(kRoot);
            // The doubt is known from a look alone, before anything is moved, so whoever chooses
            // between finishing and undoing can be told first.
            EXPECT_EQ(looking.inspect().oldOrderUnknown, newestFirst);
            const RecoveryReport report = recover(card, RecoveryMode::Undo);
            EXPECT_TRUE(report.ok) << toUtf8(report.message);
            EXPECT_EQ(report.oldOrderUnknown, newestFirst);
            EXPECT_EQ(report.listingDistrusted, newestFirst);
            EXPECT_EQ(report.message.find(kOldOrderUnknownText) != std::u16string::npos,
                      newestFirst)
                << toUtf8(report.message);
            Names present = card.rootTrackOrder();
            // The order itself is promised only when the ranks came from the disk. Under the other
            // two rules just the names are checked.
            if (!newestFirst) {
                EXPECT_EQ(present, before);
            }
            // Sorting takes the order out of the comparison: before is 1a.wav, 2b.mp3, 3c.mp3,
            // 4d.wma, already sorted, so equality means the same four names, none lost or doubled.
            std::sort(present.begin(), present.end());
            EXPECT_EQ(present, before);  // every track under its old name all the same
        }
        EXPECT_GT(journaled, 0);
    }
}

TEST(Recovery, NothingToDoOnACleanCard) {
    Card card;
    fillCard(card);
    RecoveryJob job(card.fs);
    job.setDeviceRoot(kRoot);
    EXPECT_TRUE(job.inspect().nothingToDo());
    // Having nothing to do counts as success, with a message of its own, and not as a refusal.
    EXPECT_TRUE(job.start());
    EXPECT_EQ(job.report().message, kNothingToRecoverText);
    EXPECT_FALSE(hasUnfinishedSave(kRoot, card.fs));
}

TEST(Recovery, FilesLeftByAnotherProgramGoBackNeverOverAFile) {
    Card card;
    card.addTrack(u"a.mp3");
    card.fs.addFile(kTemporary + u"/旧曲目.mp3", "old");
    card.fs.addFile(kTemporary + u"/a.mp3", "a second a.mp3");
    RecoveryJob job(card.fs);
    job.setDeviceRoot(kRoot);
    const RecoveryFinding finding = job.inspect();
    // Files in the temporary folder without a journal are strays, not an unfinished save: there is
    // no order to finish and no old name to restore, only a move back to the root.
    EXPECT_FALSE(finding.unfinishedSave);
    EXPECT_EQ(finding.strayFiles.size(), 2u);
    // One of the two files could be moved and the other could not. That is enough for start() to
    // return false, but the first one stays moved.
    EXPECT_FALSE(job.start());
    EXPECT_EQ(card.fs.bytes(kRoot + u"旧曲目.mp3"), "old");
    EXPECT_EQ(card.fs.bytes(kTemporary + u"/a.mp3"), "a second a.mp3");  // kept, and so the folder
    EXPECT_EQ(job.report().notMoved, (Names{u"a.mp3"}));
    EXPECT_NE(job.report().message.find(u"a.mp3"), std::u16string::npos);
    // The text comes from the track the fixture wrote, so the root's a.mp3 is still that file and
    // was not replaced by the second one.
    EXPECT_EQ(card.fs.bytes(kRoot + u"a.mp3").find("<audio #0#>") != std::string::npos, true);
}

TEST(Recovery, ATrackWhoseNameWasTakenMeanwhileStaysInTheTemporaryFolder) {
    Card card;
    card.addTrack(u"a.wav");
    card.addTrack(u"b.wav");
    Journal journal;
    // Each entry holds the place in the new list from 1, the rank in the old order from 0, the old
    // name and the new name. Here b.wav moves from rank 1 to first place and a.wav from rank 0 to
    // second.
    journal.tracks = {{1, 1, u"b.wav", u"1b.wav"}, {2, 0, u"a.wav", u"2a.wav"}};
    card.fs.addFolder(kTemporary);
    ASSERT_TRUE(writeJournal(card.fs, kTemporary, journal));
    // A scratch name follows the journal's index, not the old rank: b.wav is entry 0 and waits as
    // CY000001.TRK.
    ASSERT_TRUE(card.fs.moveFile(kRoot + u"b.wav", kTemporary + u"/" + scratchName(0)));
    card.fs.addFile(kRoot + u"b.wav", "a new b.wav");  // another program, meanwhile

    const RecoveryReport report = recover(card, RecoveryMode::Undo);
    EXPECT_FALSE(report.ok);
    EXPECT_EQ(report.notMoved, (Names{u"b.wav"}));
    EXPECT_EQ(card.fs.bytes(kRoot + u"b.wav"), "a new b.wav");
    // The track keeps its scratch name while it waits. Only that name and the journal together
    // tell which track it is, so both have to stay for the next try.
    EXPECT_EQ(card.whereabouts()[1], kTemporary + u"/" + scratchName(0));
    EXPECT_EQ(card.whereabouts()[0], kRoot + u"a.wav");
    EXPECT_TRUE(hasUnfinishedSave(kRoot, card.fs));  // kept for another try
}

// Kept names: the marker tells no name apart, so where a track is comes from its scratch name
// first. A file another program put under a waiting track's name is never taken for it, before
// pass 2 or in it, finished or undone; a track back under its name is found there either way.
TEST(Recovery, WithKeptNamesAFileUnderAWaitingTracksNameIsNotTakenForIt) {
    for (const bool marked : {false, true}) {
        for (const RecoveryMode mode : {RecoveryMode::Finish, RecoveryMode::Undo}) {
            SCOPED_TRACE(std::string(marked ? "pass 2 begun" : "in pass 1") +
                         (mode == RecoveryMode::Finish ? ", finish" : ", undo"));
            Card card;
            card.addTrack(u"a.wav");
            card.addTrack(u"b.wav");
            card.addTrack(u"c.wav");
            Journal journal;
            journal.keepNames = true;  // list order c, a, b
            journal.tracks = {
                {1, 2, u"c.wav", u"c.wav"}, {2, 0, u"a.wav", u"a.wav"}, {3, 1, u"b.wav", u"b.wav"}};
            card.fs.addFolder(kTemporary);
            ASSERT_TRUE(writeJournal(card.fs, kTemporary, journal));
            // In pass 1 c waits; in pass 2, c and a are back and b waits.
            const std::size_t waits = marked ? 2 : 0;
            const std::size_t parked = marked ? 3 : 1;
            // Parks tracks in the journal's order, as pass 1 does: one track when the marker is
            // missing, all three when it is there.
            for (std::size_t i = 0; i < parked; ++i) {
                ASSERT_TRUE(card.fs.moveFile(kRoot + journal.tracks[i].oldName,
                                             kTemporary + u"/" + scratchName(i)));
            }
            if (marked) {
                // The marker goes in after the last track has left the root and before the first
                // comes back. Placed at another moment, it would describe a state that no save
                // leaves.
                ASSERT_TRUE(markNewNames(card.fs, kTemporary));
                for (std::size_t i = 0; i < 2; ++i) {
                    ASSERT_TRUE(card.fs.moveFile(kTemporary + u"/" + scratchName(i),
                                                 kRoot + journal.tracks[i].newName));
                }
            }
            // With kept names the old and the new name are the same, so this one file blocks the
            // waiting track whether the save is finished or undone.
            const std::u16string taken = journal.tracks[waits].oldName;
            card.fs.addFile(kRoot + taken, "another program's file");

            const RecoveryReport report = recover(card, mode);
            EXPECT_FALSE(report.ok) << toUtf8(report.message);
            EXPECT_EQ(report.notMoved, (Names{taken}));
            // A blocked track is reported as not moved and not as missing, because its scratch
            // file shows where it is.
            EXPECT_TRUE(report.notFound.empty());
            EXPECT_EQ(card.fs.bytes(kRoot + taken), "another program's file");
            const auto where = card.whereabouts();
            for (std::size_t t = 0; t < card.tracks.size(); ++t) {
                EXPECT_EQ(where[t], card.tracks[t].name == taken
                                        ? kTemporary + u"/" + scratchName(waits)
                                        : kRoot + card.tracks[t].name);
            }
            EXPECT_TRUE(hasUnfinishedSave(kRoot, card.fs));  // kept for another try
        }
    }
}

// Windows tells a taken name as ERROR_ALREADY_EXISTS (183), not errno's 17 (which there means
// another device): the track still waits rather than failing the recovery.
TEST(Recovery, ATakenNameIsToldApartInWin32Codes) {
    Card card;
    card.addTrack(u"a.wav");
    card.addTrack(u"b.wav");
    Journal journal;
    journal.tracks = {{1, 1, u"b.wav", u"1b.wav"}, {2, 0, u"a.wav", u"2a.wav"}};
    card.fs.addFolder(kTemporary);
    ASSERT_TRUE(writeJournal(card.fs, kTemporary, journal));
    ASSERT_TRUE(card.fs.moveFile(kRoot + u"b.wav", kTemporary + u"/" + scratchName(0)));
    card.fs.addFile(kRoot + u"b.wav", "a new b.wav");

    // The wrapper changes the error codes, not the card, so the layout and the expected result are
    // those of a taken name on any other system.
    WindowsCodesFileSystem windows(card.fs);
    RecoveryJob job(windows);
    job.setDeviceRoot(kRoot);
    job.setMode(RecoveryMode::Undo);
    (void)job.start();
    const RecoveryReport& report = job.report();
    EXPECT_EQ(report.notMoved, (Names{u"b.wav"})) << toUtf8(report.message);
    // A taken name goes into notMoved and the recovery carries on with a.wav; a code it did not
    // recognise would show up here as a failure.
    EXPECT_FALSE(report.failure.has_value());
    EXPECT_EQ(card.fs.bytes(kRoot + u"b.wav"), "a new b.wav");
    EXPECT_EQ(card.whereabouts()[1], kTemporary + u"/" + scratchName(0));
    EXPECT_EQ(card.whereabouts()[0], kRoot + u"a.wav");
    EXPECT_TRUE(hasUnfinishedSave(kRoot, card.fs));
}

TEST(Recovery, FindsTracksByTheMarkerNotByANameAnotherTrackHas) {
    // 2竹鸡 and 1竹鸡 swap names: after pass 2 has begun, a root name is a new name.
    Card card;
    card.addTrack(u"1竹鸡.wav");
    card.addTrack(u"2竹鸡.wav");
    Journal journal;
    // The two tracks trade names, so a root file called 1竹鸡.wav may be either of them: the first
    // track before pass 2, the second one after it has begun.
    journal.tracks = {{1, 1, u"2竹鸡.wav", u"1竹鸡.wav"}, {2, 0, u"1竹鸡.wav", u"2竹鸡.wav"}};
    card.fs.addFolder(kTemporary);
    ASSERT_TRUE(writeJournal(card.fs, kTemporary, journal));
    // Pass 1 done, pass 2 placed the first track only.
    ASSERT_TRUE(card.fs.moveFile(kRoot + u"2竹鸡.wav", kTemporary + u"/" + scratchName(0)));
    ASSERT_TRUE(card.fs.moveFile(kRoot + u"1竹鸡.wav", kTemporary + u"/" + scratchName(1)));
    card.fs.addFile(kTemporary + u"/" + std::u16string(kNewNamesMarkerName), "");
    // The root now holds the former 2竹鸡.wav as 1竹鸡.wav, while the former 1竹鸡.wav waits as
    // CY000002.TRK. Read without the marker, the root file would pass for a track that had not
    // been moved yet.
    ASSERT_TRUE(card.fs.moveFile(kTemporary + u"/" + scratchName(0), kRoot + u"1竹鸡.wav"));

    const RecoveryReport report = recover(card, RecoveryMode::Undo);
    EXPECT_TRUE(report.ok) << toUtf8(report.message);
    const auto where = card.whereabouts();
    // The root file has to give up the name 1竹鸡.wav before the waiting track can take it back, so
    // the undo cannot simply bring in what waits.
    EXPECT_EQ(where[0], kRoot + u"1竹鸡.wav");
    EXPECT_EQ(where[1], kRoot + u"2竹鸡.wav");
    EXPECT_EQ(card.rootTrackOrder(), (Names{u"1竹鸡.wav", u"2竹鸡.wav"}));
}

// Cuts the last bytes off every copy of the journal (any file of the temporary folder that is
// neither a track waiting, nor the marker, nor the lock).
void damageJournal(Card& card) {
    for (const auto& name : card.fs.order(kTemporary + u"/")) {
        if (isScratchName(name) || isScratchLeftover(name) || isLockFile(name) ||
            name == kNewNamesMarkerName) {
            continue;
        }
        const std::u16string path = kTemporary + u"/" + name;
        std::string bytes = card.fs.bytes(path);
        // The check line is 15 bytes long: "check ", eight digits and the line end. Losing 5
        // leaves "check " with four digits and no line end, which the parser refuses. A file of 5
        // bytes or fewer is emptied.
        bytes.resize(bytes.size() > 5 ? bytes.size() - 5 : 0);
        auto stream = card.fs.openFile(path, OpenMode::Create);
        // A failed ASSERT in a helper ends the helper only, not the test that called it.
        ASSERT_TRUE(stream && stream->write(bytes.data(), bytes.size()));
    }
}

TEST(Recovery, ADamagedJournalChangesNothingUnlessScratchNamesAreAskedFor) {
    // A save stopped in pass 2: some tracks under new names, some waiting.
    Card card;
    const int k = stopSaveWhere(card, fillCard, kListOrder, [](const Card& attempt) {
        const auto root = attempt.rootTrackOrder();
        const auto waiting =
            attempt.fs.exists(kTemporary) ? attempt.fs.order(kTemporary + u"/") : Names{};
        // None of fillCard's names begins with 1, so such a name in the root is a new one and pass
        // 2 has begun; a scratch name still waiting shows that it has not ended.
        return std::any_of(root.begin(), root.end(),
                           [](const auto& name) { return name.starts_with(u"1"); }) &&
               std::any_of(waiting.begin(), waiting.end(),
                           [](const auto& name) { return isScratchName(name); });
    });
    ASSERT_GT(k, 0);
    damageJournal(card);
    // Taken after the damage was done, so any difference found later comes from the recovery.
    const Names rootBefore = card.fs.order(kRoot);
    const Names waitingBefore = card.fs.order(kTemporary + u"/");
    Names scratch;
    for (const auto& name : waitingBefore) {
        if (isScratchName(name)) {
            scratch.push_back(name);
        }
    }

    // Both modes run over the same card. That works only because a refused recovery changes
    // nothing, which the comparisons at the end of each round check.
    for (const RecoveryMode mode : {RecoveryMode::Finish, RecoveryMode::Undo}) {
        RecoveryJob job(card.fs);
        job.setDeviceRoot(kRoot);
        job.setMode(mode);
        const RecoveryFinding finding = job.inspect();
        EXPECT_TRUE(finding.journalDamaged);
        // inspect() keeps damaged and unfinished apart, as a damaged journal gives nothing to
        // finish or undo from. hasUnfinishedSave below still says true, so the card is not taken
        // for one that needs no attention.
        EXPECT_FALSE(finding.unfinishedSave);
        EXPECT_TRUE(finding.strayFiles.empty());  // waiting tracks are no stray files
        EXPECT_EQ(finding.waitingFiles, scratch);
        EXPECT_FALSE(job.start());
        ASSERT_TRUE(job.report().refusal.has_value());
        EXPECT_EQ(job.report().refusal->kind, RefusalKind::JournalDamaged);
        const std::u16string& message = job.report().message;
        EXPECT_TRUE(message.starts_with(u"保存日志已损坏")) << toUtf8(message);
        for (const auto& name : scratch) {
            EXPECT_NE(message.find(name), std::u16string::npos) << toUtf8(name);
        }
        EXPECT_EQ(card.fs.order(kRoot), rootBefore);
        EXPECT_EQ(card.fs.order(kTemporary + u"/"), waitingBefore);
        EXPECT_TRUE(hasUnfinishedSave(kRoot, card.fs));
    }

    RecoveryJob asked(card.fs);
    asked.setDeviceRoot(kRoot);
    // Gives up on names and order: the waiting files go to the root as they are called now, and no
    // journal has to be readable for that.
    asked.setKeepScratchNames(true);
    EXPECT_TRUE(asked.start()) << toUtf8(asked.report().message);
    EXPECT_EQ(asked.report().scratchNamesKept, static_cast<int>(scratch.size()));
    for (const auto& name : scratch) {
        EXPECT_TRUE(card.fs.exists(kRoot + name)) << toUtf8(name);
    }
    EXPECT_TRUE(card.fs.exists(kRoot + kJournalFileName));  // its text still shows the names
    EXPECT_FALSE(card.fs.exists(kTemporary));
    expectEveryTrackOnce(card, "after the scratch names came back");
}

TEST(Recovery, TracksTheJournalNamesButTheCardLacksAreNamed) {
    Card card;
    card.addTrack(u"a.wav");
    Journal journal;
    journal.tracks = {{1, 0, u"a.wav", u"1a.wav"}, {2, 1, u"gone.wav", u"2gone.wav"}};
    card.fs.addFolder(kTemporary);
    ASSERT_TRUE(writeJournal(card.fs, kTemporary, journal));
    const RecoveryReport report = recover(card, RecoveryMode::Finish);
    // A track found neither in the root nor waiting does not fail the recovery. The others are
    // placed as the journal says, and the missing one is named.
    EXPECT_TRUE(report.ok) << toUtf8(report.message);
    EXPECT_EQ(report.notFound, (Names{u"gone.wav"}));
    EXPECT_NE(report.message.find(u"gone.wav"), std::u16string::npos);
    EXPECT_EQ(card.rootTrackOrder(), (Names{u"1a.wav"}));
}

// Asked for, the waiting files come back under their scratch names; none is lost.
void expectScratchNamesComeBack(Card& card) {
    RecoveryJob asked(card.fs);
    asked.setDeviceRoot(kRoot);
    asked.setKeepScratchNames(true);
    EXPECT_TRUE(asked.start()) << toUtf8(asked.report().message);
    EXPECT_FALSE(card.fs.exists(kTemporary));
    expectEveryTrackOnce(card, "after the scratch names came back");
}

// Every track waits in the temporary folder: a save stopped between its two passes.
int stopAfterPassOne(Card& card) {
    return stopSaveWhere(card, fillCard, kListOrder, [](const Card& attempt) {
        // No track left in the root means pass 1 has ended and pass 2 has placed nothing yet. The
        // folder check rules out a stop at which nothing is waiting.
        return attempt.rootTrackOrder().empty() && attempt.fs.exists(kTemporary);
    });
}

TEST(Recovery, WaitingFilesTheJournalDoesNotAccountForChangeNothing) {
    struct Case {
        const char* what;
        std::function<void(Card&)> meddle;
        Names disagreeing;
    };
    // fillCard has four tracks, so the files that wait are CY000001.TRK to CY000004.TRK and
    // CY000009.TRK belongs to no entry. After the swap both names are still the expected ones, and
    // only the contents can show that the tracks changed places.
    const Case cases[] = {
        {"a scratch file beyond the journal's tracks",
         [](Card& card) { card.fs.addFile(kTemporary + u"/CY000009.TRK", "someone's file"); },
         {u"CY000009.TRK"}},
        {"two waiting tracks swapped",
         [](Card& card) {
             const std::u16string a = kTemporary + u"/CY000001.TRK";
             const std::u16string b = kTemporary + u"/CY000002.TRK";
             ASSERT_TRUE(card.fs.moveFile(a, kTemporary + u"/swap"));
             ASSERT_TRUE(card.fs.moveFile(b, a));
             ASSERT_TRUE(card.fs.moveFile(kTemporary + u"/swap", b));
         },
         {u"CY000001.TRK", u"CY000002.TRK"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Card card;
        ASSERT_GT(stopAfterPassOne(card), 0);
        c.meddle(card);
        const Names rootBefore = card.fs.order(kRoot);
        const Names waitingBefore = card.fs.order(kTemporary + u"/");

        RecoveryJob job(card.fs);
        job.setDeviceRoot(kRoot);
        // Sorted because the order in which disagreeing files are reported is no part of what is
        // tested.
        Names disagreeing = job.inspect().disagreeing;
        std::sort(disagreeing.begin(), disagreeing.end());
        EXPECT_EQ(disagreeing, c.disagreeing);
        EXPECT_FALSE(job.start());
        ASSERT_TRUE(job.report().refusal.has_value());
        // A refusal of its own, different from that for a damaged journal: this one reads whole,
        // but the files beside it do not match.
        EXPECT_EQ(job.report().refusal->kind, RefusalKind::JournalDisagrees);
        for (const auto& name : c.disagreeing) {
            EXPECT_NE(job.report().message.find(name), std::u16string::npos) << toUtf8(name);
        }
        EXPECT_EQ(card.fs.order(kRoot), rootBefore);
        EXPECT_EQ(card.fs.order(kTemporary + u"/"), waitingBefore);

        expectScratchNamesComeBack(card);
    }
}

TEST(Recovery, AFileLeftWaitingKeepsTheJournalAndIsNamed) {
    Card card;
    ASSERT_GT(stopAfterPassOne(card), 0);
    // A file of the temporary folder that cannot go back: the root has its name.
    card.fs.addFile(kTemporary + u"/left.wav", "left by another program");
    card.addOther(u"left.wav");
    const RecoveryReport report = recover(card, RecoveryMode::Finish);
    EXPECT_FALSE(report.ok);
    // The tracks may all have been placed, yet the journal stays as long as something waits, so a
    // later recovery can try again.
    EXPECT_TRUE(hasUnfinishedSave(kRoot, card.fs));
    // The message must not say that the save is now complete while a file is still waiting.
    EXPECT_EQ(report.message.find(u"已经完成"), std::u16string::npos) << toUtf8(report.message);
    EXPECT_NE(report.message.find(u"left.wav"), std::u16string::npos) << toUtf8(report.message);
    expectEveryTrackOnce(card, "after a recovery that could not place everything");
}

TEST(Recovery, WhatAFinishedSaveCouldNotDeleteIsClearedByTheNextJob) {
    for (const bool save : {true, false}) {
        SCOPED_TRACE(save ? "save" : "recovery");
        Card card;
        card.addTrack(u"b.wav");
        card.addTrack(u"a.wav");
        card.fs.addFolder(kTemporary);
        // The marker and a draft without a journal describe no save. They are only leftovers, to
        // be removed by whichever job runs next.
        card.fs.addFile(kTemporary + u"/" + kNewNamesMarkerName, "");
        card.fs.addFile(kTemporary + u"/" + kJournalDraftName, "half a journal");
        if (save) {
            SaveJob job(card.fs);
            job.setDeviceRoot(kRoot);
            job.setRows(card.rows({1, 0}));
            EXPECT_TRUE(job.start()) << toUtf8(job.report().message);
            EXPECT_EQ(card.rootTrackOrder(), (Names{u"1a.wav", u"2b.wav"}));
        } else {
            EXPECT_TRUE(recover(card, RecoveryMode::Finish).ok);
        }
        EXPECT_FALSE(card.fs.exists(kTemporary));
    }
}

TEST(Recovery, AJournalInAFoldersPlaceIsDamagedAndGoesWhenAskedFor) {
    Card card;
    ASSERT_GT(stopAfterPassOne(card), 0);
    for (const std::u16string name : {kJournalFileName, kJournalCopyName}) {
        ASSERT_TRUE(card.fs.deleteFile(kTemporary + u"/" + name));
        // The name exists but cannot be read as a file. That has to count as a damaged journal and
        // not as none, or the waiting tracks would be taken for strays.
        card.fs.addFolder(kTemporary + u"/" + name);
    }
    EXPECT_TRUE(hasUnfinishedSave(kRoot, card.fs));
    RecoveryReport report = recover(card, RecoveryMode::Finish);
    ASSERT_TRUE(report.refusal.has_value()) << toUtf8(report.message);
    EXPECT_EQ(report.refusal->kind, RefusalKind::JournalDamaged);

    // This also checks that the temporary folder is gone, so the two folders standing under the
    // journal's names must have left it as well.
    expectScratchNamesComeBack(card);
}

TEST(Recovery, NothingIsReadOrChangedThroughATemporaryFolderThatLeadsOffTheCard) {
    TempDir card;
    TempDir outside;
    std::error_code error;
    // The overload with an error code does not throw, so a system without folder links skips the
    // test instead of failing it.
    std::filesystem::create_directory_symlink(outside.path(), card.path() / "cytempfile", error);
    if (error) {
        GTEST_SKIP() << "this system makes no folder links (Wine): " << error.message();
    }
    // One file a recovery would take for a stray and move to the card, and others under names the
    // jobs use themselves. A recovery that followed the link would have something to move or
    // delete.
    for (const char* name : {"user.mp3", "CYLOCK.TXT", "CYNEWNAM.TXT", "CYJOURNL.TMP"}) {
        std::ofstream(outside.path() / name) << name;
    }
    const auto before = [&] {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(outside.path())) {
            names.push_back(entry.path().filename().string());
        }
        // A directory iterator gives entries in no fixed order, so the names are sorted before two
        // listings are compared.
        std::sort(names.begin(), names.end());
        return names;
    };
    const auto outsideBefore = before();
    for (const RecoveryMode mode : {RecoveryMode::Finish, RecoveryMode::Undo}) {
        RecoveryJob job(nativeFileSystem());
        job.setDeviceRoot(card.root());
        job.setMode(mode);
        EXPECT_TRUE(job.inspect().temporaryNotAFolder);
        EXPECT_FALSE(job.start());
        ASSERT_TRUE(job.report().refusal.has_value());
        // Something that is not a real folder stands under the temporary folder's name, and that
        // is refused in both modes before any entry behind it is touched.
        EXPECT_EQ(job.report().refusal->kind, RefusalKind::TemporaryNameTaken);
    }
    EXPECT_EQ(before(), outsideBefore);
    EXPECT_FALSE(std::filesystem::exists(card.path() / "user.mp3"));
    // The files behind the link do not count as a save of this card, even though some carry the
    // jobs' own names.
    EXPECT_FALSE(hasUnfinishedSave(card.root(), nativeFileSystem()));
}

#ifndef _WIN32  // pipes in folders are POSIX's
TEST(Recovery, AJournalThatIsAPipeIsDamagedAndNeverWaitedFor) {
    TempDir card;
    std::filesystem::create_directory(card.path() / "cytempfile");
    { std::ofstream(card.path() / "cytempfile" / "CY000001.TRK") << "track"; }
    // An open of a pipe for reading waits for a writer: a recovery that opened it would hang
    // here until the test's time ran out.
    if (::mkfifo((card.path() / "cytempfile" / "CYJOURNL.TXT").c_str(), 0600) != 0) {
        // The temporary directory may lie on a file system that has no pipes; then there is
        // nothing to test here.
        GTEST_SKIP() << "this system makes no pipes in folders";
    }
    RecoveryJob job(nativeFileSystem());
    job.setDeviceRoot(card.root());
    // Reaching this line at all shows that the look did not open the pipe. What is no ordinary
    // file under the journal's name is reported as a damaged journal.
    EXPECT_TRUE(job.inspect().journalDamaged);
    EXPECT_FALSE(job.start());
    ASSERT_TRUE(job.report().refusal.has_value());
    EXPECT_EQ(job.report().refusal->kind, RefusalKind::JournalDamaged);
    // The waiting track stays where it is, as it does with any damaged journal until scratch names
    // are asked for.
    EXPECT_TRUE(std::filesystem::exists(card.path() / "cytempfile" / "CY000001.TRK"));
}
#endif

}  // namespace
}  // namespace cuiyu::test
