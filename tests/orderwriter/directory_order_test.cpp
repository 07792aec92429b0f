#include "orderwriter/DirectoryOrder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <optional>

#include "orderwriter/CardLayout.h"
#include "orderwriter/ListingProbe.h"
#include "orderwriter/PlaceInOrder.h"
#include "tests/orderwriter/CardFixture.h"
#include "tests/support/FaultPlanFileSystem.h"

namespace cuiyu::test {
namespace {

using Names = std::vector<std::u16string>;

// The check and the repair, case by case: placement rule × layout of tracks and gaps × budget
// (and a failing move), with what the repair must end with.
TEST(DirectoryOrder, CheckAndRepairByRuleLayoutAndBudget) {
    struct Case {
        const char* what;
        Placement rule;
        std::function<void(MemoryFileSystem&)> layout;  // the root as the placing left it
        Names wanted;
        int budget;  // -1: the repair's own
        int failMoveAt;
        bool inOrder;
        bool anyMoves;
        bool placeholders;  // any made (the two that look for newest first count)
        bool newestFirst;
        bool listingDistrusted;
        std::optional<std::size_t> failedTrack;
    };
    const auto files = [](Names names, Names gaps = {}) {
        return [names, gaps](MemoryFileSystem& fs) {
            for (const auto& name : names) {
                fs.addFile(kRoot + name, "x");
            }
            for (const auto& gap : gaps) {
                fs.deleteFile(kRoot + gap);
            }
        };
    };
    const auto onVolume = [&files](VolumeFormat format, Names names) {
        return [format, fill = files(std::move(names))](MemoryFileSystem& fs) {
            fs.setVolumeFormat(kRoot, format);
            fill(fs);
        };
    };
    // Tracks the driver read at mount (listed in slot order), then tracks it placed since.
    const auto readAtMountThen = [&files](Names before, Names after) {
        return [fillBefore = files(std::move(before)),
                fillAfter = files(std::move(after))](MemoryFileSystem& fs) {
            fillBefore(fs);
            fs.remount();
            fillAfter(fs);
        };
    };
    const Case cases[] = {
        {"in order already", Placement::FirstFit, files({u"1a.mp3", u"2b.mp3"}),
         Names{u"1a.mp3", u"2b.mp3"}, -1, 0, true, false, false, false, false, std::nullopt},
        {"first fit puts the moved track back in its own slot: a placeholder takes it",
         Placement::FirstFit, files({u"2b.mp3", u"1a.mp3"}), Names{u"1a.mp3", u"2b.mp3"}, -1, 0,
         true, true, true, false, false, std::nullopt},
        {"a gap that fits only the short name", Placement::FirstFit,
         files({u"x.txt", u"KEEP.TXT", u"很长很长很长很长很长很长的名字.mp3", u"2b.mp3"},
               {u"x.txt"}),
         Names{u"很长很长很长很长很长很长的名字.mp3", u"2b.mp3"}, -1, 0, true, false, false, false,
         false, std::nullopt},
        {"appending puts the moved track last", Placement::AppendThenReuse,
         files({u"2b.mp3", u"1a.mp3"}), Names{u"1a.mp3", u"2b.mp3"}, -1, 0, true, true, true, false,
         false, std::nullopt},
        {"newest first is found before any track moves (tmpfs)", Placement::NewestFirst,
         files({u"1a.mp3", u"2b.mp3", u"3c.mp3"}), Names{u"1a.mp3", u"2b.mp3", u"3c.mp3"}, -1, 0,
         false, false, true, true, false, std::nullopt},
        {"no placeholder budget: given up", Placement::FirstFit, files({u"2b.mp3", u"1a.mp3"}),
         Names{u"1a.mp3", u"2b.mp3"}, 0, 0, false, true, false, false, false, std::nullopt},
        // Calls 1 to 4 make and remove the two placeholders that look for newest first.
        {"a move that fails names its track", Placement::FirstFit, files({u"2b.mp3", u"1a.mp3"}),
         Names{u"1a.mp3", u"2b.mp3"}, -1, 5, false, true, false, false, false, std::size_t{1}},
        // A card's driver that lists from memory, newest first, over a first-fit disk: the
        // tracks were placed in order, so the disk holds it; nothing moves for the listing.
        {"a listing newest first over a card's first-fit disk is distrusted",
         Placement::FirstFitListedNewestFirst, files({u"1a.mp3", u"2b.mp3", u"3c.mp3"}),
         Names{u"1a.mp3", u"2b.mp3", u"3c.mp3"}, -1, 0, false, false, true, true, true,
         std::nullopt},
        {"so is one on a volume the system does not name (FUSE)",
         Placement::FirstFitListedNewestFirst,
         onVolume(VolumeFormat::Unknown, {u"1a.mp3", u"2b.mp3"}), Names{u"1a.mp3", u"2b.mp3"}, -1,
         0, false, false, true, true, true, std::nullopt},
        {"not on a folder of another file system: no order to read back there",
         Placement::FirstFitListedNewestFirst,
         onVolume(VolumeFormat::Other, {u"1a.mp3", u"2b.mp3", u"3c.mp3"}),
         Names{u"1a.mp3", u"2b.mp3", u"3c.mp3"}, -1, 0, false, false, true, true, false,
         std::nullopt},
        // A fixed root of nine slots, its tail one slot long after the tracks: the first
        // placeholder goes there, the second into an earlier gap. Newer first, but not ahead of
        // everything, as a driver that lists its slots puts them.
        {"not on a driver that lists its slots, where the placeholders fall newer first",
         Placement::AppendThenReuse,
         [files](MemoryFileSystem& fs) {
             fs.setSlotLimit(kRoot, 9);
             files({u"A.TXT", u"x.txt", u"2b.mp3", u"KEEP.TXT", u"1a.mp3"},
                   {u"A.TXT", u"x.txt"})(fs);
         },
         Names{u"1a.mp3", u"2b.mp3"}, -1, 0, false, false, true, true, false, std::nullopt},
        // A root with no slot left (a full card): the temporary folder is asked instead.
        {"so is one over a full root", Placement::FirstFitListedNewestFirst,
         [files](MemoryFileSystem& fs) {
             fs.setSlotLimit(kRoot, 8);  // the tracks and the temporary folder, two slots each
             files({u"1a.mp3", u"2b.mp3", u"3c.mp3"})(fs);
         },
         Names{u"1a.mp3", u"2b.mp3", u"3c.mp3"}, -1, 0, false, false, false, true, true,
         std::nullopt},
        {"not where only some tracks are listed backwards", Placement::FirstFitListedNewestFirst,
         readAtMountThen({u"3c.mp3"}, {u"1a.mp3", u"2b.mp3"}),
         Names{u"1a.mp3", u"2b.mp3", u"3c.mp3"}, -1, 0, false, false, true, true, false,
         std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MemoryFileSystem memory(c.rule);
        memory.addFolder(kRoot);
        c.layout(memory);
        memory.addFolder(kTemporary);
        FaultPlanFileSystem fs(memory);
        fs.plan.failAt = c.failMoveAt;
        std::vector<TrackToPlace> tracks;
        for (std::size_t i = 0; i < c.wanted.size(); ++i) {
            tracks.push_back({scratchName(i), c.wanted[i]});
        }
        OrderRepair repair(fs, kRoot, kTemporary);
        if (c.budget >= 0) {
            repair.setPlaceholderBudget(c.budget);
        }
        const RepairResult result = repair.run(tracks);
        EXPECT_EQ(result.failed, c.failedTrack.has_value());
        EXPECT_EQ(result.failedTrack, c.failedTrack);
        if (c.failedTrack) {
            continue;
        }
        EXPECT_EQ(result.inOrder, c.inOrder) << memory.slotMap(kRoot);
        EXPECT_EQ(result.outOfPlace.empty(), c.inOrder || c.listingDistrusted);
        EXPECT_EQ(result.moves > 0, c.anyMoves);
        EXPECT_EQ(result.placeholders > 0, c.placeholders);
        EXPECT_EQ(result.newestFirst, c.newestFirst);
        EXPECT_EQ(result.listingDistrusted, c.listingDistrusted);
        if (c.listingDistrusted) {
            Names onDisk = memory.order(kRoot);
            std::erase(onDisk, u"cytempfile");
            EXPECT_EQ(onDisk, c.wanted) << "the disk's order";
        }
        const OrderCheck check = checkOrder(fs, kRoot, c.wanted);
        EXPECT_EQ(check.inOrder(), c.inOrder);
        EXPECT_TRUE(check.absent.empty());  // every track in the root under its name
        for (const auto& name : memory.order(kRoot)) {
            EXPECT_FALSE(isPlaceholderName(name)) << toUtf8(name);
        }
    }
}

TEST(DirectoryOrder, TheCheckNamesUnlistedAudioBeforeTheLastTrackOnly) {
    MemoryFileSystem fs;
    fs.addFolder(kRoot);
    for (const char16_t* name : {u"1a.mp3", u"x.wma", u"notes.txt"}) {
        fs.addFile(kRoot + name, "x");
    }
    fs.addFile(kRoot + u"h.mp3", "x", {.hidden = true});  // a player skips hidden files
    for (const char16_t* name : {u"2b.mp3", u"y.wav"}) {
        fs.addFile(kRoot + name, "x");
    }
    const OrderCheck check = checkOrder(fs, kRoot, {u"1A.MP3", u"2b.mp3"});
    EXPECT_TRUE(check.outOfPlace.empty());
    EXPECT_EQ(check.unlisted, (Names{u"x.wma"}));  // y.wav plays after the tracks
    EXPECT_FALSE(check.inOrder());                 // x.wma plays between them
}

// The tracks stand in order but an audio file the list does not hold stands between them: the
// check, the repair and the placing all call that not in order, and the repair moves nothing
// for it (the repair once called it in order and only the placing did not).
TEST(DirectoryOrder, AnUnlistedTrackBetweenTracksInOrderIsNotInOrderForCheckRepairAndPlacing) {
    MemoryFileSystem memory;
    memory.addFolder(kRoot);
    memory.addFolder(kTemporary);
    memory.addFile(kRoot + u"x.mp3", "x");
    memory.addFile(kTemporary + u"/" + scratchName(0), "a");
    memory.addFile(kTemporary + u"/" + scratchName(1), "b");
    const std::vector<TrackToPlace> tracks{{scratchName(0), u"1a.mp3"},
                                           {scratchName(1), u"2b.mp3"}};
    const PlacingResult placed = placeInOrder(memory, kRoot, kTemporary, tracks, {});
    ASSERT_FALSE(placed.failed);
    EXPECT_FALSE(placed.inOrder);
    EXPECT_TRUE(placed.outOfPlace.empty());
    EXPECT_EQ(placed.unlisted, (Names{u"x.mp3"}));

    EXPECT_FALSE(checkOrder(memory, kRoot, {u"1a.mp3", u"2b.mp3"}).inOrder());
    OrderRepair repair(memory, kRoot, kTemporary);
    const RepairResult repaired = repair.run(tracks);
    EXPECT_FALSE(repaired.failed);
    EXPECT_FALSE(repaired.inOrder);
    EXPECT_EQ(repaired.moves, 0);
    EXPECT_EQ(repaired.unlisted, (Names{u"x.mp3"}));
    EXPECT_EQ(memory.order(kRoot), (Names{u"cytempfile", u"x.mp3", u"1a.mp3", u"2b.mp3"}));
}

// A track gone from the root before the check fails the repair with the system's own reason.
TEST(DirectoryOrder, ATrackGoneFromTheRootFailsTheRepairAsNotFound) {
    MemoryFileSystem memory;
    memory.addFolder(kRoot);
    memory.addFolder(kTemporary);
    memory.addFile(kRoot + u"1a.mp3", "a");
    OrderRepair repair(memory, kRoot, kTemporary);
    const RepairResult result =
        repair.run({{scratchName(0), u"1a.mp3"}, {scratchName(1), u"2b.mp3"}});
    EXPECT_TRUE(result.failed);
    EXPECT_EQ(result.failedTrack, std::optional<std::size_t>(1));
    EXPECT_EQ(memory.errorKind(result.errorCode), ErrorKind::NotFound);
    EXPECT_EQ(result.moves, 0);
}

// The listing probe over every driver's rule, in a temporary folder a dead job left with gaps
// and its lock file, and one made afresh: only a listing from memory is found newest first, and
// the folder is left as it was; a leftover probe goes, and a failing step tells its own error.
TEST(ListingProbe, FindsOnlyAListingFromMemoryAndLeavesNothing) {
    const struct {
        Placement rule;
        bool newestFirst;
    } rules[] = {
        {Placement::FirstFit, false},          {Placement::AppendThenReuse, false},
        {Placement::AppendOnly, false},        {Placement::RenameInPlace, false},
        {Placement::NewestFirst, false},  // a folder of another system: no order to distrust
        {Placement::NewestFirstListing, true}, {Placement::FirstFitListedNewestFirst, true},
    };
    for (const auto& [rule, newestFirst] : rules) {
        for (const bool reused : {false, true}) {
            SCOPED_TRACE(std::to_string(static_cast<int>(rule)) + (reused ? ", reused" : ""));
            MemoryFileSystem fs(rule);
            fs.addFolder(kRoot);
            fs.addFile(kRoot + u"a.mp3", "a");
            fs.addFolder(kTemporary);
            if (reused) {
                fs.addFile(kTemporary + u"/gap.txt");
                fs.addFile(kTemporary + u"/" + kLockFileName);
                if (rule != Placement::NewestFirst) {                       // never probed there
                    fs.addFile(kTemporary + u"/" + kListingProbeNames[1]);  // a stopped probe's
                }
                fs.deleteFile(kTemporary + u"/gap.txt");
            } else {
                fs.addFile(kTemporary + u"/" + kLockFileName);
            }
            fs.remount();
            const ListingProbe probe = probeListing(fs, kRoot, kTemporary);
            EXPECT_TRUE(probe.ok) << probe.error;
            EXPECT_EQ(probe.newestFirst, newestFirst);
            EXPECT_EQ(fs.order(kTemporary + u"/"), (Names{kLockFileName}));
        }
    }
    MemoryFileSystem card(Placement::FirstFitListedNewestFirst);
    card.addFolder(kTemporary);
    for (int at = 1; at <= 4; ++at) {
        SCOPED_TRACE("call " + std::to_string(at) + " fails");
        FaultPlanFileSystem faulty(card);
        faulty.plan.failAt = at;
        faulty.plan.failError = at % 2 == 0 ? EIO : ENOSPC;
        const ListingProbe probe = probeListing(faulty, kRoot, kTemporary);
        EXPECT_FALSE(probe.ok);
        EXPECT_EQ(probe.error, faulty.plan.failError);
        EXPECT_FALSE(probe.newestFirst);
        if (at > 2) {
            EXPECT_EQ(card.order(kTemporary + u"/").size(), 1u);  // the one delete that failed
            card.deleteFile(kTemporary + u"/" + kListingProbeNames[at == 3 ? 1 : 0]);
        }
        EXPECT_TRUE(card.order(kTemporary + u"/").empty());
    }
}

}  // namespace
}  // namespace cuiyu::test
