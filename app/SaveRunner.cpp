#include "app/SaveRunner.h"

#include <QPointer>
#include <QThread>

namespace cuiyu {

SaveRunner::SaveRunner(FileSystem& fs, QObject* parent) : QObject(parent), fs_(fs) {}

SaveRunner::~SaveRunner() {
    if (thread_ != nullptr) {
        thread_->wait();
        delete thread_;
    }
}

bool SaveRunner::start(const std::u16string& deviceRoot, std::vector<TrackRow> rows,
                       bool clearTags) {
    if (running()) {
        return false;
    }
    job_ = std::make_unique<SaveJob>(fs_);
    job_->setDeviceRoot(deviceRoot);
    job_->setRows(std::move(rows));
    job_->setClearTags(clearTags);
    QPointer<SaveRunner> self(this);
    job_->setProgressCallback([self](int done, int total) {
        // Queued: the worker never waits for the window thread.
        QMetaObject::invokeMethod(
            self.data(),
            [self, done, total] {
                if (self) {
                    emit self->progressed(done, total);
                }
            },
            Qt::QueuedConnection);
    });
    SaveJob* job = job_.get();
    thread_ = QThread::create([job] { (void)job->start(); });
    thread_->setObjectName(QStringLiteral("SaveJob"));
    connect(thread_, &QThread::finished, this, &SaveRunner::workerEnded, Qt::QueuedConnection);
    thread_->start();
    return true;
}

bool SaveRunner::running() const {
    return thread_ != nullptr;
}

void SaveRunner::wait() {
    if (thread_ != nullptr) {
        thread_->wait();
    }
}

void SaveRunner::workerEnded() {
    if (thread_ == nullptr) {
        return;
    }
    thread_->wait();
    delete thread_;
    thread_ = nullptr;
    report_ = job_->report();
    job_.reset();
    emit finished();
}

}  // namespace cuiyu
