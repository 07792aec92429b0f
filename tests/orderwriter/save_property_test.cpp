// The save on random cards: names of 1 to 20 long-name slots, letters that differ only in case
// beyond ASCII, gaps, files and folders that are no tracks, a nearly full fixed root; every
// driver's placement rule; a random list order; names numbered or kept; one stop (a call that
// fails, or the card pulled after a call), then a recovery that finishes or undoes. Whatever the
// card:
// - every track's bytes are on it exactly once (root or temporary folder);
// - nothing outside the root's tracks and the temporary folder changes;
// - "verified" exactly when the card's directory order plays the list's order;
// - a refusal changes nothing;
// - a recovery that says it is done leaves every track in the root, and one that is not done
//   keeps its journal.
// Each run draws new cards (rapidcheck prints the seed to replay one); cards that showed a
// fault stay below as plain tests.

#include <gtest/gtest.h>
#include <rapidcheck/gtest.h>

#include <algorithm>
#include <functional>
#include <iterator>
#include <map>

#include "orderwriter/Journal.h"
#include "orderwriter/Recovery.h"
#include "orderwriter/SaveJob.h"
#include "platform/Text.h"
#include "tests/orderwriter/CardFixture.h"
#include "tests/orderwriter/RandomCard.h"
#include "tests/support/FaultPlanFileSystem.h"
#include "tracklist/TrackName.h"

namespace cuiyu::test {
namespace {

using Names = std::vector<std::u16string>;

// What broke, in words; empty when every property held.
class Findings {
  public:
    void expect(bool holds, const std::string& what) {
        if (!holds) {
            problems_.push_back(what);
        }
    }
    void note(const std::string& text) { notes_ += text; }
    bool empty() const { return problems_.empty(); }
    std::string text() const {
        std::string all;
        for (const auto& problem : problems_) {
            all += "  " + problem + "\n";
        }
        return all + notes_;
    }

  private:
    std::vector<std::string> problems_;
    std::string notes_;
};

bool isPlaceholderFile(const EntryState& entry) {
    return !entry.folder && isPlaceholderName(entry.name) && entry.bytes.empty();
}

bool holdsATrack(const std::string& bytes) {
    return bytes.find("<audio #") != std::string::npos;
}

// One line per entry, folder by folder in directory order: path, kind, attributes, bytes.
using Snapshot = std::vector<std::string>;

// `skip` leaves out entries of the root.
void snapshotFolder(const MemoryFileSystem& fs, const std::u16string& folder,
                    const std::function<bool(const EntryState&)>& skip, Snapshot& lines) {
    for (const EntryState& entry : fs.entries(folder)) {
        if (folder == kRoot && skip(entry)) {
            continue;
        }
        const std::string path = toUtf8(folder + entry.name);
        const std::string attributes = entry.hidden ? " hidden" : "";
        if (entry.folder) {
            lines.push_back(path + "/" + attributes);
            snapshotFolder(fs, folder + entry.name + u"/", skip, lines);
        } else {
            lines.push_back(path + attributes + (entry.readOnly ? " read-only" : "") + " = " +
                            entry.bytes);
        }
    }
}

Snapshot wholeCard(const MemoryFileSystem& fs) {
    Snapshot lines;
    snapshotFolder(
        fs, kRoot, [](const EntryState&) { return false; }, lines);
    return lines;
}

// Everything but the tracks, the temporary folder and the save's placeholders.
Snapshot foreignEntries(const MemoryFileSystem& fs) {
    Snapshot lines;
    snapshotFolder(
        fs, kRoot,
        [](const EntryState& entry) {
            return asciiLower(entry.name) == kTemporaryFolderName ||
                   (!entry.folder && (holdsATrack(entry.bytes) || isPlaceholderFile(entry)));
        },
        lines);
    return lines;
}

struct Tracks {
    std::vector<std::string> bytes;  // each track's bytes as the card was written
};

std::string firstDifference(const Snapshot& before, const Snapshot& after) {
    const auto shorten = [](const std::string& line) { return line.substr(0, 120); };
    for (std::size_t i = 0; i < std::max(before.size(), after.size()); ++i) {
        const std::string was = i < before.size() ? before[i] : "(nothing)";
        const std::string is = i < after.size() ? after[i] : "(nothing)";
        if (was != is) {
            return "entry " + std::to_string(i) + " was " + shorten(was) + ", is " + shorten(is);
        }
    }
    return "";
}

// Every track's bytes in exactly one file of the root or the temporary folder, and no file
// holding part of a track.
void expectEveryTrackOnce(const MemoryFileSystem& fs, const Tracks& tracks, const std::string& when,
                          Findings& findings) {
    std::vector<int> copies(tracks.bytes.size(), 0);
    for (const std::u16string& folder : {kRoot, kTemporary + u"/"}) {
        if (!fs.exists(folder)) {
            continue;
        }
        for (const EntryState& entry : fs.entries(folder)) {
            const auto same = std::find(tracks.bytes.begin(), tracks.bytes.end(), entry.bytes);
            if (entry.folder) {
                continue;
            }
            if (same != tracks.bytes.end()) {
                ++copies[static_cast<std::size_t>(same - tracks.bytes.begin())];
            } else {
                findings.expect(
                    !holdsATrack(entry.bytes),
                    when + ": " + toUtf8(folder + entry.name) + " holds a changed track");
            }
        }
    }
    for (std::size_t i = 0; i < copies.size(); ++i) {
        findings.expect(copies[i] == 1, when + ": track " + std::to_string(i) + " is on the card " +
                                            std::to_string(copies[i]) + " times");
    }
}

bool anyPlaceholder(const MemoryFileSystem& fs) {
    const auto root = fs.entries(kRoot);
    return std::any_of(root.begin(), root.end(), isPlaceholderFile);
}

// Whether a player plays `wanted` in this order: each stands after the one before in the
// root's directory order, and no audio file `wanted` lacks (not hidden) stands before the last.
bool playsInOrder(const MemoryFileSystem& fs, const Names& wanted) {
    const std::vector<EntryState> root = fs.entries(kRoot);
    std::map<std::u16string, std::size_t> at;
    for (std::size_t i = 0; i < root.size(); ++i) {
        at.emplace(asciiLower(root[i].name), i);
    }
    std::size_t last = 0;
    for (std::size_t i = 0; i < wanted.size(); ++i) {
        const auto found = at.find(asciiLower(wanted[i]));
        if (found == at.end() || (i > 0 && found->second <= last)) {
            return false;
        }
        last = found->second;
    }
    std::map<std::u16string, bool> isWanted;
    for (const auto& name : wanted) {
        isWanted[asciiLower(name)] = true;
    }
    for (std::size_t i = 0; !wanted.empty() && i < last; ++i) {
        const EntryState& entry = root[i];
        if (!entry.folder && !entry.hidden &&
            (isMp3Name(entry.name) || isWmaName(entry.name) || isWavName(entry.name)) &&
            !isWanted.count(asciiLower(entry.name))) {
            return false;
        }
    }
    return true;
}

// Whether each of `names` holds the bytes of the listed track at the same place.
bool inRootAs(const MemoryFileSystem& fs, const Tracks& tracks,
              const std::vector<std::size_t>& listed, const Names& names) {
    std::map<std::u16string, std::string> files;  // exact names: a track keeps its spelling
    for (const EntryState& entry : fs.entries(kRoot)) {
        if (!entry.folder) {
            files.emplace(entry.name, entry.bytes);
        }
    }
    for (std::size_t i = 0; i < listed.size(); ++i) {
        const auto found = files.find(names[i]);
        if (found == files.end() || found->second != tracks.bytes[listed[i]]) {
            return false;
        }
    }
    return true;
}

std::string outcomeName(SaveOutcome outcome) {
    switch (outcome) {
        case SaveOutcome::Verified:
            return "verified";
        case SaveOutcome::OrderNotKept:
            return "order not kept";
        case SaveOutcome::Refused:
            return "refused";
        case SaveOutcome::Failed:
            return "failed";
        case SaveOutcome::ListingDistrusted:
            return "listing distrusted";
    }
    return "?";
}

// A fault plan that also tells whether its one failing call was a folder's flush made while
// the journal was on the card.
class WatchedFaults final : public FaultPlanFileSystem {
  public:
    explicit WatchedFaults(MemoryFileSystem& card) : FaultPlanFileSystem(card), card_(card) {}

    bool flushFolder(const std::u16string& folder) override {
        const bool journaled = card_.exists(kTemporary + u"/" + kJournalFileName);
        const bool failing = changes() + 1 == plan.failAt;
        const bool ok = FaultPlanFileSystem::flushFolder(folder);
        if (!ok && failing) {
            failedFlushWhileJournaled = journaled;
        }
        return ok;
    }

    bool failedFlushWhileJournaled = false;

  private:
    MemoryFileSystem& card_;
};

// One card of the description, built, with its tracks' bytes and what stays on it.
struct CardUnderTest {
    explicit CardUnderTest(const CardSpec& spec) : card(spec.rule), keepNames(spec.keepNames) {
        built = buildCard(spec, card);
        for (const auto& track : card.tracks) {
            tracks.bytes.push_back(card.fs.bytes(kRoot + track.name));
        }
        before = wholeCard(card.fs);
        foreign = foreignEntries(card.fs);
    }

    Card card;
    bool keepNames;
    BuiltCard built;
    Tracks tracks;
    Snapshot before;
    Snapshot foreign;
};

// What a save told, and the calls it made.
struct SaveRun {
    SaveReport report;
    int calls = 0;
    bool failedFlushWhileJournaled = false;
    std::vector<std::string> changes;  // the log's card-changing calls
};

bool changesTheCard(const std::string& line) {
    for (const char* reading : {"list ", "find ", "exists ", "folder ", "kind ", "open "}) {
        if (line.starts_with(reading)) {
            return line.starts_with("open ") && line.find(" Read ") == std::string::npos &&
                   line.find(" ReadNoFollow ") == std::string::npos;
        }
    }
    return true;
}

// The calls around the stop, for the findings.
std::string callsAround(const SaveRun& run, int at) {
    std::string text = "  the stopped save's calls (* the stop):\n";
    const int from = std::max(1, at - 6);
    const int to = std::min(static_cast<int>(run.changes.size()), at + 3);
    for (int i = from; i <= to; ++i) {
        text += std::string(i == at ? "  * " : "    ") + std::to_string(i) + " " +
                run.changes[static_cast<std::size_t>(i - 1)] + "\n";
    }
    return text;
}

SaveRun runSave(CardUnderTest& under, const SaveStop& stop) {
    WatchedFaults faults(under.card.fs);
    if (stop.at > 0) {
        (stop.crash ? faults.plan.crashAfter : faults.plan.failAt) = stop.at;
        faults.plan.failError = stop.error;
    }
    SaveJob job(faults);
    job.setDeviceRoot(kRoot);
    job.setRows(under.built.rows);
    job.setClearTags(false);
    job.setKeepNames(under.keepNames);
    (void)job.start();
    SaveRun run{job.report(), faults.changes(), faults.failedFlushWhileJournaled, {}};
    std::copy_if(faults.log().begin(), faults.log().end(), std::back_inserter(run.changes),
                 changesTheCard);
    return run;
}

void checkSave(CardUnderTest& under, const CardSpec& spec, const SaveStop& stop, const SaveRun& run,
               Findings& findings) {
    MemoryFileSystem& fs = under.card.fs;
    const std::string when = stop.at == 0 ? "after the save" : "after the stopped save";
    expectEveryTrackOnce(fs, under.tracks, when, findings);
    const Snapshot foreign = foreignEntries(fs);
    findings.expect(foreign == under.foreign, when + ": an entry that is no track changed: " +
                                                  firstDifference(under.foreign, foreign));
    if (stop.crash) {
        return;  // the program is gone: its report is never seen
    }
    const SaveReport& report = run.report;
    const Names wanted = newNames(under.built.rows, under.keepNames);
    switch (report.outcome) {
        case SaveOutcome::Refused:
            findings.expect(
                wholeCard(fs) == under.before,
                "a refusal changed the card: " + firstDifference(under.before, wholeCard(fs)));
            break;
        case SaveOutcome::Failed:
            findings.expect(hasUnfinishedSave(kRoot, fs), "a failed save left no journal");
            break;
        case SaveOutcome::Verified:
        case SaveOutcome::OrderNotKept:
        case SaveOutcome::ListingDistrusted: {
            findings.expect(!hasUnfinishedSave(kRoot, fs), "a finished save left its journal");
            findings.expect(report.outcome != SaveOutcome::ListingDistrusted ||
                                spec.rule == Placement::NewestFirstListing,
                            "a listing in the card's own order was distrusted");
            findings.expect(
                report.missing.empty() && inRootAs(fs, under.tracks, under.built.listed, wanted),
                "a finished save left a track away from its new name");
            const bool plays = playsInOrder(fs, wanted);
            const bool verified = report.outcome == SaveOutcome::Verified;
            findings.expect(!verified || plays,
                            "verified, but the card does not play the list's order");
            if (spec.rule == Placement::NewestFirstListing) {
                // The listing cannot be trusted here: the save must not call the order kept
                // once it has two tracks to compare (it says the listing is distrusted, or, where
                // the listing does not run wholly backwards, that the order was not kept).
                findings.expect(!verified || wanted.size() < 2,
                                "verified though the listing gives the newest entry first");
            } else {
                findings.expect(verified || !plays,
                                "the card plays the list's order, but the save says it does not");
            }
            if (stop.at == 0) {
                findings.expect(!fs.exists(kTemporary), "the temporary folder is left");
                findings.expect(!anyPlaceholder(fs), "a placeholder is left");
            }
            break;
        }
    }
    findings.expect(!run.failedFlushWhileJournaled || report.outcome != SaveOutcome::Verified,
                    "verified though a flush of a folder failed while the journal was there");
    if (stop.at == 0 && spec.rootSlots == 0) {
        findings.expect(report.outcome != SaveOutcome::Failed,
                        "a save with nothing in its way failed: " + toUtf8(report.message));
    }
}

void checkRecovery(CardUnderTest& under, const CardSpec& spec, bool finish, Findings& findings) {
    MemoryFileSystem& fs = under.card.fs;
    const auto journal = readJournal(fs, kTemporary);
    RecoveryJob job(fs);
    job.setDeviceRoot(kRoot);
    job.setMode(finish ? RecoveryMode::Finish : RecoveryMode::Undo);
    const bool ok = job.start();
    const RecoveryReport& report = job.report();
    const std::string when =
        std::string("after the recovery (") + (finish ? "finish" : "undo") + ")";
    expectEveryTrackOnce(fs, under.tracks, when, findings);
    const Snapshot foreign = foreignEntries(fs);
    findings.expect(foreign == under.foreign, when + ": an entry that is no track changed: " +
                                                  firstDifference(under.foreign, foreign));
    bool waiting = false;
    if (fs.exists(kTemporary)) {
        for (const EntryState& entry : fs.entries(kTemporary + u"/")) {
            waiting = waiting || holdsATrack(entry.bytes);
        }
    }
    findings.expect(
        !waiting || hasUnfinishedSave(kRoot, fs),
        when + ": a track still waits in the temporary folder, but the journal is gone");
    if (spec.rootSlots == 0) {
        findings.expect(ok, when + ": not done on a card with room: " + toUtf8(report.message));
    }
    if (!ok) {
        return;
    }
    findings.expect(!fs.exists(kTemporary), when + ": done, but the temporary folder is left");
    findings.expect(!anyPlaceholder(fs), when + ": done, but a placeholder is left");
    const Names newOnes = newNames(under.built.rows, under.keepNames);
    Names oldOnes;
    for (const std::size_t index : under.built.listed) {
        oldOnes.push_back(under.card.tracks[index].name);
    }
    if (!journal) {
        findings.expect(inRootAs(fs, under.tracks, under.built.listed, newOnes) ||
                            inRootAs(fs, under.tracks, under.built.listed, oldOnes),
                        when +
                            ": the tracks are neither all under their new names nor all "
                            "under their old ones");
        return;
    }
    findings.expect(
        inRootAs(fs, under.tracks, under.built.listed, finish ? newOnes : oldOnes),
        when + ": done, but a track is not under its " + (finish ? "new" : "old") + " name");
    // The order the recovery placed: the list's, or the order the card's directory held the
    // tracks in before the save (not what a listing said of it).
    Names targets;
    if (finish) {
        for (const JournalTrack& track : journal->tracks) {
            targets.push_back(track.newName);
        }
    } else {
        for (const std::u16string& name : under.built.oldNames) {
            if (std::any_of(journal->tracks.begin(), journal->tracks.end(),
                            [&](const JournalTrack& track) { return track.oldName == name; })) {
                targets.push_back(name);
            }
        }
    }
    const bool plays = playsInOrder(fs, targets);
    const bool claimed =
        report.outOfPlace.empty() && report.unlisted.empty() && !report.listingDistrusted;
    findings.expect(!claimed || plays,
                    when +
                        ": says every track is in place, but the card does not play them in "
                        "order");
    if (spec.rule != Placement::NewestFirstListing) {
        findings.expect(claimed || !plays,
                        when +
                            ": the card plays the order, but the recovery names tracks out "
                            "of place");
    }
}

// The card saved with the stop (one that comes after the save's last call stops nothing), and
// recovered.
Findings runCase(const CardSpec& spec, const SaveStop& stop, std::string* outcome = nullptr) {
    Findings findings;
    CardUnderTest under(spec);
    const SaveRun run = runSave(under, stop);
    const SaveStop met = stop.at <= run.calls ? stop : SaveStop{false, 0, 0, stop.finish};
    checkSave(under, spec, met, run, findings);
    checkRecovery(under, spec, met.finish, findings);
    if (!findings.empty() && met.at > 0) {
        findings.note(callsAround(run, met.at));
    }
    if (outcome != nullptr) {
        *outcome = met.at == 0 ? outcomeName(run.report.outcome)
                               : std::string(met.crash ? "pulled, " : "failed call, ") +
                                     outcomeName(run.report.outcome);
    }
    return findings;
}

// Calls a save of the card may make: the lock, the listing probe, the journal's two copies, the
// marker and the clearing take some 30, each listed track two moves and perhaps a repair's. A
// stop drawn beyond the last call leaves a save that runs to its end: about one in five.
int callsToStopAmong(const CardSpec& spec) {
    return 34 + 6 * static_cast<int>(spec.order.size());
}

RC_GTEST_PROP(SaveProperty, AnyCardAnyOrderAnyStopKeepsEveryTrackAndTellsTheTruth, ()) {
    const CardSpec spec = *genCardSpec();
    const SaveStop stop = *genSaveStop(callsToStopAmong(spec));
    std::string outcome;
    const Findings findings = runCase(spec, stop, &outcome);
    RC_TAG(outcome, spec.keepNames ? "names kept" : "numbered");
    if (!findings.empty()) {
        RC_FAIL(findings.text());
    }
}

// Cards the property found faults on, shrunk, with the stop they met. DISABLED_ while the fault
// it shows is being mended: enable it with the fix.
Findings runCard(const CardSpec& spec, const SaveStop& stop) {
    return runCase(spec, stop);
}

// The root's flush after the last move fails (call 20: mkdir, lock, the listing probe's two files
// made and deleted, two journal copies, the park, the marker, the move back, the flush), and the
// save says "verified": a pulled card may not hold the moves, and the journal that would mend it is
// deleted.
TEST(SavePropertyCards, FlushFailedAfterTheLastMove) {
    const Findings findings = runCard(
        CardSpec{Placement::FirstFit, false, 0, 0, {{SpecEntry::Kind::Listed, u"a.mp3"}}, {0}},
        SaveStop{false, 20, EIO, true});
    EXPECT_TRUE(findings.empty()) << findings.text();
}

// On a card that folds case beyond ASCII, "1ä.mp3" stays and "Ä.mp3" is to become "1Ä.mp3": the
// clash is found by the move back, with every track parked, instead of refusing before.
TEST(SavePropertyCards, CaseClashBeyondAscii) {
    const Findings findings = runCard(
        CardSpec{Placement::FirstFit,
                 true,
                 0,
                 0,
                 {{SpecEntry::Kind::Listed, u"Ä.mp3"}, {SpecEntry::Kind::Twin, u"", 0, 0, false}},
                 {0}},
        SaveStop{});
    EXPECT_TRUE(findings.empty()) << findings.text();
}

// A clean-up call after the journal was deleted (here the temporary folder's removal, call 31)
// fails: the save said "failed" with no journal left to recover by. The order stands: it is a
// note.
TEST(SavePropertyCards, ACleanUpFailingAfterTheJournalWentIsANote) {
    const Findings findings = runCard(CardSpec{Placement::AppendOnly,
                                               false,
                                               512,
                                               0,
                                               {
                                                   {SpecEntry::Kind::Listed, u"o-NÉ1鸪Ä.mp3"},
                                                   {SpecEntry::Kind::Listed, u"A.MP3"},
                                                   {SpecEntry::Kind::Listed, u"A.WAV"},
                                                   {SpecEntry::Kind::Listed, u"o-Né1鸪ä.mp3"},
                                               },
                                               {1, 2, 3, 0}},
                                      SaveStop{false, 31, EROFS, false});
    EXPECT_TRUE(findings.empty()) << findings.text();
}

// First fit puts "1A.MP3" back after "A.WMA", which a player then plays first; the listing gives
// the newest entry first, so the save sees no file before its one track and says "verified".
// (Also the recovery's undo after a stop: card NewestFirstListing, one track, an unlisted file.)
TEST(SavePropertyCards, NewestFirstListingOneTrack) {
    const Findings findings = runCard(
        CardSpec{Placement::NewestFirstListing,
                 false,
                 0,
                 0,
                 {{SpecEntry::Kind::Unlisted, u"A.WMA"}, {SpecEntry::Kind::Listed, u"A.MP3"}},
                 {0}},
        SaveStop{});
    EXPECT_TRUE(findings.empty()) << findings.text();
}

}  // namespace
}  // namespace cuiyu::test
