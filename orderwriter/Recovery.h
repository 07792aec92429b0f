#pragma once
// Recovery of a save that was cut short (program killed, card pulled): the journal in the
// temporary folder names every track's old and new name in list order, so the save can be
// finished (new names, list order) or undone (old names, old order). Both gather every journaled
// file from wherever it is (the root under its old or new name, or the temporary folder) and
// place it in the chosen order. Files in the temporary folder that no journal names (left by an
// earlier program) are moved back into the root, never over an existing file.
//
//   RecoveryJob job(fs); job.setDeviceRoot(root);
//   const RecoveryFinding found = job.inspect();
//   if (found.unfinishedSave || !found.strayFiles.empty()) { job.setMode(...); job.start(); }

#include <cstddef>
#include <string>
#include <vector>

#include "platform/FileSystem.h"

namespace cuiyu {

struct Journal;

inline constexpr char16_t kNothingToRecoverText[] = u"没有需要恢复的内容";

struct RecoveryFinding {
    bool unfinishedSave = false;             // a journal of a save that did not end
    std::size_t journaledTracks = 0;         // tracks the journal names
    std::vector<std::u16string> strayFiles;  // files in the temporary folder no journal names
    bool temporaryFolderUnreadable = false;  // it exists but cannot be read
    bool journalDamaged = false;             // a journal file that is not whole
    bool nothingToDo() const {
        return !unfinishedSave && strayFiles.empty() && !temporaryFolderUnreadable &&
               !journalDamaged;
    }
};

enum class RecoveryMode {
    Finish,  // every track under its new name, in list order (the stamping is not redone)
    Undo,    // every track under its old name, in its old order
};

struct RecoveryReport {
    bool ok = false;                       // every file placed and the temporary folder removed
    std::u16string message;                // Chinese, for the user's box
    std::vector<std::u16string> notMoved;  // files that could not be put back (they stay put)
    std::vector<std::u16string> notFound;  // journaled tracks found nowhere on the card
    // Rescue copies of a stopped tag cut that could not be played back: they may hold a track's
    // only bytes, so they stay in the temporary folder.
    std::vector<std::u16string> keptCopies;
    std::vector<std::u16string> outOfPlace;
    int tracksPlaced = 0;
    int strayFilesMoved = 0;
};

// True when the device root holds the journal of an unfinished save.
bool hasUnfinishedSave(const std::u16string& deviceRoot, FileSystem& fs = nativeFileSystem());

class RecoveryJob {
  public:
    explicit RecoveryJob(FileSystem& fs = nativeFileSystem()) : fs_(fs) {}

    void setDeviceRoot(std::u16string deviceRoot) { deviceRoot_ = std::move(deviceRoot); }
    void setMode(RecoveryMode mode) { mode_ = mode; }

    // Looks, changes nothing.
    RecoveryFinding inspect();
    // Finishes or undoes the journaled save and moves stray files back. True when everything
    // was placed and the temporary folder is gone.
    [[nodiscard]] bool start();
    const RecoveryReport& report() const { return report_; }

  private:
    bool placeJournaledTracks(const Journal& journal);
    // A tag rewrite's leftover in the temporary folder: its track put back from it, or it goes.
    void putBackFromLeftover(const std::u16string& name);
    void moveStrayFilesBack(const std::vector<std::u16string>& names);
    void composeMessage();

    FileSystem& fs_;
    std::u16string deviceRoot_;
    RecoveryMode mode_ = RecoveryMode::Finish;
    RecoveryReport report_;
};

}  // namespace cuiyu
