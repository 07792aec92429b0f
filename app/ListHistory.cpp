/*
 * Keeps the list's edits as steps on a QUndoStack and plays them back. An edit is reported after
 * it has been made, so pushing its step changes nothing; a later undo or redo runs the step, which
 * calls back into ListHistory to restore an order or rename a file. The stack cannot learn from a
 * step how it went, so a step reports failure through failed_, or marks itself obsolete to be
 * dropped. The undo and redo loops read both and set the stack's position to match.
 */
#include "app/ListHistory.h"

#include <QUndoCommand>
#include <utility>

#include "app/ListPresenter.h"
#include "app/QtText.h"

namespace cuiyu {

// A step done already when it is pushed: the stack's first redo does nothing.
class ListStep : public QUndoCommand {
  public:
    ListStep(ListHistory& history, const QString& name) : history_(history) { setText(name); }

    void undo() final {
        if (!history_.replaying_) {
            revert();
        }
    }
    void redo() final {
        // QUndoStack::push() calls redo() at once, which would make the edit a second time;
        // pushed_ lets that first call pass, and later ones apply the step.
        if (pushed_ && !history_.replaying_) {
            apply();
        }
        pushed_ = true;
    }

  protected:
    virtual void revert() = 0;
    virtual void apply() = 0;
    ListHistory& history_;

  private:
    bool pushed_ = false;
};

namespace {

// Friendship is not inherited: ListStep may read the history's private members but its subclasses
// may not, so they reach them through callbacks made inside ListHistory.
class OrderStep final : public ListStep {
  public:
    OrderStep(ListHistory& history, const QString& name, ListOrder before, ListOrder after,
              int sortedColumn, Qt::SortOrder sortOrder,
              std::function<void(const ListOrder&, int, Qt::SortOrder)> show)
        : ListStep(history, name),
          before_(std::move(before)),
          after_(std::move(after)),
          sortedColumn_(sortedColumn),
          sortOrder_(sortOrder),
          show_(std::move(show)) {}

  protected:
    // The sort belongs to the order after the edit, so going back shows no sort mark.
    void revert() override { show_(before_, -1, Qt::AscendingOrder); }
    void apply() override { show_(after_, sortedColumn_, sortOrder_); }

  private:
    ListOrder before_;
    ListOrder after_;
    int sortedColumn_;
    Qt::SortOrder sortOrder_;
    std::function<void(const ListOrder&, int, Qt::SortOrder)> show_;
};

class RenameStep final : public ListStep {
  public:
    using Rename =
        std::function<void(const std::u16string&, const std::u16string&, bool, ListStep&)>;
    RenameStep(ListHistory& history, const QString& name, std::u16string from, std::u16string to,
               Rename rename)
        : ListStep(history, name),
          from_(std::move(from)),
          to_(std::move(to)),
          rename_(std::move(rename)) {}

  protected:
    // For a rename of A to B, undo looks for row B and renames it to A; redo takes the names the
    // other way round.
    void revert() override { rename_(to_, from_, true, *this); }
    void apply() override { rename_(from_, to_, false, *this); }

  private:
    std::u16string from_;
    std::u16string to_;
    Rename rename_;
};

}  // namespace

ListHistory::ListHistory(TrackList& list, ListPresenter& presenter,
                         const std::u16string& deviceRoot, WindowServices services, QObject* parent)
    : QObject(parent),
      list_(list),
      presenter_(presenter),
      deviceRoot_(deviceRoot),
      services_(std::move(services)) {
    // Qt accepts an undo limit only while the stack is empty, so this has to come before any push.
    stack_.setUndoLimit(kStepLimit);
}

void ListHistory::orderChanged(const QString& name, const ListOrder& before, int sortedColumn,
                               Qt::SortOrder sortOrder) {
    // The model must already hold the new order here, and `before` must have been taken ahead of
    // the edit.
    ListOrder after = orderOf(list_);
    if (after.captions == before.captions) {
        return;
    }
    // The stack owns the step and drops any undone steps above it. Capturing `this` holds because
    // the steps live in stack_, a member of this object.
    stack_.push(new OrderStep(*this, name, before, std::move(after), sortedColumn, sortOrder,
                              [this](const ListOrder& order, int column, Qt::SortOrder o) {
                                  showOrder(order, column, o);
                              }));
}

void ListHistory::renamed(const std::u16string& from, const std::u16string& to) {
    if (from == to) {
        return;
    }
    stack_.push(
        new RenameStep(*this, QStringLiteral("改文件名"), from, to,
                       [this](const std::u16string& a, const std::u16string& b, bool undoing,
                              ListStep& step) { renameBack(a, b, undoing, step); }));
}

QString ListHistory::undoText() const {
    return stack_.canUndo() ? QStringLiteral("撤销 %1").arg(stack_.undoText())
                            : QStringLiteral("撤销");
}

QString ListHistory::redoText() const {
    return stack_.canRedo() ? QStringLiteral("重做 %1").arg(stack_.redoText())
                            : QStringLiteral("重做");
}

// One call undoes at most one step that still applies, passing over obsolete ones. With three
// steps and the newest obsolete, the count falls from 3 to 2 and the loop tries the next.
void ListHistory::undo() {
    while (stack_.canUndo()) {
        const int steps = stack_.count();
        failed_ = false;
        // The stack moves its position down even when the step failed, hence the replay below,
        // which moves it up again without running the step.
        stack_.undo();
        if (failed_) {
            // The card still shows the step: it stays the next one to undo.
            replaying_ = true;
            stack_.redo();
            replaying_ = false;
            return;
        }
        if (stack_.count() == steps) {
            return;
        }
        // The step no longer applied (its file deleted since) and is gone: on to the one before.
    }
}

// Mirrors undo(): a failed step is stepped back over and stays next to redo, while an obsolete one
// leaves the stack and the following step is tried.
void ListHistory::redo() {
    while (stack_.canRedo()) {
        const int steps = stack_.count();
        failed_ = false;
        stack_.redo();
        if (failed_) {
            replaying_ = true;
            stack_.undo();
            replaying_ = false;
            return;
        }
        if (stack_.count() == steps) {
            return;
        }
    }
}

void ListHistory::clear() {
    stack_.clear();
}

void ListHistory::showOrder(const ListOrder& order, int sortedColumn, Qt::SortOrder sortOrder) {
    // The model comes first, since the presenter draws from it.
    restoreOrder(list_, order);
    if (sortedColumn >= 0) {
        presenter_.showSorted(sortedColumn, sortOrder);
    } else {
        presenter_.show();
    }
}

void ListHistory::renameBack(const std::u16string& from, const std::u16string& to, bool undoing,
                             ListStep& step) {
    // Tested before the device root, so a step whose row is gone is dropped even when no card is
    // chosen.
    if (!rowCaptioned(list_, from)) {
        step.setObsolete(true);  // the file was deleted since: nothing to put back
        return;
    }
    if (deviceRoot_.empty()) {
        // No card is chosen (a refused choice): there is no folder to rename in.
        failed_ = true;
        services_.dialogs.error(
            services_.window,
            QStringLiteral("没有选定内存卡，文件“%1”的名字不能改动。").arg(qDisplay(from)));
        return;
    }
    const RenameResult result = renameRowTo(list_, deviceRoot_, from, to, services_.fileSystem);
    switch (result.outcome) {
        case RenameOutcome::Renamed:
            emit fileRenamed(from, to);
            presenter_.show();
            return;
        case RenameOutcome::NoSelection:
            // Handled like a missing row: the step leaves the stack without a message, and the
            // calling loop goes on.
            step.setObsolete(true);
            return;
        case RenameOutcome::TooShort:
        case RenameOutcome::Refused:
        case RenameOutcome::MoveFailed:
            break;
    }
    // Reached only by the outcomes that break out of the switch; the flag makes the calling loop
    // keep this step.
    failed_ = true;
    services_.dialogs.error(services_.window,
                            qDisplay(result.message) +
                                (undoing ? QStringLiteral("\n文件名没有改回，这一步仍可再撤销。")
                                         : QStringLiteral("\n文件名没有改成，这一步仍可再重做。")));
}

}  // namespace cuiyu
