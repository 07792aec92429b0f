/*
 * Hands one SaveJob at a time to the worker thread and brings its progress and its report back as
 * signals.
 */
#include "app/SaveRunner.h"

#include <QPointer>

namespace cuiyu {

SaveRunner::SaveRunner(FileSystem& fs, QObject* parent)
    : QObject(parent), fs_(fs), worker_(this, [this] { workerEnded(); }) {}

bool SaveRunner::start(const std::u16string& deviceRoot, std::vector<TrackRow> rows, bool clearTags,
                       bool keepNames) {
    if (running()) {
        return false;
    }
    job_ = std::make_unique<SaveJob>(fs_);
    job_->setDeviceRoot(deviceRoot);
    job_->setRows(std::move(rows));
    job_->setClearTags(clearTags);
    job_->setKeepNames(keepNames);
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
    // The worker uses this plain pointer, which stays valid while it runs: job_ is reset only in
    // workerEnded().
    SaveJob* job = job_.get();
    return worker_.start(QStringLiteral("SaveJob"), [job] { (void)job->start(); });
}

void SaveRunner::workerEnded() {
    // The report is taken over first, because the reset on the next line destroys the job that
    // holds it.
    report_ = job_->report();
    job_.reset();
    emit finished();
}

}  // namespace cuiyu
