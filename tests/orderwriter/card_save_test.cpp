#include "orderwriter/CardSave.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "orderwriter/CardLayout.h"
#include "orderwriter/CardLock.h"
#include "orderwriter/CardPaths.h"
#include "orderwriter/Journal.h"
#include "platform/Text.h"
#include "tests/support/FaultPlanFileSystem.h"
#include "tests/support/MemoryFileSystem.h"

namespace cuiyu::test {
namespace {

using Names = std::vector<std::u16string>;

const std::u16string kCard = u"/card/";

// A folder under the card as the walk spells it: the system's separator after each name.
std::u16string folderPath(std::initializer_list<std::u16string> names) {
    std::u16string path = kCard;
    for (const auto& name : names) {
        path = inFolder(inFolder(path, name), u"");
    }
    return path;
}

std::string trackBytes(const std::u16string& path) {
    return "RIFF<audio " + toUtf8(path) + ">";
}

void addTrack(MemoryFileSystem& fs, const std::u16string& path) {
    fs.addFile(path, trackBytes(path));
}

// Every entry under `folder`, depth first, each folder's entries in directory order, with a
// file's bytes: what a card holds, order and all.
std::vector<std::string> snapshot(const MemoryFileSystem& fs, const std::u16string& folder) {
    std::vector<std::string> lines;
    for (const EntryState& entry : fs.entries(folder)) {
        const std::u16string path = folder + entry.name;
        if (entry.folder) {
            lines.push_back(toUtf8(path) + "/");
            for (auto& line : snapshot(fs, path + u"/")) {
                lines.push_back(std::move(line));
            }
        } else {
            lines.push_back(toUtf8(path) + " = " + entry.bytes);
        }
    }
    return lines;
}

// Where each track is now, by its marker (the path it was made under, which a stamping leaves in
// place): every file under the card, temporary folders included, that holds a track's marker.
// A tag rewrite's leftover beside a waiting track is no copy of it.
std::map<std::string, std::vector<std::u16string>> whereabouts(const MemoryFileSystem& fs,
                                                               const std::u16string& folder) {
    std::map<std::string, std::vector<std::u16string>> found;
    for (const EntryState& entry : fs.entries(folder)) {
        const std::u16string path = folder + entry.name;
        if (entry.folder) {
            for (auto& [bytes, paths] : whereabouts(fs, path + u"/")) {
                found[bytes].insert(found[bytes].end(), paths.begin(), paths.end());
            }
        } else if (entry.bytes.starts_with("RIFF<audio ") && !isScratchLeftover(entry.name)) {
            found[entry.bytes.substr(0, entry.bytes.find('>') + 1)].push_back(path);
        }
    }
    return found;
}

std::vector<TrackRow> rowsOf(const Names& names) {
    std::vector<TrackRow> rows;
    for (const auto& name : names) {
        rows.push_back({name, u"", u""});
    }
    return rows;
}

// A card of two levels: tracks and folders in the root, tracks and a folder in one of them.
//   /card/: b.wav, 10鸟/, notes.txt, a.wav, 2鸟/, .hidden/
//   /card/10鸟/: d.wav, c.wav
//   /card/2鸟/: f.wav, 深/, e.wav ; /card/2鸟/深/: g.wav
void fillCard(MemoryFileSystem& fs) {
    fs.addFolder(kCard);
    addTrack(fs, kCard + u"b.wav");
    fs.addFolder(kCard + u"10鸟");
    fs.addFile(kCard + u"notes.txt", "notes");
    addTrack(fs, kCard + u"a.wav");
    fs.addFolder(kCard + u"2鸟");
    fs.addFolder(kCard + u".hidden", EntryOptions{true, false});
    addTrack(fs, kCard + u"10鸟/d.wav");
    addTrack(fs, kCard + u"10鸟/c.wav");
    addTrack(fs, kCard + u"2鸟/f.wav");
    fs.addFolder(kCard + u"2鸟/深");
    addTrack(fs, kCard + u"2鸟/e.wav");
    addTrack(fs, kCard + u"2鸟/深/g.wav");
}

// The save of every folder: tracks by name, sub-folders by name in natural order.
std::vector<FolderToSave> byName(FileSystem& fs) {
    std::vector<FolderToSave> folders;
    for (const CardFolder& folder : cardFolders(fs, kCard).folders) {
        Names tracks;
        if (const auto entries = fs.listFolder(folder.path)) {
            for (const auto& entry : *entries) {
                if (entry.kind == EntryKind::File && entry.name.ends_with(u".wav")) {
                    tracks.push_back(entry.name);
                }
            }
        }
        std::sort(tracks.begin(), tracks.end());
        Names subFolders = folder.subFolders;
        std::sort(subFolders.begin(), subFolders.end(), [](const auto& a, const auto& b) {
            return a.size() != b.size() ? a.size() < b.size() : a < b;  // 2鸟 before 10鸟
        });
        folders.push_back({folder.path, rowsOf(tracks), subFolders});
    }
    return folders;
}

CardSave cardSave(FileSystem& fs, bool keepNames, FolderPlacement placement) {
    CardSave save(fs);
    save.setFolders(byName(fs));
    save.setKeepNames(keepNames);
    save.setFolderPlacement(placement);
    return save;
}

TEST(CardFolders, WalksEachFolderBeforeItsSubFoldersAndNeverIntoTheTemporaryOrAHiddenOne) {
    MemoryFileSystem fs;
    fillCard(fs);
    fs.addFolder(kCard + u"10鸟/cytempfile");
    addTrack(fs, kCard + u"10鸟/cytempfile/CY000001.TRK");
    const CardFolders found = cardFolders(fs, kCard);
    ASSERT_FALSE(found.unreadable.has_value());
    std::vector<std::u16string> paths;
    for (const auto& folder : found.folders) {
        paths.push_back(folder.path);
    }
    EXPECT_EQ(paths, (Names{kCard, folderPath({u"10鸟"}), folderPath({u"2鸟"}),
                            folderPath({u"2鸟", u"深"})}));
    EXPECT_EQ(found.folders[0].subFolders, (Names{u"10鸟", u"2鸟"}));
    EXPECT_EQ(found.folders[1].subFolders, Names{});
    EXPECT_EQ(found.folders[2].subFolders, Names{u"深"});

    const CardFolders missing = cardFolders(fs, u"/card/nowhere/");
    EXPECT_EQ(missing.unreadable, u"/card/nowhere/");
    EXPECT_TRUE(missing.folders.empty());
}

// Every folder ordered by the same rule, sub-folders before or after the tracks, numbered or
// under their own names; what a folder holds is only moved by its own save.
TEST(CardSave, OrdersEveryFolderWithItsSubFoldersAsEntries) {
    struct Case {
        bool keepNames;
        FolderPlacement placement;
        Names root, birds10, birds2;
    };
    const Case cases[] = {
        {false,
         FolderPlacement::First,
         {u"2鸟", u"10鸟", u"1a.wav", u"2b.wav"},
         {u"1c.wav", u"2d.wav"},
         {u"深", u"1e.wav", u"2f.wav"}},
        {true,
         FolderPlacement::Last,
         {u"a.wav", u"b.wav", u"2鸟", u"10鸟"},
         {u"c.wav", u"d.wav"},
         {u"e.wav", u"f.wav", u"深"}},
    };
    // Every driver's placement: where one puts an entry too early, the repair moves folder
    // entries as it moves tracks.
    int repairs = 0;
    for (const Placement placement :
         {Placement::FirstFit, Placement::AppendThenReuse, Placement::RenameInPlace}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.keepNames ? "names kept, folders last" : "numbered, folders first");
            SCOPED_TRACE("placement " + std::to_string(static_cast<int>(placement)));
            MemoryFileSystem fs(placement);
            fs.setSlotsPerCluster(4);
            fillCard(fs);
            CardSave save = cardSave(fs, c.keepNames, c.placement);
            ASSERT_TRUE(save.start());
            const CardSaveReport& report = save.report();
            ASSERT_EQ(report.folders.size(), 4u);
            for (const auto& folder : report.folders) {
                EXPECT_EQ(folder.report.outcome, SaveOutcome::Verified) << toUtf8(folder.path);
                EXPECT_FALSE(folder.skipped);
                repairs += folder.report.repairMoves;
            }
            Names root;
            for (const auto& name : fs.order(kCard)) {
                if (name != u"notes.txt" && name != u".hidden") {
                    root.push_back(name);
                }
            }
            EXPECT_EQ(root, c.root);
            EXPECT_EQ(fs.order(kCard + u"10鸟/"), c.birds10);
            EXPECT_EQ(fs.order(kCard + u"2鸟/"), c.birds2);
            EXPECT_EQ(fs.order(kCard + u"2鸟/深/"), Names{c.keepNames ? u"g.wav" : u"1g.wav"});
            // Each track's bytes once, in its own folder.
            for (const auto& [bytes, paths] : whereabouts(fs, kCard)) {
                ASSERT_EQ(paths.size(), 1u) << bytes;
                const std::u16string made = fromUtf8(bytes.substr(11, bytes.size() - 12));
                EXPECT_EQ(paths[0].substr(0, paths[0].rfind(u'/')),
                          made.substr(0, made.rfind(u'/')));
            }
            EXPECT_EQ(fs.bytes(kCard + u"notes.txt"), "notes");
            for (const auto& folder : cardFolders(fs, kCard).folders) {
                EXPECT_FALSE(fs.exists(folder.path + kTemporaryFolderName)) << toUtf8(folder.path);
            }
        }
    }
    EXPECT_GT(repairs, 0);  // some driver put an entry too early, and it was mended
}

// A driver that lists from its memory, newest first: each folder's save asks it with a probe
// of its own before its journal, whose ranks line says so, and ends placed in order but not read
// back (but for one of a single entry); each folder holds its order on the disk all the same.
TEST(CardSave, EachFolderProbesTheListingBeforeItsJournal) {
    MemoryFileSystem fs(Placement::FirstFitListedNewestFirst);
    fillCard(fs);
    fs.remount();
    const Names folders = {folderPath({}), folderPath({u"10鸟"}), folderPath({u"2鸟"}),
                           folderPath({u"2鸟", u"深"})};
    std::map<std::u16string, bool> ranked;  // each folder's journal, once seen: ranks flagged
    FaultPlanFileSystem watched(fs);
    watched.afterChange = [&] {
        for (const auto& folder : folders) {
            const std::u16string journal =
                inFolder(inFolder(folder, kTemporaryFolderName), kJournalFileName);
            if (ranked.count(folder) == 0 && fs.exists(journal)) {
                ranked[folder] =
                    fs.bytes(journal).find("\nranks listed newest-first\n") != std::string::npos;
            }
        }
    };
    CardSave save = cardSave(watched, false, FolderPlacement::First);
    EXPECT_FALSE(save.start());
    ASSERT_EQ(save.report().folders.size(), folders.size());
    for (const auto& folder : save.report().folders) {
        // A folder of one entry reads back in order however it is listed.
        const bool single = folder.path == folderPath({u"2鸟", u"深"});
        EXPECT_EQ(folder.report.outcome,
                  single ? SaveOutcome::Verified : SaveOutcome::ListingDistrusted)
            << toUtf8(folder.path);
        EXPECT_TRUE(ranked[folder.path]) << toUtf8(folder.path);
    }
    EXPECT_EQ(ranked.size(), folders.size());
    Names root;
    for (const auto& name : fs.order(kCard)) {
        if (name != u"notes.txt" && name != u".hidden") {
            root.push_back(name);
        }
    }
    EXPECT_EQ(root, (Names{u"2鸟", u"10鸟", u"1a.wav", u"2b.wav"}));
    EXPECT_EQ(fs.order(kCard + u"10鸟/"), (Names{u"1c.wav", u"2d.wav"}));
    EXPECT_EQ(fs.order(kCard + u"2鸟/"), (Names{u"深", u"1e.wav", u"2f.wav"}));
    EXPECT_EQ(fs.order(kCard + u"2鸟/深/"), Names{u"1g.wav"});
}

// A folder's sub-folder moves as one entry: a rename out and back, nothing inside it copied.
TEST(CardSave, AFolderMovesByTwoRenamesOfItsOwnEntry) {
    MemoryFileSystem fs;
    fs.addFolder(kCard);
    addTrack(fs, kCard + u"a.wav");
    fs.addFolder(kCard + u"sub");
    for (int i = 0; i < 5; ++i) {
        addTrack(fs, kCard + u"sub/t" + toText(i) + u".wav");
    }
    CardSave save(fs);
    save.setFolders({{kCard, rowsOf({u"a.wav"}), {u"sub"}}});
    save.setKeepNames(true);
    fs.resetCalls();
    ASSERT_TRUE(save.start());
    // Two entries out and back: four moves, no file made but the save's own bookkeeping.
    EXPECT_EQ(fs.calls().moves, 4 + 2);  // and the journal's two drafts renamed
    EXPECT_EQ(fs.order(kCard), (Names{u"sub", u"a.wav"}));
    EXPECT_EQ(fs.order(kCard + u"sub/").size(), 5u);
}

// Refuse before touching, for the whole card: one folder's refusal leaves every folder as it
// was, and says which folder it was.
TEST(CardSave, ARefusalInAnyFolderChangesNothingAnywhere) {
    const std::function<void(MemoryFileSystem&)> refusals[] = {
        // A file that stays under a new name, as the card compares names: 1c.wav is c.wav's.
        [](MemoryFileSystem& fs) { fs.addFile(kCard + u"10鸟/1C.WAV", "x"); },
        // A file under the temporary folder's name.
        [](MemoryFileSystem& fs) { fs.addFile(kCard + u"10鸟/cytempfile", "x"); },
        // An unfinished save's journal in the deepest folder.
        [](MemoryFileSystem& fs) {
            fs.addFolder(kCard + u"2鸟/深/cytempfile");
            Journal journal;
            journal.tracks = {{1, 0, u"g.wav", u"1g.wav"}};
            ASSERT_TRUE(writeJournal(fs, kCard + u"2鸟/深/cytempfile", journal));
        },
    };
    int refused = 0;
    for (const auto& spoil : refusals) {
        MemoryFileSystem fs;
        fillCard(fs);
        spoil(fs);
        const auto before = snapshot(fs, kCard);
        CardSave save = cardSave(fs, false, FolderPlacement::First);
        EXPECT_FALSE(save.start());
        const CardSaveReport& report = save.report();
        ASSERT_TRUE(report.refused.has_value());
        ++refused;
        EXPECT_EQ(snapshot(fs, kCard), before);
        const FolderSaveReport& folder = report.folders[*report.refused];
        EXPECT_EQ(folder.report.outcome, SaveOutcome::Refused);
        EXPECT_FALSE(folder.skipped);
        EXPECT_FALSE(folder.report.message.empty());
        EXPECT_NE(folder.path, kCard);
        for (std::size_t i = 0; i < report.folders.size(); ++i) {
            if (i != *report.refused) {
                EXPECT_TRUE(report.folders[i].skipped) << toUtf8(report.folders[i].path);
            }
        }
    }
    EXPECT_EQ(refused, 3);  // every case was one
}

TEST(CardSave, AFolderAnotherJobHoldsRefusesTheWholeCard) {
    MemoryFileSystem fs;
    fillCard(fs);
    const auto before = snapshot(fs, kCard);
    // Held under the spelling the walk gives (the model's locks go by path).
    CardLock other(fs, folderPath({u"2鸟", u"深"}));
    ASSERT_EQ(other.take(), CardLock::Outcome::Held);
    CardSave save = cardSave(fs, true, FolderPlacement::First);
    EXPECT_FALSE(save.start());
    ASSERT_TRUE(save.report().refused.has_value());
    const FolderSaveReport& refused = save.report().folders[*save.report().refused];
    EXPECT_EQ(refused.path, folderPath({u"2鸟", u"深"}));
    EXPECT_EQ(refused.report.refusal->kind, RefusalKind::AnotherJobRunning);
    EXPECT_EQ(snapshot(fs, kCard), before);
}

// While the card's save runs, each of its folders is held: a save of one of them is refused.
TEST(CardSave, HoldsEveryFolderUntilItsEnd) {
    MemoryFileSystem fs;
    fillCard(fs);
    CardSave save = cardSave(fs, false, FolderPlacement::First);
    std::vector<bool> busy;
    save.setProgressCallback([&](int done, int total) {
        // At the last step every folder is back under its name, and still held.
        if (done == total) {
            for (const auto& folder : cardFolders(fs, kCard).folders) {
                busy.push_back(cardInUse(fs, folder.path));
            }
        }
    });
    ASSERT_TRUE(save.start());
    EXPECT_EQ(busy, std::vector<bool>(4, true));
    EXPECT_FALSE(cardInUse(fs, kCard + u"10鸟/"));
}

// The folders' saves in order, for a card of two folders (the root and one sub-folder, each
// with tracks): the new entry order of each.
struct TwoFolders {
    static void fill(MemoryFileSystem& fs) {
        fs.addFolder(kCard);
        addTrack(fs, kCard + u"b.wav");
        fs.addFolder(kCard + u"sub");
        addTrack(fs, kCard + u"a.wav");
        fs.addFile(kCard + u"keep.txt", "keep");
        addTrack(fs, kCard + u"sub/d.mp3");
        addTrack(fs, kCard + u"sub/c.wav");
    }
    static std::vector<FolderToSave> folders() {
        return {{kCard, rowsOf({u"a.wav", u"b.wav"}), {u"sub"}},
                {kCard + u"sub/", rowsOf({u"c.wav", u"d.mp3"}), {}}};
    }
    static Names oldOrder(const std::u16string& folder) {
        return folder == kCard ? Names{u"b.wav", u"sub", u"a.wav", u"keep.txt"}
                               : Names{u"d.mp3", u"c.wav"};
    }
    static Names newOrder(const std::u16string& folder, bool keepNames) {
        if (folder == kCard) {
            return keepNames ? Names{u"sub", u"a.wav", u"b.wav", u"keep.txt"}
                             : Names{u"sub", u"1a.wav", u"2b.wav", u"keep.txt"};
        }
        return keepNames ? Names{u"c.wav", u"d.mp3"} : Names{u"1c.wav", u"2d.mp3"};
    }
};

// Every order of a folder but the placeholders and the temporary folder, with keep.txt moved
// to the end (it stays where it stood, which a save may leave before or after the tracks).
Names entriesOf(const MemoryFileSystem& fs, const std::u16string& folder) {
    Names names;
    bool keep = false;
    for (const auto& name : fs.order(folder)) {
        if (name == u"keep.txt") {
            keep = true;
        } else if (name != kTemporaryFolderName) {
            names.push_back(name);
        }
    }
    if (keep) {
        names.push_back(u"keep.txt");
    }
    return names;
}

bool save(FileSystem& fs, bool keepNames, bool clearTags) {
    CardSave save(fs);
    save.setFolders(TwoFolders::folders());
    save.setKeepNames(keepNames);
    save.setClearTags(clearTags);
    save.setYear(u"2026");
    return save.start();
}

// For every point where a save of two folders can be stopped (a call that fails, or the
// program killed after a call), every track is on the card once and in its own folder, and the
// card's recovery finishes or undoes every folder that was interrupted; a folder whose save
// had ended or not begun stays in its new or old order.
class EveryCardStop : public ::testing::TestWithParam<bool> {};

TEST_P(EveryCardStop, IsFinishedOrUndoneFolderByFolder) {
    const bool keepNames = GetParam();
    int cases = 0;
    int journaledSubFolders = 0;
    for (const bool clearTags : {false, true}) {
        MemoryFileSystem probe;
        TwoFolders::fill(probe);
        FaultPlanFileSystem counting(probe);
        ASSERT_TRUE(save(counting, keepNames, clearTags));
        const int calls = counting.changes();
        for (int k = 1; k <= calls; ++k) {
            for (const bool killed : {false, true}) {
                for (const RecoveryMode mode : {RecoveryMode::Finish, RecoveryMode::Undo}) {
                    SCOPED_TRACE(std::string(clearTags ? "tags, " : "") +
                                 (killed ? "killed after call " : "call fails: ") +
                                 std::to_string(k) +
                                 (mode == RecoveryMode::Finish ? ", finish" : ", undo"));
                    MemoryFileSystem card;
                    TwoFolders::fill(card);
                    FaultPlanFileSystem faulty(card);
                    (killed ? faulty.plan.crashAfter : faulty.plan.failAt) = k;
                    // At every call, in both folders: each track in one place only.
                    faulty.afterChange = [&] {
                        const auto now = whereabouts(card, kCard);
                        EXPECT_EQ(now.size(), 4u) << "after call " << faulty.changes();
                        for (const auto& [marker, paths] : now) {
                            EXPECT_EQ(paths.size(), 1u)
                                << marker << " after call " << faulty.changes();
                        }
                    };
                    const bool verified = save(faulty, keepNames, clearTags);

                    // Which folders hold a journal now (the sub-folder may be parked in the
                    // root's temporary folder, its journal with it).
                    const bool rootJournaled = hasUnfinishedSave(kCard, card);
                    std::u16string subNow = kCard + u"sub/";
                    bool subJournaled = hasUnfinishedSave(subNow, card);
                    if (const auto journal = rootJournaled
                                                 ? readJournal(card, temporaryFolder(kCard))
                                                 : std::nullopt) {
                        for (std::size_t i = 0; i < journal->tracks.size(); ++i) {
                            const std::u16string parked =
                                temporaryFolder(kCard) + u"/" + scratchName(i) + u"/";
                            if (journal->tracks[i].folder && card.exists(parked)) {
                                subNow = parked;
                                subJournaled = hasUnfinishedSave(parked, card);
                            }
                        }
                    }
                    journaledSubFolders += subJournaled ? 1 : 0;
                    const Names subBefore = entriesOf(card, subNow);

                    CardRecovery recovery(card);
                    recovery.setDeviceRoot(kCard);
                    recovery.setModeChooser([&](const std::u16string&, const RecoveryFinding&) {
                        return std::optional<RecoveryMode>(mode);
                    });
                    EXPECT_TRUE(recovery.start());
                    ++cases;
                    for (const auto& folder : recovery.report().folders) {
                        EXPECT_TRUE(folder.report.ok)
                            << toUtf8(folder.path) << ": " << toUtf8(folder.report.message);
                    }
                    const auto found = whereabouts(card, kCard);
                    EXPECT_EQ(found.size(), 4u);
                    for (const auto& [bytes, paths] : found) {
                        EXPECT_EQ(paths.size(), 1u) << bytes;
                    }
                    for (const std::u16string& folder : {kCard, kCard + u"sub/"}) {
                        SCOPED_TRACE(toUtf8(folder));
                        EXPECT_FALSE(card.exists(folder + kTemporaryFolderName));
                        for (const auto& name : card.order(folder)) {
                            EXPECT_FALSE(name.starts_with(u"CYPH")) << toUtf8(name);
                        }
                        const Names now = entriesOf(card, folder);
                        const Names before = TwoFolders::oldOrder(folder);
                        const Names after = TwoFolders::newOrder(folder, keepNames);
                        const bool journaled = folder == kCard ? rootJournaled : subJournaled;
                        if (journaled) {
                            EXPECT_EQ(now, mode == RecoveryMode::Finish ? after : before);
                        } else if (verified) {
                            EXPECT_EQ(now, after);
                        } else if (folder == kCard) {
                            EXPECT_TRUE(now == after || now == before);
                        } else {
                            EXPECT_EQ(now, subBefore);  // untouched by the recovery
                            EXPECT_TRUE(now == after || now == before);
                        }
                    }
                    if (::testing::Test::HasFailure()) {
                        for (const auto& line : faulty.log()) {
                            std::cout << "  " << line << "\n";
                        }
                        return;
                    }
                }
            }
        }
    }
    EXPECT_GT(cases, 100);
    EXPECT_GT(journaledSubFolders, 0);
}

INSTANTIATE_TEST_SUITE_P(CardSave, EveryCardStop, ::testing::Bool(), [](const auto& info) {
    return std::string(info.param ? "NamesKept" : "Numbered");
});

// The card's recovery finds an interrupted folder below one with nothing to recover, and
// reports only the folders where it found something.
TEST(CardRecovery, FindsAnInterruptedFolderDeepDown) {
    MemoryFileSystem fs;
    fillCard(fs);
    FaultPlanFileSystem stopping(fs);
    SaveJob job(stopping);
    job.setDeviceRoot(kCard + u"2鸟/深/");
    job.setRows(rowsOf({u"g.wav"}));
    stopping.plan.crashAfter = 12;
    EXPECT_FALSE(job.start());
    ASSERT_TRUE(hasUnfinishedSave(kCard + u"2鸟/深/", fs));

    CardRecovery recovery(fs);
    recovery.setDeviceRoot(kCard);
    int asked = 0;
    recovery.setModeChooser([&](const std::u16string& folder, const RecoveryFinding& found) {
        ++asked;
        EXPECT_EQ(folder, folderPath({u"2鸟", u"深"}));
        EXPECT_EQ(found.journaledTracks, 1u);
        return std::optional<RecoveryMode>(RecoveryMode::Finish);
    });
    EXPECT_TRUE(recovery.start());
    EXPECT_EQ(asked, 1);
    ASSERT_EQ(recovery.report().folders.size(), 1u);
    EXPECT_EQ(recovery.report().folders[0].path, folderPath({u"2鸟", u"深"}));
    EXPECT_EQ(fs.order(kCard + u"2鸟/深/"), Names{u"1g.wav"});

    // Nothing left: nothing found, nothing asked.
    EXPECT_TRUE(recovery.start());
    EXPECT_TRUE(recovery.report().folders.empty());
    EXPECT_EQ(asked, 1);
}

}  // namespace
}  // namespace cuiyu::test
