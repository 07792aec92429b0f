#pragma once
// The save and the recovery of every folder under a root: each folder is a save of its own (its
// own temporary folder, journal and verification, SaveJob.h), and its sub-folders are entries
// among its tracks, moved within it like tracks (a rename of the folder's entry, into that
// folder's temporary folder and back under the same name); nothing inside them is copied.
//
// The save takes every folder's lock before the first check and holds them to its end, checks
// and journals every folder before the first move anywhere (a refusal anywhere changes nothing
// anywhere, and names its folder), then places the folders one after another, the root first
// and each folder before its sub-folders. The recovery walks the same way: a folder's own
// recovery first brings back the sub-folders its save had parked, then they are looked into.
// SaveProtocol.md ("Many folders") gives the rules.
//
//   const auto found = cardFolders(fs, root);
//   CardSave save(fs); save.setFolders(...one FolderToSave per found folder...);
//   save.setKeepNames(keep); save.setFolderPlacement(FolderPlacement::First);
//   const bool verified = save.start();

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "orderwriter/Recovery.h"
#include "orderwriter/SaveJob.h"
#include "orderwriter/SavePlan.h"
#include "platform/FileSystem.h"
#include "tracklist/TrackList.h"

namespace cuiyu {

// A folder of the walk, with the sub-folders its save moves (in directory order).
struct CardFolder {
    std::u16string path;  // ends with the path separator
    std::vector<std::u16string> subFolders;
};

struct CardFolders {
    std::vector<CardFolder> folders;  // the root first, each folder before its sub-folders
    // The first folder that could not be read, and why (folders is then incomplete).
    std::optional<std::u16string> unreadable;
    int error = 0;
};

// The sub-folders of `folder` a save moves and a walk goes into, in directory order: folders of
// the card itself that are not hidden and not the temporary folder (invariant 12: never a link
// or a mount point). nullopt when the folder cannot be read.
std::optional<std::vector<std::u16string>> subFoldersOf(FileSystem& fs,
                                                        const std::u16string& folder);
// Every folder under `root` (itself included), walked as the card's save and recovery walk.
CardFolders cardFolders(FileSystem& fs, const std::u16string& root);

// What one folder's save is given.
struct FolderToSave {
    std::u16string path;  // ends with the path separator
    std::vector<TrackRow> rows;
    std::vector<std::u16string> subFolders;  // in the order wanted
};

struct FolderSaveReport {
    std::u16string path;
    SaveReport report;
    // Nothing was done for this folder: another folder was refused, or a save before it failed
    // (its journal may then still stand, waiting for recovery, where its folder was parked).
    bool skipped = false;
};

struct CardSaveReport {
    std::vector<FolderSaveReport> folders;  // one per folder given, in the same order
    std::optional<std::size_t> refused;     // the folder whose refusal stopped them all
    std::optional<std::size_t> failed;      // the folder whose failure stopped the rest
    bool verified() const;                  // every folder's order read back and right
};

class CardSave {
  public:
    explicit CardSave(FileSystem& fs = nativeFileSystem()) : fs_(fs) {}

    // The folders in the order to save them: each one before its sub-folders.
    void setFolders(std::vector<FolderToSave> folders) { folders_ = std::move(folders); }
    void setClearTags(bool clearTags) { clearTags_ = clearTags; }
    void setKeepNames(bool keepNames) { keepNames_ = keepNames; }
    void setFolderPlacement(FolderPlacement placement) { placement_ = placement; }
    void setYear(std::u16string year) { year_ = std::move(year); }
    // Steps done and steps in all, over every folder.
    void setProgressCallback(std::function<void(int done, int total)> progress) {
        progress_ = std::move(progress);
    }

    // The plan of each folder's save (also for a dry run).
    std::vector<PlannedTrack> plan(std::size_t folder) const;

    // True when every folder was verified.
    [[nodiscard]] bool start();
    const CardSaveReport& report() const { return report_; }

  private:
    SaveJob jobFor(const FolderToSave& folder) const;

    FileSystem& fs_;
    std::vector<FolderToSave> folders_;
    bool clearTags_ = false;
    bool keepNames_ = false;
    FolderPlacement placement_ = FolderPlacement::First;
    std::u16string year_;
    std::function<void(int, int)> progress_;
    CardSaveReport report_;
};

struct FolderRecoveryReport {
    std::u16string path;
    RecoveryFinding found;
    RecoveryReport report;
};

struct CardRecoveryReport {
    // The folders where something was found to recover, in the order of the walk.
    std::vector<FolderRecoveryReport> folders;
    std::optional<std::u16string> unreadable;  // a folder the walk could not read
    int error = 0;
    bool cancelled = false;  // no mode was chosen for a folder: the walk stopped there
    bool ok() const;
};

class CardRecovery {
  public:
    explicit CardRecovery(FileSystem& fs = nativeFileSystem()) : fs_(fs) {}

    void setDeviceRoot(std::u16string root) { root_ = std::move(root); }
    // Asked for each folder with an unfinished save; nullopt stops the walk there.
    void setModeChooser(
        std::function<std::optional<RecoveryMode>(const std::u16string&, const RecoveryFinding&)>
            choose) {
        choose_ = std::move(choose);
    }
    void setKeepScratchNames(bool keep) { keepScratchNames_ = keep; }

    // True when every folder with something to recover was recovered.
    [[nodiscard]] bool start();
    const CardRecoveryReport& report() const { return report_; }

  private:
    FileSystem& fs_;
    std::u16string root_;
    std::function<std::optional<RecoveryMode>(const std::u16string&, const RecoveryFinding&)>
        choose_;
    bool keepScratchNames_ = false;
    CardRecoveryReport report_;
};

}  // namespace cuiyu
