#pragma once
// Reads a card on a worker thread of its own, as SaveRunner saves one: first the recovery of an
// unfinished save when the user asked for one, then the listing. A recovery of a few hundred
// tracks or a listing of thousands takes seconds, and the window must not freeze meanwhile. The
// listing fills a list of the runner's own; the window takes it when the end comes back to the
// window thread as a signal.

#include <QObject>
#include <memory>
#include <optional>
#include <string>

#include "app/WorkerThread.h"
#include "orderwriter/Recovery.h"
#include "platform/FileSystem.h"
#include "tracklist/Listing.h"
#include "tracklist/TagReader.h"
#include "tracklist/TrackList.h"

namespace cuiyu {

class ListingRunner final : public QObject {
    Q_OBJECT

  public:
    // A running read is waited for when the runner goes: its tag objects and file system
    // outlive it.
    explicit ListingRunner(FileSystem& fs, QObject* parent = nullptr);

    // Starts a read of `deviceRoot` through `tags` unless one runs (then false). `recovery`, set
    // up with its device root and mode, runs first.
    bool start(const std::u16string& deviceRoot, std::unique_ptr<TrackTagReader> tags,
               std::unique_ptr<RecoveryJob> recovery = nullptr);
    bool running() const { return worker_.running(); }
    // Blocks until the running read (if any) has ended; finished() still comes as a signal.
    void wait() { worker_.wait(); }
    // wait(), then finished() delivered at once.
    void finish() { worker_.finish(); }

    // The results of the last read that ended.
    const ListingResult& listing() const { return listing_; }
    TrackList takeList() { return std::move(list_); }
    // Set when the listing could not read the folder at all (the card taken out): the system's
    // code. An empty folder is read.
    const std::optional<int>& unreadable() const { return unreadable_; }
    // Set when the read ran a recovery: its report and whether it succeeded.
    const std::optional<RecoveryReport>& recoveryReport() const { return recoveryReport_; }
    bool recovered() const { return recovered_; }

  signals:
    // On the window thread, after the worker has ended.
    void finished();

  private:
    void workerEnded();

    FileSystem& fs_;
    std::unique_ptr<TrackTagReader> tags_;
    std::unique_ptr<RecoveryJob> recovery_;
    ListingResult listing_;
    TrackList list_;
    std::optional<int> unreadable_;
    std::optional<RecoveryReport> recoveryReport_;
    bool recovered_ = false;
    WorkerThread worker_;  // last: it waits for the read before what the read fills goes
};

}  // namespace cuiyu
