#pragma once
// Whether the list's order is still only in the window: the names in order as the card held
// them at the last read (a save ends with one) against the rows as they stand now. An edit that
// is taken back by hand counts as none, whatever history the edits have. Before a read or a close
// would drop an unsaved order, the user is asked.

#include <QObject>
#include <string>
#include <vector>

#include "tracklist/TrackList.h"

class QWidget;

namespace cuiyu {

class Dialogs;

// The question before an unsaved order is dropped; No is its default answer.
inline constexpr char16_t kDiscardArrangementQuestion[] = u"当前排列还没有保存到卡上，是否放弃？";

class UnsavedGuard final : public QObject {
    Q_OBJECT

  public:
    UnsavedGuard(const TrackList& list, Dialogs& dialogs, QWidget* window,
                 QObject* parent = nullptr);

    // The list as it stands is the card's order: after every listing.
    void takeSnapshot();
    // The rows' names in order differ from the snapshot.
    bool unsaved() const { return unsaved_; }
    // True when nothing would be lost, or the user answered Yes to the question.
    bool mayDiscard();
    // Looks at the list again, after any change of it.
    void refresh();
    // A file of the card renamed or deleted from the list: the card's order holds the new name,
    // or no longer the file. Before the list shows the change.
    void fileRenamed(const std::u16string& from, const std::u16string& to);
    void fileDeleted(const std::u16string& name);

  signals:
    // unsaved() changed.
    void changed(bool unsaved);

  private:
    bool differs() const;

    const TrackList& list_;
    Dialogs& dialogs_;
    QWidget* window_;
    std::vector<std::u16string> snapshot_;
    bool unsaved_ = false;
};

}  // namespace cuiyu
