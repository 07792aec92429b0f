#pragma once
// The one routine that brings waiting tracks back into the root in a chosen order and makes the
// root keep it: the save's pass 2 and the recovery's finish or undo both end here, so the two
// can never disagree about what "in place" means. Each track moves from its scratch name in the
// temporary folder to its root name (TrackToPlace, CardLayout.h); then the root is read back and
// repaired (DirectoryOrder.h), and audio files no track list holds that stand between the tracks
// are named.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "orderwriter/DirectoryOrder.h"
#include "orderwriter/SaveOutcome.h"
#include "platform/FileSystem.h"

namespace cuiyu {

struct PlacingOptions {
    // Runs before a track's move (the save stamps it there); the index is into the tracks.
    std::function<void(std::size_t)> beforeMove;
    // Runs after each track, moved or not (progress).
    std::function<void()> afterEach;
    // A root name another file took meanwhile leaves the track waiting (recovery); without
    // it such a move fails the routine.
    bool leaveTakenNames = false;
};

struct PlacingResult {
    std::vector<std::size_t> placed;     // indexes of the tracks now in the root, in order
    std::vector<std::size_t> nameTaken;  // indexes left waiting: their name was taken
    bool failed = false;                 // a move or the repair failed (error tells why)
    int error = 0;
    std::optional<std::size_t> failedTrack;  // the track whose move failed, if one did
    bool failedInRepair = false;             // the repair's move, not the placing one, failed
    bool failedInFlush = false;              // the push of the root to the card failed
    bool inOrder = false;
    // The system's listing runs newest first over tracks placed in order (DirectoryOrder.h): the
    // card's order cannot be read back here, and nothing was moved for it.
    bool listingDistrusted = false;
    std::vector<std::size_t> outOfPlace;  // indexes of placed tracks out of order
    std::vector<std::u16string> unlisted;
    int repairMoves = 0;
    int placeholders = 0;
};

PlacingResult placeInOrder(FileSystem& fs, const std::u16string& deviceRoot,
                           const std::u16string& temporaryFolder,
                           const std::vector<TrackToPlace>& tracks, const PlacingOptions& options,
                           int placeholderBudget = -1);

struct Journal;

// What a placing that failed tells the user: the step (a placing move or the repair) and, where a
// track's move failed, that track in the journal's names. `journalIndex` gives each placed
// track's index in the journal.
FailedStep placingFailure(const PlacingResult& placed, const Journal& journal,
                          const std::vector<std::size_t>& journalIndex);

}  // namespace cuiyu
