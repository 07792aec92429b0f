#pragma once
// What a save or a recovery ended with, as data: the refusal and the names it concerns, the
// step that failed with its error and track, the tracks left unstamped. Messages.h turns them
// into the user's Chinese texts; the window and the command line add only their own hint.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "orderwriter/TagStamping.h"

namespace cuiyu {

// Why a job changed nothing.
enum class RefusalKind {
    NoDeviceRoot,
    EmptyList,
    NoListedTrackOnCard,        // names: the rows
    CardUnreadable,             // error
    AnotherJobRunning,          // a save or recovery of this card is at work
    TemporaryNameTaken,         // a file or link has the temporary folder's name
    TemporaryFolderUnreadable,  // error
    TemporaryFolderHoldsFiles,  // names: what it holds
    UnfinishedSave,
    NameClash,       // names: new names an entry that stays already has
    NameTooLong,     // names; byteLimit where the file system told one
    RootFull,        // slots the new names need beyond the old ones; error
    CardFull,        // no free room for data on the card at all; error
    ReadOnly,        // error (a read-only card, or no permission)
    CannotWrite,     // error: another failure before the first move
    JournalDamaged,  // recovery: names: the files that wait in the temporary folder
    // recovery: names: the waiting files the journal does not account for (an unknown scratch
    // name, or bytes other than those it recorded)
    JournalDisagrees,
};

struct Refusal {
    Refusal() = default;
    Refusal(RefusalKind what, std::vector<std::u16string> concerned = {}, int code = 0,
            std::size_t bytes = 0, std::size_t slotsWanted = 0)
        : kind(what),
          names(std::move(concerned)),
          error(code),
          byteLimit(bytes),
          slotsNeeded(slotsWanted) {}

    RefusalKind kind = RefusalKind::CannotWrite;
    std::vector<std::u16string> names;
    int error = 0;
    std::size_t byteLimit = 0;    // NameTooLong: 0 when only FAT's 255 units apply
    std::size_t slotsNeeded = 0;  // RootFull
};

// The step of a job that failed after its first change.
enum class JobStep {
    PrepareFolder,  // the temporary folder or the lock file
    WriteJournal,
    ParkTrack,  // a track into the temporary folder
    MarkNewNames,
    PlaceTrack,  // a track back into the root under its root name
    RepairOrder,
    FlushRoot,  // pushing the root's new entries to the card
    ClearJournal,
    RemoveTemporaryFolder,
};

// A track by the names the user knows, and where it is now.
struct TrackWhereabouts {
    std::u16string oldName;
    std::u16string newName;
    std::u16string waitingAs;  // its scratch name in the temporary folder, when it waits there
};

struct FailedStep {
    JobStep step = JobStep::WriteJournal;
    int error = 0;
    std::optional<TrackWhereabouts> track;
};

// A track whose tags were not rewritten.
struct UnstampedTrack {
    std::u16string name;  // its name now (the new name)
    StampResult result;
};

}  // namespace cuiyu
