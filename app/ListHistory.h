#pragma once
// The undo history of the list's edits, on Qt's undo stack. An order edit (move, position, sort,
// keyword arrangement, drag, order list) is kept as the order before and after it, by caption; a
// rename as its two names, and its undo renames the file back. A delete is for good and leaves
// no step: the steps before it still put the other rows back, and a rename of the deleted file
// is passed by. A step that cannot be undone (the card refused the rename) says so and stays
// the next one to undo, so the history never claims what the card does not show. Reading a
// card starts afresh.

#include <QObject>
#include <QString>
#include <QUndoStack>
#include <Qt>
#include <functional>
#include <string>

#include "app/WindowServices.h"
#include "tracklist/ListUndo.h"
#include "tracklist/TrackList.h"

namespace cuiyu {

class ListPresenter;
class ListStep;

class ListHistory final : public QObject {
    Q_OBJECT

  public:
    // Steps kept: the oldest go first.
    static constexpr int kStepLimit = 100;

    ListHistory(TrackList& list, ListPresenter& presenter, const std::u16string& deviceRoot,
                WindowServices services, QObject* parent = nullptr);

    // An order edit just made, `before` being the order it started from; nothing is kept when the
    // order stayed as it was. A sort names the column and order the header shows for it.
    void orderChanged(const QString& name, const ListOrder& before, int sortedColumn = -1,
                      Qt::SortOrder sortOrder = Qt::AscendingOrder);
    // A rename just made on the card: the row captioned `from` is now `to`.
    void renamed(const std::u16string& from, const std::u16string& to);

    bool canUndo() const { return stack_.canUndo(); }
    bool canRedo() const { return stack_.canRedo(); }
    // "撤销 曲目向上", "重做 改文件名"; "撤销", "重做" with no step.
    QString undoText() const;
    QString redoText() const;
    void undo();
    void redo();
    void clear();

  signals:
    // An undo or a redo renamed a file of the card.
    void fileRenamed(const std::u16string& from, const std::u16string& to);

  private:
    friend class ListStep;
    // Shows a step's order, with the header's sort when it is the sort's own.
    void showOrder(const ListOrder& order, int sortedColumn, Qt::SortOrder sortOrder);
    // Renames the file of row `from` to `to` for an undo or a redo. When the card refused, says
    // why and marks the step failed; a row gone (deleted since) makes the step obsolete.
    void renameBack(const std::u16string& from, const std::u16string& to, bool undoing,
                    ListStep& step);

    TrackList& list_;
    ListPresenter& presenter_;
    const std::u16string& deviceRoot_;
    WindowServices services_;
    QUndoStack stack_;
    // Set by a step that could not be applied: the stack is moved back over it.
    bool failed_ = false;
    // Set while the stack is moved back: the steps do nothing.
    bool replaying_ = false;
};

}  // namespace cuiyu
