#include "orderwriter/PlaceInOrder.h"

#include <algorithm>

#include "orderwriter/CardLayout.h"
#include "orderwriter/CardPaths.h"
#include "orderwriter/Journal.h"
#include "orderwriter/ListingProbe.h"
#include "platform/Text.h"
#include "tracklist/TrackName.h"

namespace cuiyu {

namespace {

// Whether the root lists the one track placed ahead of every entry, with an audio file beside it
// that a player would play first were the listing not the card's order; nullopt: unreadable.
std::optional<bool> oneTrackListedFirstBesideOthers(FileSystem& fs, const std::u16string& root,
                                                    const std::u16string& track) {
    const auto entries = fs.listFolder(root);
    if (!entries) {
        return std::nullopt;
    }
    if (entries->empty() || asciiLower(entries->front().name) != asciiLower(track)) {
        return false;
    }
    return std::any_of(entries->begin() + 1, entries->end(), [](const DirectoryEntry& entry) {
        return entry.kind == EntryKind::File && !entry.hidden &&
               (isMp3Name(entry.name) || isWmaName(entry.name) || isWavName(entry.name));
    });
}

// Each track from its scratch name to its root name, in order; false once a move fails.
bool moveAll(FileSystem& fs, const std::u16string& deviceRoot,
             const std::u16string& temporaryFolder, const std::vector<TrackToPlace>& tracks,
             const PlacingOptions& options, PlacingResult& result) {
    for (std::size_t i = 0; i < tracks.size(); ++i) {
        if (options.beforeMove) {
            options.beforeMove(i);
        }
        if (moveTrack(fs, deviceRoot, temporaryFolder, tracks[i], TrackMove::Unpark)) {
            result.placed.push_back(i);
        } else if (options.leaveTakenNames &&
                   fs.errorKind(fs.lastError()) == ErrorKind::NameTaken) {
            result.nameTaken.push_back(i);
        } else {
            result.failed = true;
            result.error = fs.lastError();
            result.failedTrack = i;
            return false;
        }
        if (options.afterEach) {
            options.afterEach();
        }
    }
    return true;
}

// What is not on the card cannot be verified: a failed push ends the placing with the journal
// (invariant 13).
bool pushRoot(FileSystem& fs, const std::u16string& deviceRoot, PlacingResult& result) {
    if (fs.flushFolder(deviceRoot)) {
        return true;
    }
    result.failed = true;
    result.failedInFlush = true;
    result.error = fs.lastError();
    return false;
}

// A listing that runs newest first shows the one track placed last ahead of everything, so what
// stands before it on the card cannot be seen there: ask the driver. False when that failed.
bool askAboutOneTrack(FileSystem& fs, const std::u16string& deviceRoot,
                      const std::u16string& temporaryFolder, const TrackToPlace& track,
                      PlacingResult& result) {
    const auto beside = oneTrackListedFirstBesideOthers(fs, deviceRoot, track.rootName);
    const ListingProbe probe = beside.value_or(false)
                                   ? probeListing(fs, deviceRoot, temporaryFolder)
                                   : ListingProbe{beside.has_value(), fs.lastError(), false};
    if (!probe.ok) {
        result.failed = true;
        result.failedInRepair = true;
        result.error = probe.error;
        return false;
    }
    if (probe.newestFirst) {
        result.inOrder = false;
        result.listingDistrusted = true;
    }
    return true;
}

}  // namespace

PlacingResult placeInOrder(FileSystem& fs, const std::u16string& deviceRoot,
                           const std::u16string& temporaryFolder,
                           const std::vector<TrackToPlace>& tracks, const PlacingOptions& options,
                           int placeholderBudget) {
    PlacingResult result;
    if (!moveAll(fs, deviceRoot, temporaryFolder, tracks, options, result) ||
        !pushRoot(fs, deviceRoot, result)) {
        return result;
    }
    std::vector<TrackToPlace> placed;
    for (const std::size_t i : result.placed) {
        placed.push_back(tracks[i]);
    }

    OrderRepair repair(fs, deviceRoot, temporaryFolder);
    if (placeholderBudget >= 0) {
        repair.setPlaceholderBudget(placeholderBudget);
    }
    RepairResult repaired = repair.run(placed);
    result.repairMoves = repaired.moves;
    result.placeholders = repaired.placeholders;
    if (repaired.failed) {
        result.failed = true;
        result.error = repaired.errorCode;
        if (repaired.failedTrack) {
            result.failedTrack = result.placed[*repaired.failedTrack];
        }
        result.failedInRepair = true;
        return result;
    }
    if (repaired.moves > 0 && !pushRoot(fs, deviceRoot, result)) {
        return result;
    }
    result.inOrder = repaired.inOrder;
    result.listingDistrusted = repaired.listingDistrusted;
    if (result.inOrder && placed.size() == 1 &&
        !askAboutOneTrack(fs, deviceRoot, temporaryFolder, placed.front(), result)) {
        return result;
    }
    for (const std::size_t index : repaired.outOfPlace) {
        result.outOfPlace.push_back(result.placed[index]);
    }
    result.unlisted = std::move(repaired.unlisted);
    return result;
}

FailedStep placingFailure(const PlacingResult& placed, const Journal& journal,
                          const std::vector<std::size_t>& journalIndex) {
    const JobStep step = placed.failedInFlush    ? JobStep::FlushRoot
                         : placed.failedInRepair ? JobStep::RepairOrder
                                                 : JobStep::PlaceTrack;
    FailedStep failure{step, placed.error, std::nullopt};
    if (placed.failedTrack) {
        // With journalIndex {0, 2, 3}, failed track 1 is the journal's track 2, and its scratch
        // name is made from 2 as well.
        const std::size_t i = journalIndex[*placed.failedTrack];
        failure.track = TrackWhereabouts{journal.tracks[i].oldName, journal.tracks[i].newName,
                                         placed.failedInRepair ? u"" : scratchName(i)};
    }
    return failure;
}

}  // namespace cuiyu
