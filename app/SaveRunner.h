#pragma once
// Runs one save job on a worker thread of its own, so that the window stays responsive and its
// progress bar moves. The job works on a copy of the rows; progress and the end come back to
// the window thread as signals.

#include <QObject>
#include <memory>
#include <string>
#include <vector>

#include "app/WorkerThread.h"
#include "orderwriter/SaveJob.h"
#include "platform/FileSystem.h"
#include "tracklist/TrackList.h"

namespace cuiyu {

class SaveRunner final : public QObject {
    Q_OBJECT

  public:
    // A running job is waited for when the runner goes.
    explicit SaveRunner(FileSystem& fs, QObject* parent = nullptr);

    // Starts a job unless one runs (then false).
    bool start(const std::u16string& deviceRoot, std::vector<TrackRow> rows, bool clearTags,
               bool keepNames = false);
    bool running() const { return worker_.running(); }
    // Blocks until the running job (if any) has ended.
    void wait() { worker_.wait(); }
    // wait(), then its progress and end delivered at once.
    void finish() { worker_.finish(); }
    // The report of the last job that ended.
    const SaveReport& report() const { return report_; }

  signals:
    void progressed(int done, int total);
    // On the window thread, after the worker has ended.
    void finished();

  private:
    void workerEnded();

    FileSystem& fs_;
    std::unique_ptr<SaveJob> job_;
    SaveReport report_;
    WorkerThread worker_;  // last: it waits for the job before the job goes
};

}  // namespace cuiyu
