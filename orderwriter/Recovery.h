#pragma once
// Recovery of a save that was cut short (program killed, card pulled): the journal in the
// temporary folder names every track's old and new name in list order, so the save can be
// finished (new names, list order) or undone (old names, old order). Both gather every journaled
// file from wherever it is (the root under its old or new name, or the temporary folder) and
// place it in the chosen order with the save's own routine (PlaceInOrder.h). Files in the
// temporary folder that no journal names (left by an earlier program) are moved back into the
// root, never over an existing file. A journal that cannot be trusted changes nothing: the
// waiting files come back under their scratch names only when the user asks for exactly that.
//
//   RecoveryJob job(fs); job.setDeviceRoot(root);
//   const RecoveryFinding found = job.inspect();
//   if (!found.nothingToDo()) { job.setMode(...); job.start(); }

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "orderwriter/CardLayout.h"
#include "orderwriter/SaveOutcome.h"
#include "platform/FileSystem.h"

namespace cuiyu {

struct Journal;
class CardLock;

inline constexpr char16_t kNothingToRecoverText[] = u"没有需要恢复的内容";

struct RecoveryFinding {
    bool unfinishedSave = false;      // a journal of a save that did not end
    std::size_t journaledTracks = 0;  // tracks the journal names
    // The journal's old order was read from a listing that ran newest first: an undo puts the
    // tracks back in that order, which need not be the card's.
    bool oldOrderUnknown = false;
    std::vector<std::u16string> strayFiles;  // files in the temporary folder no journal names
    bool temporaryFolderUnreadable = false;  // it exists but cannot be read
    // A link, junction, mount point or file stands under its name: nothing in it is touched.
    bool temporaryNotAFolder = false;
    bool journalDamaged = false;  // a journal file that cannot be trusted, or that disagrees
    // With a journal that can be read: the waiting files it does not account for (a scratch
    // name it has no track for, a track whose bytes are not those it recorded). The journal is
    // then not played back: it would give a file the wrong track's name and place.
    std::vector<std::u16string> disagreeing;
    // With a damaged journal: every file that waits in the temporary folder (scratch names).
    std::vector<std::u16string> waitingFiles;
    bool keptNames = false;  // the unfinished save keeps the names (a finish renames nothing)
    bool anotherJobRunning = false;  // a save or recovery of this card is at work right now
    bool nothingToDo() const {
        return !unfinishedSave && strayFiles.empty() && !temporaryFolderUnreadable &&
               !temporaryNotAFolder && !journalDamaged && !anotherJobRunning;
    }
};

enum class RecoveryMode {
    Finish,  // every track under its new name, in list order (the stamping is not redone)
    Undo,    // every track under its old name, in its old order
};

struct RecoveryReport {
    bool ok = false;  // every file placed and the temporary folder removed
    RecoveryMode mode = RecoveryMode::Finish;
    bool keptNames = false;          // the journal played back was of a save that keeps the names
    std::optional<Refusal> refusal;  // nothing changed (another job, a damaged journal, ...)
    std::optional<FailedStep> failure;     // stopped part-way; the journal stays
    std::vector<std::u16string> notMoved;  // files that could not be put back (they stay put)
    std::vector<std::u16string> notFound;  // journaled tracks found nowhere on the card
    // Rescue copies of a stopped tag cut that could not be played back: they may hold a track's
    // only bytes, so they stay in the temporary folder.
    std::vector<std::u16string> keptCopies;
    std::vector<std::u16string> outOfPlace;
    std::vector<std::u16string> unlisted;  // audio files no journal names, between the tracks
    // Files still in the temporary folder at the end, beyond notMoved and keptCopies: while any
    // waits, the journal stays.
    std::vector<std::u16string> stillWaiting;
    // The tracks were placed in order, but the system's listing runs newest first: the card's
    // order cannot be read back until it is mounted again (nothing was moved for the listing).
    bool listingDistrusted = false;
    // An undo of a save that read the old order from such a listing: the tracks went back in the
    // order the listing gave, which need not be the card's (listingDistrusted is set too).
    bool oldOrderUnknown = false;
    int tracksPlaced = 0;
    // The root names of the placed tracks, in the order they were placed: where the listing is
    // distrusted, the order the card holds as far as this job knows.
    std::vector<std::u16string> placedInOrder;
    int strayFilesMoved = 0;
    // A damaged journal, on request: files brought back under their scratch names, and the
    // journal itself put into the root under its own name (its text still shows most names).
    int scratchNamesKept = 0;
    bool damagedJournalInRoot = false;
    std::u16string message;  // Chinese, for the user's box (Messages.h)
};

class RecoveryJob {
  public:
    explicit RecoveryJob(FileSystem& fs = nativeFileSystem()) : fs_(fs) {}

    void setDeviceRoot(std::u16string deviceRoot) { deviceRoot_ = std::move(deviceRoot); }
    void setMode(RecoveryMode mode) { mode_ = mode; }
    // With a journal that cannot be trusted: bring the waiting files back into the root under
    // their scratch names ("CY000003.TRK"). Without it such a journal changes nothing.
    void setKeepScratchNames(bool keep) { keepScratchNames_ = keep; }

    // Looks, changes nothing.
    RecoveryFinding inspect();
    // Finishes or undoes the journaled save and moves stray files back. True when everything
    // was placed and the temporary folder is gone.
    [[nodiscard]] bool start();
    // The same under a lock the caller holds, or takes here and keeps (a recovery of many
    // folders keeps each folder's lock to its end).
    [[nodiscard]] bool start(CardLock& lock);
    const RecoveryReport& report() const { return report_; }

  private:
    RecoveryFinding look();
    // The waiting files the journal does not account for (RecoveryFinding::disagreeing).
    std::vector<std::u16string> disagreements(const Journal& journal,
                                              const std::vector<DirectoryEntry>& inside);
    // Clears the journal and removes the folder, unless a file still waits in it.
    bool finishUp(CardLock& lock);
    bool run(CardLock& lock);
    bool placeJournaledTracks(const Journal& journal);
    // Every journaled track found into the temporary folder; found tells which were.
    bool gatherTracks(const Journal& journal, bool rootHasNewNames, std::vector<bool>& found);
    // The found tracks placed in the mode's order and names.
    bool placeGathered(const Journal& journal, const std::vector<bool>& found);
    void moveBack(const std::vector<std::u16string>& names, int& counter);
    void removeRootPlaceholders();
    bool refuse(Refusal refusal);
    bool fail(JobStep step, int error, std::optional<TrackWhereabouts> track = std::nullopt);
    // A tag rewrite's leftover in the temporary folder: its track put back from it, or it goes.
    void putBackFromLeftover(const std::u16string& name);

    FileSystem& fs_;
    std::u16string deviceRoot_;
    RecoveryMode mode_ = RecoveryMode::Finish;
    bool keepScratchNames_ = false;
    RecoveryReport report_;
};

}  // namespace cuiyu
