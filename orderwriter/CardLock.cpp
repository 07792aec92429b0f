/*
 * Takes and gives up a card's two holds in a fixed order: take() gets the advisory lock,
 * markTemporaryFolder() then adds the lock file, and release() undoes them in reverse. The free
 * functions turn the outcome of take() into a refusal or a plain yes or no.
 */
#include "orderwriter/CardLock.h"

#include "orderwriter/CardLayout.h"

namespace cuiyu {

// Invariant 1: nothing on the card changes unless the job holds this lock.
CardLock::Outcome CardLock::take() {
    held_ = fs_.lockExclusive(root_);
    if (held_) {
        return Outcome::Held;
    }
    error_ = fs_.lastError();
    return fs_.errorKind(error_) == ErrorKind::LockHeld ? Outcome::Busy : Outcome::Failed;
}

bool CardLock::markTemporaryFolder() {
    if (marked_) {
        return true;
    }
    const std::u16string path = inFolder(temporaryFolder(root_), kLockFileName);
    if (fs_.openFile(path, OpenMode::CreateNew) ||
        fs_.errorKind(fs_.lastError()) == ErrorKind::NameTaken) {
        marked_ = true;  // an existing one is a dead job's: the advisory lock is ours
        return true;
    }
    error_ = fs_.lastError();
    return false;
}

void CardLock::unmark() {
    if (marked_) {
        fs_.deleteFile(inFolder(temporaryFolder(root_), kLockFileName));
        marked_ = false;
    }
}

void CardLock::release() {
    // The file goes while the lock is still held; afterwards it could be the next holder's.
    unmark();
    held_.reset();
}

bool cardInUse(FileSystem& fs, const std::u16string& deviceRoot) {
    CardLock probe(fs, deviceRoot);
    // A failed take counts as not in use; the probe's destructor gives back a lock it got.
    return probe.take() == CardLock::Outcome::Busy;
}

std::optional<Refusal> takeForJob(CardLock& lock) {
    if (lock.held()) {
        return std::nullopt;
    }
    switch (lock.take()) {
        case CardLock::Outcome::Held:
            break;
        case CardLock::Outcome::Busy:
            return Refusal{RefusalKind::AnotherJobRunning};
        case CardLock::Outcome::Failed:
            return Refusal{RefusalKind::CardUnreadable, {}, lock.error()};
    }
    return std::nullopt;
}

}  // namespace cuiyu
