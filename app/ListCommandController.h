#pragma once
// The list commands: move, set position, rename (in the input box or in place), delete, the
// keyword arrangement, the column sort, a dragged row, opening a track, the order list's export
// and import, and the list's context menu that offers them. Each asks the core to change the
// model, shows what the core answered and then the list: a change of the list goes through one
// of these and nowhere else.

#include <QObject>
#include <QString>
#include <string>
#include <vector>

#include "app/WindowServices.h"
#include "tracklist/TrackList.h"

class QLineEdit;
class QMenu;
class QPushButton;
class TListView;

namespace cuiyu {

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
    // The list's context menu: the list commands, enabled as their buttons are, and the pinyin
    // sort of each column. The caller owns it.
    QMenu* makeMenu();

  private:
    // The rename command with an answer typed in the input box or in place.
    void renameTo(const QString& answer);

    TrackList& list_;
    ListPresenter& presenter_;
    Controls controls_;
    State state_;
    WindowServices services_;
};

}  // namespace cuiyu
