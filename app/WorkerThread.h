#pragma once
// The worker lifecycle the save and the read share: one job at a time on a thread of its own,
// its end brought back to the owner's thread, the thread gone before the owner hears of it, and
// never a job cut off half-way by the program itself.

#include <QString>
#include <functional>

class QObject;
class QThread;

namespace cuiyu {

class WorkerThread {
  public:
    // `ended` runs on the thread of `owner`, which receives the end as a posted event (so that
    // QCoreApplication::sendPostedEvents(owner) delivers it at once).
    WorkerThread(QObject* owner, std::function<void()> ended);
    // Waits for a running job. Declared last in its owner, it goes first, before what the job
    // works on.
    ~WorkerThread();
    WorkerThread(const WorkerThread&) = delete;
    WorkerThread& operator=(const WorkerThread&) = delete;

    // Starts `job` on a thread named `name` unless one runs (then false).
    bool start(const QString& name, std::function<void()> job);
    bool running() const { return thread_ != nullptr; }
    // Blocks until the running job (if any) has ended; the end still comes as an event.
    void wait();
    // Blocks until the running job (if any) has ended and brings its end (and whatever else was
    // posted to the owner) at once rather than from the event loop.
    void finish();

  private:
    void threadFinished();

    QObject* owner_;
    std::function<void()> ended_;
    QThread* thread_ = nullptr;
};

}  // namespace cuiyu
