#pragma once
// The save: makes the card's root folder hold the listed tracks in list order, under names that
// begin with their positions. Every track leaves the root for the temporary folder and comes back
// in list order, since a player plays the root's directory entries in the order they stand.
//
//   SaveJob job(fs);
//   job.setDeviceRoot(root); job.setRows(list.rows()); job.setClearTags(ticked);
//   job.setProgressCallback(...);   // called from the thread that runs start()
//   const bool verified = job.start();
//   show(job.report());
//
// Before the first move it checks everything it can and refuses without changing anything. It
// writes a journal into the temporary folder first, so that a save cut short by a crash or a
// pulled card can be finished or undone (Recovery.h). After the moves it reads the root back and
// repairs the order where the file system put an entry elsewhere.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "orderwriter/SavePlan.h"
#include "platform/FileSystem.h"
#include "tracklist/TrackList.h"

namespace cuiyu {

struct Journal;

inline constexpr char16_t kTemporaryFolderName[] = u"cytempfile";
inline constexpr char16_t kSaveConfirmationText[] =
    u"是否确认保存排序结果？此过程中请勿插拔USB设备！";
inline constexpr char16_t kSaveDoneText[] =
    u"曲目排序已经完成，如果次序出现不正确情况请重新再排一次！";
inline constexpr char16_t kTemporaryFolderFailedText[] = u"排序出错，请检查内存卡是否设为只读？";

// The temporary folder of a device root (device root + "cytempfile", no separator at the end).
std::u16string temporaryFolder(const std::u16string& deviceRoot);

enum class SaveOutcome {
    Verified,      // the root holds the tracks in list order under their new names
    OrderNotKept,  // every file is in the root under its new name, but the folder does not keep
                   // the list order (outOfPlace names the tracks)
    Refused,       // nothing on the card changed; message says why
    Failed,        // stopped part-way; the journal stays so that recovery can finish or undo
};

struct SaveReport {
    SaveOutcome outcome = SaveOutcome::Refused;
    std::u16string message;                  // Chinese, for the user's box
    std::vector<std::u16string> missing;     // rows whose file was not on the card (skipped)
    std::vector<std::u16string> outOfPlace;  // new names of tracks out of list order
    int repairMoves = 0;                     // extra moves the order repair made
    int placeholders = 0;                    // placeholder files the repair made (all removed)
};

class SaveJob {
  public:
    explicit SaveJob(FileSystem& fs = nativeFileSystem()) : fs_(fs) {}

    void setDeviceRoot(std::u16string deviceRoot) { deviceRoot_ = std::move(deviceRoot); }
    // A copy of the list's rows, taken once: later edits of the list do not reach the job.
    void setRows(std::vector<TrackRow> rows) { rows_ = std::move(rows); }
    // The tag stamping of MP3 and WMA files.
    void setClearTags(bool clearTags) { clearTags_ = clearTags; }
    // The year written into stamped tags; the current local year unless set.
    void setYear(std::u16string year) { year_ = std::move(year); }
    // Called after each step with the steps done and the steps in all.
    void setProgressCallback(std::function<void(int done, int total)> progress) {
        progress_ = std::move(progress);
    }

    // The names the save will give (also for a dry run).
    std::vector<PlannedTrack> plan() const { return planSave(rows_); }

    // True only for SaveOutcome::Verified.
    [[nodiscard]] bool start();
    const SaveReport& report() const { return report_; }

  private:
    // The checks made before anything changes, and the journal they lead to.
    bool prepare(const std::vector<PlannedTrack>& plan, Journal& journal,
                 std::vector<std::size_t>& planIndex);
    void refuse(std::u16string message);
    bool fail(const std::u16string& what, int error);
    // The journal and the temporary folder go once every track is in place.
    bool finishJournal(const std::u16string& temporary);

    FileSystem& fs_;
    std::u16string deviceRoot_;
    std::vector<TrackRow> rows_;
    bool clearTags_ = false;
    std::u16string year_;
    std::function<void(int, int)> progress_;
    SaveReport report_;
};

}  // namespace cuiyu
