#pragma once
// Runs one save job on a worker thread of its own, so that the window stays responsive and its
// progress bar moves. The job works on a copy of the rows; progress and the end come back to
// the window thread as signals.

#include <QObject>
#include <memory>
#include <string>
#include <vector>

#include "orderwriter/SaveJob.h"
#include "platform/FileSystem.h"
#include "tracklist/TrackList.h"

class QThread;

namespace cuiyu {

class SaveRunner final : public QObject {
    Q_OBJECT

  public:
    explicit SaveRunner(FileSystem& fs, QObject* parent = nullptr);
    // Waits for a running job: a job is never cut off half-way by the program itself.
    ~SaveRunner() override;
    SaveRunner(const SaveRunner&) = delete;
    SaveRunner& operator=(const SaveRunner&) = delete;

    // Starts a job unless one runs (then false).
    bool start(const std::u16string& deviceRoot, std::vector<TrackRow> rows, bool clearTags);
    bool running() const;
    // Blocks until the running job (if any) has ended.
    void wait();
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
    QThread* thread_ = nullptr;
    SaveReport report_;
};

}  // namespace cuiyu
