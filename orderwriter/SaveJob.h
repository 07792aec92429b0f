#pragma once
// The save: makes the card's root folder hold the listed tracks in list order, under names that
// begin with their positions, or under their own names when the names are kept (the plan's new
// name is then the old one; nothing else differs). Every track leaves the root for the temporary
// folder and comes back in list order, since a player plays the root's directory entries in the
// order they stand. The protocol and its rules: SaveProtocol.md.
//
//   SaveJob job(fs);
//   job.setDeviceRoot(root); job.setRows(list.rows()); job.setClearTags(ticked);
//   job.setKeepNames(keep);
//   job.setProgressCallback(...);   // called from the thread that runs start()
//   const bool verified = job.start();
//   show(job.report());
//
// A save of many folders (CardSave.h) runs each folder's job in two halves, so that every
// folder is checked and journaled before the first move anywhere: prepare() (phases 0 to 4,
// under a lock the caller holds), then complete(), or withdraw() to undo what prepare made.
//
// Phases, one function each: check the card (refuse before touching), write the journal,
// park all, place in order (stamping on the way) with the verify-and-repair, finish up.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "orderwriter/CardLayout.h"
#include "orderwriter/Journal.h"
#include "orderwriter/SaveOutcome.h"
#include "orderwriter/SavePlan.h"
#include "orderwriter/TrackFingerprint.h"
#include "platform/FileSystem.h"
#include "tracklist/TrackList.h"

namespace cuiyu {

class CardLock;

inline constexpr char16_t kSaveConfirmationText[] =
    u"是否确认保存排序结果？此过程中请勿插拔USB设备！";
inline constexpr char16_t kSaveDoneText[] =
    u"曲目排序已经完成，如果次序出现不正确情况请重新再排一次！";
inline constexpr char16_t kTemporaryFolderFailedText[] = u"排序出错，请检查内存卡是否设为只读？";
inline constexpr char16_t kAnotherSaveRunningText[] = u"另一个保存正在进行";

enum class SaveOutcome {
    Verified,  // the root holds the tracks in list order under their new names (kept or numbered)
    OrderNotKept,  // every file is in the root under its new name, but the folder does not keep
                   // the list order (outOfPlace and unlisted name the tracks)
    Refused,       // nothing on the card changed; refusal says why
    Failed,        // stopped part-way; the journal stays so that recovery can finish or undo
    // Every file is in the root under its new name, placed in list order, but the system lists
    // the folder newest first from its own memory: the order on the card cannot be read back
    // until the card is mounted again, and nothing was moved for that listing.
    ListingDistrusted,
};

struct SaveReport {
    SaveOutcome outcome = SaveOutcome::Refused;
    std::optional<Refusal> refusal;          // Refused
    std::optional<FailedStep> failure;       // Failed
    std::vector<std::u16string> missing;     // rows whose file was not on the card (skipped)
    std::vector<std::u16string> outOfPlace;  // new names of tracks out of list order
    // Audio files the list does not hold that stand between the tracks (added meanwhile).
    std::vector<std::u16string> unlisted;
    std::vector<UnstampedTrack> unstamped;  // tracks whose tags were not rewritten
    bool keptNames = false;                 // the save kept the names (else it numbered them)
    // A clean-up step after the journal was gone that failed: the order stands, and the next
    // save or recovery of the card clears what was left.
    std::optional<FailedStep> cleanupFailed;
    int repairMoves = 0;     // extra moves the order repair made
    int placeholders = 0;    // placeholder files the repair made (all removed)
    std::u16string message;  // Chinese, for the user's box (Messages.h)
};

class SaveJob {
  public:
    explicit SaveJob(FileSystem& fs = nativeFileSystem()) : fs_(fs) {}

    void setDeviceRoot(std::u16string deviceRoot) { deviceRoot_ = std::move(deviceRoot); }
    // A copy of the list's rows, taken once: later edits of the list do not reach the job.
    void setRows(std::vector<TrackRow> rows) { rows_ = std::move(rows); }
    // The clear-tags option: each MP3 and WMA track is stamped where it waits (TagStamping.h).
    void setClearTags(bool clearTags) { clearTags_ = clearTags; }
    // Every track keeps its name; only the order changes.
    void setKeepNames(bool keepNames) { keepNames_ = keepNames; }
    // Sub-folders of the root, in this order, placed before or after the tracks. Each keeps its
    // name; only its entry moves, into the temporary folder and back, never what it holds.
    void setFolders(std::vector<std::u16string> folders, FolderPlacement placement) {
        folders_ = std::move(folders);
        placement_ = placement;
    }
    bool keepNames() const { return keepNames_; }
    // The year written into stamped tags; the current local year unless set.
    void setYear(std::u16string year) { year_ = std::move(year); }
    // Called after each step with the steps done and the steps in all.
    void setProgressCallback(std::function<void(int done, int total)> progress) {
        progress_ = std::move(progress);
    }

    // The names the save will give (also for a dry run).
    std::vector<PlannedTrack> plan() const {
        return withFolders(planSave(rows_, keepNames_), folders_, placement_);
    }

    // True only for SaveOutcome::Verified (unstamped tracks may still be named).
    [[nodiscard]] bool start();
    const SaveReport& report() const { return report_; }
    // The plan the last start() followed (empty before the first).
    const std::vector<PlannedTrack>& followedPlan() const { return plan_; }

    // The first half of start(): the checks, the temporary folder, the journal and the room for
    // the new names, under `lock`, which the caller holds (or which is taken here) until
    // complete() or withdraw() has run. False when refused: nothing changed, report() says why.
    [[nodiscard]] bool prepare(CardLock& lock);
    // The second half, after a prepare() that succeeded: the moves, the verification, the clear.
    [[nodiscard]] bool complete();
    // After a prepare() that succeeded, instead of complete(): what prepare made goes again
    // (another folder of the same card was refused). The outcome is Refused, with no refusal of
    // its own.
    void withdraw();
    // The steps complete() will report progress over (two per moving entry), after prepare().
    int totalSteps() const { return total_; }

  private:
    struct Moving;  // a track that moves, with its plan index
    bool checkCard(std::vector<Moving>& moving, bool& temporaryExists);
    // The listed tracks found in the root; the rows whose file is not there go to the report.
    std::vector<Moving> findMovingTracks(const std::vector<DirectoryEntry>& entries);
    // The new names against what stays in the root, and their lengths.
    bool checkNewNames(const std::vector<DirectoryEntry>& entries,
                       const std::vector<Moving>& moving, bool& temporaryExists);
    // What an existing temporary folder holds.
    bool checkTemporaryFolder();
    // What the journal records of a track's bytes, where they stay as they are until it is back.
    std::optional<TrackFingerprint> fingerprintFor(const std::u16string& name);
    // The journal of the tracks that move; planIndex gives each one's index in the plan.
    Journal buildJournal(const std::vector<Moving>& moving, std::vector<std::size_t>& planIndex);
    bool makeTemporaryFolder(CardLock& lock, bool temporaryExists);
    bool writeTheJournal(Journal& journal);
    bool holdRoomForNewNames(const Journal& journal);
    bool parkAll(const Journal& journal, std::vector<bool>& waiting);
    bool placeAll(const Journal& journal, const std::vector<bool>& waiting,
                  const std::vector<std::size_t>& planIndex);
    // Clears the journal, then the rest of the temporary folder (invariant 10).
    bool finishUp(CardLock& lock);
    // Undoes what the checks made (the journal, the folder) and reports the refusal.
    bool refuse(Refusal refusal);
    // A failed write before the first move, refused as read-only, full or unwritable.
    bool refuseWrite(int error);
    bool fail(JobStep step, int error, std::optional<TrackWhereabouts> track = std::nullopt);
    void step();

    FileSystem& fs_;
    std::u16string deviceRoot_;
    std::vector<TrackRow> rows_;
    bool clearTags_ = false;
    bool keepNames_ = false;
    std::vector<std::u16string> folders_;
    FolderPlacement placement_ = FolderPlacement::First;
    std::u16string year_;
    std::function<void(int, int)> progress_;
    SaveReport report_;

    // Per run.
    std::vector<PlannedTrack> plan_;
    std::u16string temporary_;
    bool madeFolder_ = false;
    bool wroteJournal_ = false;
    std::vector<std::u16string> leftovers_;  // a finished job's marker or draft, no journal
    CardLock* lock_ = nullptr;
    std::optional<Journal> journal_;  // from prepare() to complete()
    std::vector<std::size_t> planIndex_;
    int done_ = 0;
    int total_ = 0;
};

}  // namespace cuiyu
