#pragma once
// Reads a card into the list: a card that holds an unfinished save (or files left in the
// temporary folder) is first offered its recovery; the recovery and the listing then run on a
// worker thread, the commands held meanwhile, and the list shows when they end. A listing that
// cannot read the folder (the card taken out) keeps the list that was shown and says why. The
// reader keeps the card's order as read (UnsavedGuard) and follows the card (CardPresence); the
// track count says when the order is not on the card yet or the card is out.

#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/WindowServices.h"
#include "tracklist/TrackList.h"

namespace cuiyu {

class CardPresence;
class CommandHold;
class ListPresenter;
class ListingRunner;
class ProgressPanel;
class RecoveryJob;
class UnsavedGuard;

class CardReader final : public QObject {
    Q_OBJECT

  public:
    // `trackCount` is the window's count of the rows of the last listing whose search found any
    // entry.
    CardReader(TrackList& list, std::int32_t& trackCount, ListPresenter& presenter,
               CommandHold& commands, ProgressPanel& progress, WindowServices services,
               QObject* parent = nullptr);

    // Reads the card at `deviceRoot` unless a read runs.
    void read(const std::u16string& deviceRoot);
    // read(), and `then` once its list shows (also when a read that runs already ends first);
    // not after a listing that could not read the folder.
    void read(const std::u16string& deviceRoot, std::function<void()> then);
    // read(), then the rows put in the order of `names` (the new names a save placed, in list
    // order), where the system lists the card newest first and its listing is not the card's
    // order; rows the names miss follow in the listing's order.
    void readInOrder(const std::u16string& deviceRoot, std::vector<std::u16string> names);
    bool reading() const;
    // Blocks until a running read has ended and shows its result.
    void waitForListing();
    // Blocks until a running read has ended; its list still shows from the event loop.
    void wait();
    // The window has closed: a read that ends later shows nothing.
    void windowClosed() { windowClosed_ = true; }

    // The card's order as last read, against the list's.
    UnsavedGuard& guard() { return *guard_; }
    // The card of the list shown.
    CardPresence& presence() { return *presence_; }

  signals:
    // A read started: the track count gives way to the read's notice.
    void started();

  private:
    // The recovery the user asked for, set up to run before the listing; nullptr for none.
    std::unique_ptr<RecoveryJob> offerRecovery(const std::u16string& deviceRoot);
    // Before the recovery's questions: the list no longer shows the last card's tracks.
    void clearList();
    // What the user is told once the list shows, after a recovery offer was declined.
    static QString declinedText(std::size_t waiting, bool tracks);
    void listingEnded();
    // The list's rows in the order of `names`, the rows they miss after them as they stood.
    void arrangeAs(const std::vector<std::u16string>& names);
    // The track count's note: the order not saved, the card out.
    void showNote();

    TrackList& list_;
    std::int32_t& trackCount_;
    ListPresenter& presenter_;
    CommandHold& commands_;
    ProgressPanel& progress_;
    WindowServices services_;
    ListingRunner* runner_;
    // What a read does once its list shows (the read button enables the save).
    std::function<void()> afterListing_;
    std::vector<std::u16string> writtenOrder_;  // readInOrder's names, for the listing under way
    // The folder the running read lists.
    std::u16string readRoot_;
    // Shown once the list shows: a declined recovery offer.
    QString declined_;
    UnsavedGuard* guard_;
    CardPresence* presence_;
    bool windowClosed_ = false;
};

}  // namespace cuiyu
