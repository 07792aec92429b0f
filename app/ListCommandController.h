#pragma once
// The list commands: move, set position, rename (in the input box or in place), delete, the
// keyword arrangement, the column sort, a dragged row, opening a track, the order list's export
// and import, and the list's context menu that offers them. Each asks the core to change the
// model, shows what the core answered and then the list: a change of the list goes through one
// of these and nowhere else. The controller opens the list's context menu and takes its in-place
// edits itself, and keeps the history that undoes the edits (ListHistory).

#include <QObject>
#include <QString>
#include <Qt>
#include <functional>
#include <string>
#include <vector>

#include "app/WindowServices.h"
#include "tracklist/TrackList.h"

class QLineEdit;
class QMenu;
class QPushButton;
class TListView;

namespace cuiyu {

class ListHistory;
class ListPresenter;

class ListCommandController final : public QObject {
    Q_OBJECT

  public:
    // The controls the commands read and the menu offers.
    struct Controls {
        TListView* view;
        QLineEdit* keywordText;
        QPushButton* moveUp;
        QPushButton* moveDown;
        QPushButton* rename;
        QPushButton* setPosition;
        QPushButton* remove;
    };
    // The window's state the commands read and write.
    struct State {
        // The device root of the last read.
        const std::u16string& deviceRoot;
        // The keywords of the last keyword arrangement.
        std::vector<std::u16string>& keywords;
        // Direction of the next column sort: true ascending; one for every column.
        bool& nextSortAscending;
    };

    ListCommandController(TrackList& list, ListPresenter& presenter, const Controls& controls,
                          const State& state, WindowServices services, QObject* parent = nullptr);

    void moveUp();
    void moveDown();
    // Moves the selected track to the position typed in the input box.
    void setPosition();
    void arrangeByKeywords();
    void deleteSelected();
    // Renames the selected track to the name typed in the input box.
    void rename();
    // An in-place edit of a caption: renamed as the rename command renames.
    void renameInPlace(int row, const QString& text);
    // Writes the order list and opens it in a text editor.
    void exportOrderList();
    // Arranges the list by an order list file the user picks (the export of another card).
    void applyOrderList();
    void sortByColumn(int column);
    // The rows in pinyin order of `column` (0 file name, 1 title, 2 artist), ascending; the
    // column click's direction stays as it was.
    void sortByPinyin(int column);
    // The selected row dropped onto row targetRow: the same move as typing targetRow + 1 as its
    // position.
    void dropSelectedOnto(int targetRow);
    // Opens the selected track in the program the system associates with it.
    void openSelected();
    // Sorts the whole list with `sort` as one undoable step named `name`; the header shows
    // `column` sorted in `order` (none for -1). `sort` answers false when it left the list as it
    // was (nothing to record or show). Every sort of the list goes through here.
    void sortRows(const QString& name, const std::function<bool(TrackList&)>& sort, int column = -1,
                  Qt::SortOrder order = Qt::AscendingOrder);
    // The last edit put back, or done again (Ctrl+Z, Ctrl+Y): not while a save or a read runs.
    void undo();
    void redo();
    const ListHistory& history() const { return *history_; }
    // The list's context menu: undo and redo, the list commands, enabled as their buttons are,
    // and the pinyin sort of each column. The caller owns it.
    QMenu* makeMenu();

  signals:
    // A file of the card got another name (a rename, or its undo or redo) or went: the card's
    // order changed with it.
    void fileRenamed(const std::u16string& from, const std::u16string& to);
    void fileDeleted(const std::u16string& name);

  private:
    // False while the list cannot be edited: a save or a read runs, or the list is held.
    bool editable() const;
    // The rename command with an answer typed in the input box or in place.
    void renameTo(const QString& answer);

    TrackList& list_;
    ListPresenter& presenter_;
    Controls controls_;
    State state_;
    WindowServices services_;
    ListHistory* history_;
};

}  // namespace cuiyu
