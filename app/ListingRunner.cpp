#include "app/ListingRunner.h"

namespace cuiyu {

ListingRunner::ListingRunner(FileSystem& fs, QObject* parent)
    : QObject(parent), fs_(fs), worker_(this, [this] { workerEnded(); }) {}

bool ListingRunner::start(const std::u16string& deviceRoot, std::unique_ptr<TrackTagReader> tags,
                          std::unique_ptr<RecoveryJob> recovery) {
    if (running()) {
        return false;
    }
    tags_ = std::move(tags);
    recovery_ = std::move(recovery);
    recoveryReport_.reset();
    recovered_ = false;
    listing_ = {};
    list_.clear();
    unreadable_.reset();
    return worker_.start(QStringLiteral("Listing"), [this, deviceRoot] {
        // Only this thread touches the results until workerEnded, which runs after it.
        if (recovery_) {
            recovered_ = recovery_->start();
            recoveryReport_ = recovery_->report();
        }
        listing_ = filelists(deviceRoot, list_, *tags_, fs_);
        // No entry found: an empty folder, or none that can be read.
        if (!listing_.searchFoundEntries && !fs_.listFolder(deviceRoot)) {
            unreadable_ = fs_.lastError();
        }
    });
}

void ListingRunner::workerEnded() {
    recovery_.reset();
    tags_.reset();
    emit finished();
}

}  // namespace cuiyu
