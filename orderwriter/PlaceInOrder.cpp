#include "orderwriter/PlaceInOrder.h"

#include "orderwriter/CardLayout.h"
#include "orderwriter/CardPaths.h"
#include "orderwriter/Journal.h"

namespace cuiyu {

PlacingResult placeInOrder(FileSystem& fs, const std::u16string& deviceRoot,
                           const std::u16string& temporaryFolder,
                           const std::vector<TrackToPlace>& tracks, const PlacingOptions& options,
                           int placeholderBudget) {
    PlacingResult result;
    std::vector<TrackToPlace> placed;
    for (std::size_t i = 0; i < tracks.size(); ++i) {
        if (options.beforeMove) {
            options.beforeMove(i);
        }
        if (moveTrack(fs, deviceRoot, temporaryFolder, tracks[i], TrackMove::Unpark)) {
            placed.push_back(tracks[i]);
            result.placed.push_back(i);
        } else if (options.leaveTakenNames &&
                   fs.errorKind(fs.lastError()) == ErrorKind::NameTaken) {
            result.nameTaken.push_back(i);
        } else {
            result.failed = true;
            result.error = fs.lastError();
            result.failedTrack = i;
            return result;
        }
        if (options.afterEach) {
            options.afterEach();
        }
    }
    // What is not on the card cannot be verified: a failed push ends the placing with the journal.
    if (!fs.flushFolder(deviceRoot)) {
        result.failed = true;
        result.failedInFlush = true;
        result.error = fs.lastError();
        return result;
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
    if (repaired.moves > 0 && !fs.flushFolder(deviceRoot)) {
        result.failed = true;
        result.failedInFlush = true;
        result.error = fs.lastError();
        return result;
    }
    result.inOrder = repaired.inOrder;
    result.listingDistrusted = repaired.listingDistrusted;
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
        const std::size_t i = journalIndex[*placed.failedTrack];
        failure.track = TrackWhereabouts{journal.tracks[i].oldName, journal.tracks[i].newName,
                                         placed.failedInRepair ? u"" : scratchName(i)};
    }
    return failure;
}

}  // namespace cuiyu
