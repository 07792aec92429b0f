#include "app/ListingRunner.h"

#include <QThread>

namespace cuiyu {

ListingRunner::ListingRunner(FileSystem& fs, QObject* parent) : QObject(parent), fs_(fs) {}

ListingRunner::~ListingRunner() {
    if (thread_ != nullptr) {
        thread_->wait();
        delete thread_;
    }
}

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
    thread_ = QThread::create([this, deviceRoot] {
        // Only this thread touches the results until workerEnded, which runs after it.
        if (recovery_) {
            recovered_ = recovery_->start();
            recoveryReport_ = recovery_->report();
        }
        listing_ = filelists(deviceRoot, list_, *tags_, fs_);
    });
    thread_->setObjectName(QStringLiteral("Listing"));
    connect(thread_, &QThread::finished, this, &ListingRunner::workerEnded, Qt::QueuedConnection);
    thread_->start();
    return true;
}

bool ListingRunner::running() const {
    return thread_ != nullptr;
}

void ListingRunner::wait() {
    if (thread_ != nullptr) {
        thread_->wait();
    }
}

void ListingRunner::workerEnded() {
    if (thread_ == nullptr) {
        return;
    }
    thread_->wait();
    delete thread_;
    thread_ = nullptr;
    recovery_.reset();
    tags_.reset();
    emit finished();
}

}  // namespace cuiyu
