#include "orderwriter/SaveJob.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <iostream>

#include "orderwriter/Recovery.h"
#include "tests/orderwriter/CardFixture.h"
#include "tests/support/FaultPlanFileSystem.h"

namespace cuiyu::test {
namespace {

using Names = std::vector<std::u16string>;

std::string describe(Placement rule) {
    switch (rule) {
        case Placement::FirstFit:
            return "first fit";
        case Placement::AppendThenReuse:
            return "append, then reuse";
        case Placement::NewestFirst:
            return "newest first";
    }
    return "?";
}

// A card as users bring it: tracks in a scrambled order with other entries between them, long
// Chinese names of different slot counts, deleted files' gaps.
void fillScrambledCard(Card& card) {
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
    card.fs.deleteFile(kRoot + u"gap1.txt");
    card.fs.deleteFile(kRoot + u"gap-with-a-long-name-to-free-many-slots.txt");
}

SaveJob saveJob(FileSystem& fs, const std::vector<TrackRow>& rows, bool clearTags = false) {
    SaveJob job(fs);
    job.setDeviceRoot(kRoot);
    job.setRows(rows);
    job.setClearTags(clearTags);
    job.setYear(u"2026");
    return job;
}

class SaveOnEveryRule : public ::testing::TestWithParam<Placement> {};

TEST_P(SaveOnEveryRule, EndsInListOrderAgainAndAgain) {
    Card card(GetParam());
    if (GetParam() == Placement::AppendThenReuse) {
        card.fs.setSlotsPerCluster(16);
    }
    fillScrambledCard(card);
    const std::vector<std::vector<std::size_t>> orders = {
        {6, 0, 5, 1, 3, 2, 4}, {0, 1, 2, 3, 4, 5, 6}, {4, 6, 2, 0, 5, 3, 1}};
    std::vector<TrackRow> rows = card.rows(orders[0]);
    for (std::size_t round = 0; round < orders.size(); ++round) {
        if (round > 0) {
            // The next save starts from the card as it now is, rows in a new order.
            const Names now = card.rootTrackOrder();
            std::vector<TrackRow> listed;
            for (const auto& name : now) {
                listed.push_back({name, u"", u""});
            }
            rows.clear();
            for (const std::size_t i : orders[round]) {
                rows.push_back(listed[i]);
            }
        }
        SaveJob job = saveJob(card.fs, rows);
        const bool verified = job.start();
        const SaveReport& report = job.report();
        std::cout << describe(GetParam()) << ", save " << round + 1 << ": " << card.fs.calls().moves
                  << " moves so far, repair moves " << report.repairMoves << ", placeholders "
                  << report.placeholders << "\n  " << card.fs.slotMap(kRoot) << "\n";
        expectEveryTrackOnce(card, "after the save");
        EXPECT_FALSE(card.fs.exists(kTemporary));
        for (const auto& name : card.fs.order(kRoot)) {
            EXPECT_FALSE(name.starts_with(u"CYPH")) << "placeholder left: " << toUtf8(name);
        }
        if (GetParam() == Placement::NewestFirst) {
            EXPECT_FALSE(verified);
            EXPECT_EQ(report.outcome, SaveOutcome::OrderNotKept);
            EXPECT_FALSE(report.outOfPlace.empty());
            Names present = card.rootTrackOrder();
            Names wanted = newNames(rows);
            std::sort(present.begin(), present.end());
            std::sort(wanted.begin(), wanted.end());
            EXPECT_EQ(present, wanted);  // every file under its new name all the same
        } else {
            EXPECT_TRUE(verified) << toUtf8(report.message);
            EXPECT_EQ(report.outcome, SaveOutcome::Verified);
            EXPECT_EQ(card.rootTrackOrder(), newNames(rows));
            EXPECT_EQ(report.message, kSaveDoneText);
        }
        // What stays in the root stays: the folder, the readme, the hidden file.
        EXPECT_TRUE(card.fs.exists(kRoot + u"readme.txt"));
        EXPECT_TRUE(card.fs.exists(kRoot + u"备份"));
        EXPECT_TRUE(card.fs.exists(kRoot + u".hidden-settings"));
    }
}

INSTANTIATE_TEST_SUITE_P(Rules, SaveOnEveryRule,
                         ::testing::Values(Placement::FirstFit, Placement::AppendThenReuse,
                                           Placement::NewestFirst),
                         [](const auto& info) {
                             switch (info.param) {
                                 case Placement::FirstFit:
                                     return std::string("FirstFit");
                                 case Placement::AppendThenReuse:
                                     return std::string("AppendThenReuse");
                                 case Placement::NewestFirst:
                                     return std::string("NewestFirst");
                             }
                             return std::string("Unknown");
                         });

TEST(SaveJob, GapsThatFitOnlyShortNamesAreRepaired) {
    // First fit puts a short name into a small gap ahead of a long name placed before it. The
    // first gap goes to the temporary folder; the second is the trap.
    Card card(Placement::FirstFit);
    card.addOther(u"x.txt");  // two slots
    card.addOther(u"KEEP1.TXT");
    card.addOther(u"y.txt");
    card.addOther(u"KEEP2.TXT");
    card.addTrack(u"很长很长很长很长很长很长很长很长的名字.mp3");
    card.addTrack(u"b.mp3");
    card.fs.deleteFile(kRoot + u"x.txt");
    card.fs.deleteFile(kRoot + u"y.txt");
    SaveJob job = saveJob(card.fs, card.rows({0, 1}));
    EXPECT_TRUE(job.start()) << toUtf8(job.report().message);
    EXPECT_EQ(card.rootTrackOrder(), newNames(card.rows({0, 1})));
    EXPECT_GT(job.report().placeholders, 0);
}

TEST(SaveJob, NamesMeetingInTheTemporaryFolderTakeNoOtherTrack) {
    // 2竹鸡 listed before 1竹鸡: each new name is the other's old name.
    Card card;
    card.addTrack(u"1竹鸡.mp3");
    card.addTrack(u"2竹鸡.mp3");
    const auto rows = card.rows({1, 0});
    SaveJob job = saveJob(card.fs, rows);
    ASSERT_TRUE(job.start()) << toUtf8(job.report().message);
    EXPECT_EQ(card.rootTrackOrder(), (Names{u"1竹鸡.mp3", u"2竹鸡.mp3"}));
    const auto where = card.whereabouts();
    EXPECT_EQ(where[1], kRoot + u"1竹鸡.mp3");  // the track listed first
    EXPECT_EQ(where[0], kRoot + u"2竹鸡.mp3");
}

TEST(SaveJob, RefusesBeforeTouchingAnything) {
    struct Case {
        const char* what;
        std::function<void(Card&)> prepare;
        std::vector<TrackRow> rows;  // empty: the card's tracks in order
        std::u16string messagePart;
    };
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
             journal.tracks = {{1, 0, u"a.mp3", u"1a.mp3"}};
             card.fs.addFolder(kTemporary);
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
        if (rows.size() == 1 && rows[0].caption.empty()) {
            rows.clear();
        } else if (rows.empty()) {
            for (const auto& name : card.fs.order(kRoot)) {
                if (name.ends_with(u".mp3") && !name.starts_with(u"2b") &&
                    !name.starts_with(u"1A")) {
                    rows.push_back({name, u"", u""});
                }
            }
        }
        const Names before = card.fs.order(kRoot);
        const bool temporaryBefore = card.fs.exists(kTemporary);
        card.fs.resetCalls();
        SaveJob job = saveJob(card.fs, rows);
        EXPECT_FALSE(job.start());
        EXPECT_EQ(job.report().outcome, SaveOutcome::Refused);
        EXPECT_NE(asciiLower(job.report().message).find(asciiLower(c.messagePart)),
                  std::u16string::npos)
            << toUtf8(job.report().message);
        EXPECT_EQ(card.fs.order(kRoot), before);
        EXPECT_EQ(card.fs.exists(kTemporary), temporaryBefore);
        EXPECT_EQ(card.fs.calls().moves, 0);
    }
}

TEST(SaveJob, AReadOnlyCardIsRefusedWithTheFolderText) {
    Card card;
    card.addTrack(u"a.mp3");
    FaultPlanFileSystem readOnly(card.fs);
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

TEST(SaveJob, ReportsProgressForBothPasses) {
    Card card;
    for (const char16_t* name : {u"a.mp3", u"b.mp3", u"c.mp3"}) {
        card.addTrack(name);
    }
    SaveJob job = saveJob(card.fs, card.rows({2, 1, 0}));
    std::vector<std::pair<int, int>> steps;
    job.setProgressCallback([&](int done, int total) { steps.emplace_back(done, total); });
    ASSERT_TRUE(job.start());
    ASSERT_EQ(steps.size(), 6u);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(steps[static_cast<std::size_t>(i)], std::make_pair(i + 1, 6));
    }
}

TEST(SaveJob, WithoutTheTagOptionNoContentChanges) {
    Card card;
    fillScrambledCard(card);
    std::map<std::string, std::string> before;
    for (const auto& track : card.tracks) {
        before[track.marker] = card.fs.bytes(kRoot + track.name);
    }
    SaveJob job = saveJob(card.fs, card.rows({3, 2, 1, 0, 4, 5, 6}));
    ASSERT_TRUE(job.start());
    const auto where = card.whereabouts();
    for (std::size_t i = 0; i < card.tracks.size(); ++i) {
        ASSERT_TRUE(where[i].has_value());
        EXPECT_EQ(card.fs.bytes(*where[i]), before[card.tracks[i].marker]);
    }
}

}  // namespace
}  // namespace cuiyu::test
