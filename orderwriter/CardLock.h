#pragma once
// One save or recovery per card at a time. Two holds: an advisory lock on the device root
// (FileSystem::lockExclusive: it excludes other processes and other jobs of this one, and the
// system gives it up when its holder dies), and, once the temporary folder exists, the lock file
// in it, made by an exclusive create, so that the card itself shows a job at work. A lock file
// found while the advisory lock is free was left by a job that died: the new holder takes it
// over.

#include <memory>
#include <optional>
#include <string>

#include "orderwriter/SaveOutcome.h"
#include "platform/FileSystem.h"

namespace cuiyu {

class CardLock {
  public:
    CardLock(FileSystem& fs, std::u16string deviceRoot) : fs_(fs), root_(std::move(deviceRoot)) {}
    ~CardLock() { release(); }
    CardLock(const CardLock&) = delete;
    CardLock& operator=(const CardLock&) = delete;

    enum class Outcome { Held, Busy, Failed };
    Outcome take();
    // Makes (or takes over) the lock file; the temporary folder must exist. False with
    // error() set when it cannot be made.
    bool markTemporaryFolder();
    // Deletes the lock file, so that the temporary folder can go; the lock stays held until the
    // folder is gone too.
    void unmark();
    // Deletes the lock file and gives the lock up.
    void release();
    int error() const { return error_; }
    // Whether take() succeeded and the lock has not been given up since.
    bool held() const { return held_ != nullptr; }

  private:
    FileSystem& fs_;
    std::u16string root_;
    std::unique_ptr<FileLock> held_;
    bool marked_ = false;
    int error_ = 0;
};

// Takes the lock for a save or a recovery (unless it is held already: a save of many folders
// takes every folder's lock before the first check); what the job refuses with when it cannot.
std::optional<Refusal> takeForJob(CardLock& lock);

// True when a save or recovery holds the card's lock right now (a look: taken and given back).
bool cardInUse(FileSystem& fs, const std::u16string& deviceRoot);

}  // namespace cuiyu
