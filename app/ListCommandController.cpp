/*
 * Carries out the commands on the track list: moving, sorting, renaming, deleting and opening
 * tracks, and writing or applying an order list. A command that reorders rows takes the order with
 * orderOf, changes the list, hands the old order to the history under a name, and then has the
 * presenter draw the rows. The snapshot has to come first because the list is changed in place. A
 * rename is recorded by its old and new names, and a deletion is not recorded. The history works
 * on the same list and is cleared when a new listing is shown.
 */
#include "app/ListCommandController.h"

#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QPushButton>
#include <memory>

#include "app/ListHistory.h"
#include "app/ListPresenter.h"
#include "app/ListView.h"
#include "app/QtText.h"
#include "tracklist/KeywordArrangement.h"
#include "tracklist/ListCommands.h"
#include "tracklist/ListUndo.h"
#include "tracklist/OrderListExport.h"
#include "tracklist/OrderListImport.h"
#include "tracklist/PinyinSort.h"
#include "tracklist/TrackName.h"

namespace cuiyu {

// history_ is built from list_, presenter_, state_ and services_, so the class must declare it
// after them. It gets the member services_ because the parameter has been moved from by then.
ListCommandController::ListCommandController(TrackList& list, ListPresenter& presenter,
                                             const Controls& controls, const State& state,
                                             WindowServices services, QObject* parent)
    : QObject(parent),
      list_(list),
      presenter_(presenter),
      controls_(controls),
      state_(state),
      services_(std::move(services)),
      history_(new ListHistory(list_, presenter_, state_.deviceRoot, services_, this)) {
    // A card read afresh starts a fresh history.
    connect(&presenter_, &ListPresenter::listingShown, history_, &ListHistory::clear);
    // A rename reported by the history leaves through the same signal that renameTo emits, so
    // listeners need one connection for both.
    connect(history_, &ListHistory::fileRenamed, this, &ListCommandController::fileRenamed);
    TListView* view = controls_.view;
    view->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(view, &QWidget::customContextMenuRequested, this, [this, view](const QPoint& at) {
        // exec returns once the menu has closed, and the pointer then deletes it; otherwise each
        // right click would leave another menu behind as a child of the window.
        std::unique_ptr<QMenu> menu(makeMenu());
        menu->exec(view->viewport()->mapToGlobal(at));
    });
    // Queued: the rename may show a box, which must not open inside the editor's commit.
    connect(view, &TListView::captionTyped, this, &ListCommandController::renameInPlace,
            Qt::QueuedConnection);
}

void ListCommandController::moveUp() {
    // Taken before the move, since this is the order an undo goes back to. A move that returns
    // false leaves no undo step.
    const ListOrder before = orderOf(list_);
    if (list_.moveUp()) {
        history_->orderChanged(QStringLiteral("曲目向上"), before);
        presenter_.show();
    }
}

void ListCommandController::moveDown() {
    const ListOrder before = orderOf(list_);
    if (list_.moveDown()) {
        history_->orderChanged(QStringLiteral("曲目向下"), before);
        presenter_.show();
    }
}

void ListCommandController::setPosition() {
    if (!list_.selectedIndex()) {
        return;
    }
    const QString typed = services_.dialogs.inputBox(
        services_.window, QStringLiteral("更换当前选择的曲目序号"),
        QStringLiteral("请输入你要设定的新曲目序号："), qText(setPositionDefault(list_)));
    // The system's decimal point is used when it is a single UTF-16 unit; a longer or empty one
    // leaves the format's default in place.
    NumberFormat format;
    const QString separator = QLocale::system().decimalPoint();
    if (separator.size() == 1) {
        format.decimalSeparator = separator.at(0).unicode();
    }
    const ListOrder before = orderOf(list_);
    // The qualified name reaches the free function; unqualified, the call would find this method
    // instead. The same holds for deleteSelected and sortByPinyin below.
    const SetPositionResult result = cuiyu::setPosition(list_, uText(typed), format);
    switch (result.outcome) {
        case SetPositionOutcome::Moved:
            history_->orderChanged(QStringLiteral("设置序号"), before);
            presenter_.show();
            break;
        case SetPositionOutcome::NotAnInteger:
            services_.dialogs.applicationError(services_.window, qText(result.message));
            break;
        // These outcomes end without a message, an undo step or a redraw.
        case SetPositionOutcome::NoSelection:
        case SetPositionOutcome::NotANumber:
        case SetPositionOutcome::OutOfRange:
            break;
    }
}

void ListCommandController::arrangeByKeywords() {
    // Declared before the job that is given the reader, so that it is destroyed after it.
    const std::unique_ptr<TrackTagReader> reader = services_.tagReader();
    KeywordArrangementJob job(*reader);
    job.setKeywordText(uText(controls_.keywordText->text()));
    job.setDeviceRoot(state_.deviceRoot);
    const ListOrder before = orderOf(list_);
    const bool arranged = job.start(list_);
    // Stored before the result is tested, so the shared state holds the keywords of a failed
    // arrangement too.
    state_.keywords = job.keywords();
    if (!arranged) {
        services_.dialogs.error(services_.window, qText(job.errorText()));
        return;
    }
    history_->orderChanged(QStringLiteral("按关键词排列"), before);
    presenter_.show();
}

void ListCommandController::deleteSelected() {
    if (!list_.selectedIndex()) {
        return;
    }
    // A deleted file is gone for good: no undo brings it back, and the box says so.
    const QString question = qDisplay(deleteConfirmationText(list_)) +
                             QStringLiteral("\n删除后文件不能恢复，这一步也不能撤销。");
    if (!services_.dialogs.confirm(services_.window, question)) {
        return;
    }
    // Copied before the deletion, because afterwards the selected index may be gone or belong to
    // another row, while fileDeleted still has to name the deleted file.
    const std::u16string name = list_.row(*list_.selectedIndex()).caption;
    const DeleteResult result =
        cuiyu::deleteSelected(list_, state_.deviceRoot, services_.fileSystem);
    switch (result.outcome) {
        case DeleteOutcome::Deleted:
            emit fileDeleted(name);
            presenter_.show();
            break;
        case DeleteOutcome::Failed:
            services_.dialogs.error(services_.window, qDisplay(result.message));
            break;
        case DeleteOutcome::NoSelection:
            break;
    }
}

void ListCommandController::rename() {
    if (!list_.selectedIndex()) {
        return;
    }
    const QString answer = services_.dialogs.inputBox(
        services_.window, QStringLiteral("修改当前选择的文件名"),
        QStringLiteral("请输入你要设定的新文件名："), qText(renameDefault(list_)));
    renameTo(answer);
}

void ListCommandController::renameInPlace(int row, const QString& text) {
    // The call arrives through a queued connection, so the list may have shrunk or been disabled
    // since the caption was typed; the row is checked again before it is used.
    if (row < 0 || static_cast<std::size_t>(row) >= list_.size() || !controls_.view->isEnabled()) {
        return;
    }
    const std::u16string old = list_.row(static_cast<std::size_t>(row)).caption;
    if (text == qDisplay(old)) {
        return;
    }
    // The editor shows the whole name; the rename command keeps the extension, so a typed name
    // that ends with it is taken without it.
    const QString extension = qText(captionExtension(old));
    QString answer = text;
    // With the extension `.mp3`, a typed `Song.MP3` becomes `Song`, and a typed `Song` passes
    // unchanged. An empty extension matches any text, but then chop removes nothing.
    if (answer.endsWith(extension, Qt::CaseInsensitive)) {
        answer.chop(extension.size());
    }
    // renameTo works on the selected row, which need not be the one edited; the edited row stays
    // selected afterwards.
    list_.select(static_cast<std::size_t>(row));
    renameTo(answer);
    // Whatever happened, the caption shows the name the file has.
    presenter_.show();
}

void ListCommandController::renameTo(const QString& answer) {
    const TrackRow* selected = list_.selectedRow();
    // A copy, not a reference: the rename may change the row's caption, and both the history and
    // the signal need the name from before it. Without a selection it is empty.
    const std::u16string old = selected != nullptr ? selected->caption : std::u16string();
    const RenameResult result =
        renameSelected(list_, state_.deviceRoot, uText(answer), services_.fileSystem);
    switch (result.outcome) {
        case RenameOutcome::Renamed:
            history_->renamed(old, result.newName);
            emit fileRenamed(old, result.newName);
            presenter_.show();
            break;
        case RenameOutcome::Refused:
        case RenameOutcome::MoveFailed:
            services_.dialogs.error(services_.window, qDisplay(result.message));
            break;
        case RenameOutcome::NoSelection:
        case RenameOutcome::TooShort:
            break;
    }
}

void ListCommandController::exportOrderList() {
    OrderListExportJob job(services_.fileSystem);
    job.setDeviceRoot(state_.deviceRoot);
    if (!job.start(list_)) {
        services_.dialogs.applicationError(services_.window, qDisplay(job.errorText()));
        return;
    }
    // Made absolute because the path goes to another program, which need not resolve a relative
    // one against the same folder.
    const QString path = QFileInfo(qText(job.path())).absoluteFilePath();
    // The order list is already written at this point, so a failure to open it is reported as
    // information with its path, not as an error.
    if (!services_.shell.openInTextEditor(path)) {
        services_.dialogs.information(
            services_.window, QStringLiteral("曲目顺序表已经写好，但系统没有能打开它的程序：\n%1\n"
                                             "请用记事本或其他文本编辑器打开它后打印。")
                                  .arg(QDir::toNativeSeparators(path)));
    }
}

void ListCommandController::applyOrderList() {
    if (list_.empty() || services_.busy()) {
        return;
    }
    const std::u16string& deviceRoot = state_.deviceRoot;
    const QString file =
        services_.dialogs.chooseFile(services_.window, QStringLiteral("选择顺序表"),
                                     deviceRoot.empty() ? QDir::homePath() : qText(deviceRoot),
                                     QStringLiteral("顺序表 (*.txt);;所有文件 (*)"));
    if (file.isEmpty()) {
        return;
    }
    OrderListImportJob job(services_.fileSystem);
    job.setPath(uText(file));
    // Taken after the file dialog and just before the job, so it is the order the job really
    // starts from.
    const ListOrder before = orderOf(list_);
    if (!job.start(list_)) {
        services_.dialogs.error(services_.window, qText(job.errorText()));
        return;
    }
    history_->orderChanged(QStringLiteral("按顺序表排列"), before);
    presenter_.show();
    // An incomplete result still counts as applied: the new order is already recorded and drawn,
    // and the message follows as information.
    if (!job.result().complete()) {
        services_.dialogs.information(services_.window, qText(job.result().message));
    }
}

void ListCommandController::sortByColumn(int column) {
    if (!controls_.view->isEnabled()) {
        return;
    }
    const bool ascending = state_.nextSortAscending;
    static const QString kNames[] = {QStringLiteral("按文件名排序"),
                                     QStringLiteral("按曲目标题排序"),
                                     QStringLiteral("按艺术家排序")};
    // Columns 0 to 2 have their own undo names; any other number falls back to the general one,
    // which keeps the array index in range.
    const QString name = column >= 0 && column < 3 ? kNames[column] : QStringLiteral("排序");
    sortRows(
        name,
        [column, ascending](TrackList& list) {
            list.sortByColumn(column, ascending);
            // True in every case, so each header click goes to the history and the redraw, even
            // one that leaves the order as it was.
            return true;
        },
        column, ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
    // One direction flag for every column: the next click, on any header, sorts the other way.
    state_.nextSortAscending = !ascending;
}

// The common frame of both sorts. When `sort` returns false, nothing is recorded or drawn, and the
// caller has to report the reason. A negative `column` means that no column is to be shown as
// sorted, so the plain show is used.
void ListCommandController::sortRows(const QString& name,
                                     const std::function<bool(TrackList&)>& sort, int column,
                                     Qt::SortOrder order) {
    const ListOrder before = orderOf(list_);
    if (!sort(list_)) {
        return;
    }
    history_->orderChanged(name, before, column, order);
    if (column >= 0) {
        presenter_.showSorted(column, order);
    } else {
        presenter_.show();
    }
}

bool ListCommandController::editable() const {
    return controls_.view->isEnabled() && !services_.busy();
}

// Tests the conditions again instead of relying on the menu entry, whose enabled state was fixed
// when the menu was built; a call that comes too early or too late does nothing.
void ListCommandController::undo() {
    if (editable() && history_->canUndo()) {
        history_->undo();
    }
}

void ListCommandController::redo() {
    if (editable() && history_->canRedo()) {
        history_->redo();
    }
}

// Sorts in ascending order each time and leaves nextSortAscending alone, so the direction of the
// next header click is not affected.
void ListCommandController::sortByPinyin(int column) {
    if (!controls_.view->isEnabled() || list_.empty() || column < 0 || column > 2) {
        return;
    }
    static const QString kNames[] = {QStringLiteral("按拼音排序（文件名）"),
                                     QStringLiteral("按拼音排序（曲目标题）"),
                                     QStringLiteral("按拼音排序（艺术家）")};
    // Filled by the lambda through a reference. That works because sortRows calls the sort before
    // it returns, so the result can be read right after it.
    PinyinSortResult result;
    sortRows(
        kNames[column],
        [&result, column](TrackList& list) {
            result = cuiyu::sortByPinyin(list, column, true);
            return result.sorted;
        },
        column, Qt::AscendingOrder);
    if (!result.sorted) {
        services_.dialogs.error(services_.window, qText(result.message));
    }
}

void ListCommandController::dropSelectedOnto(int targetRow) {
    const auto dragged = list_.selectedIndex();
    if (!dragged || targetRow < 0) {
        return;
    }
    const ListOrder before = orderOf(list_);
    // Rows count from 0 and positions from 1: a drop on row 4 asks for position 5, and the track
    // then stands at row 4, the index selected next. Widening before the addition keeps the
    // largest int from overflowing.
    if (list_.moveSelectedToPosition(static_cast<std::int64_t>(targetRow) + 1)) {
        // Unlike a typed position, a dragged row stays selected, ready for the next drag.
        list_.select(static_cast<std::size_t>(targetRow));
        history_->orderChanged(QStringLiteral("拖动曲目"), before);
        presenter_.show();
    }
}

void ListCommandController::openSelected() {
    const OpenResult target = openTarget(list_, state_.deviceRoot);
    switch (target.outcome) {
        case OpenOutcome::Open:
            if (const QString path = QFileInfo(qText(target.path)).absoluteFilePath();
                !services_.shell.openFile(path)) {
                services_.dialogs.error(services_.window,
                                        QStringLiteral("无法打开“%1”：系统没有能播放它的程序，"
                                                       "或者程序没有能启动。")
                                            .arg(QDir::toNativeSeparators(path)));
            }
            break;
        case OpenOutcome::NotAudio:
            services_.dialogs.error(services_.window, qDisplay(target.message));
            break;
        case OpenOutcome::NoSelection:
            break;
    }
}

// The caller must delete the menu; its parent is the window, so it would otherwise live as long as
// the window does. Texts and enabled states are those of the moment it is built, so a fresh menu
// is needed for each showing.
QMenu* ListCommandController::makeMenu() {
    auto* menu = new QMenu(services_.window);
    menu->setObjectName(QStringLiteral("ListMenu"));
    QAction* undo = menu->addAction(history_->undoText(), this, &ListCommandController::undo);
    undo->setObjectName(QStringLiteral("undo"));
    undo->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    undo->setShortcutVisibleInContextMenu(true);
    undo->setEnabled(editable() && history_->canUndo());
    QAction* redo = menu->addAction(history_->redoText(), this, &ListCommandController::redo);
    redo->setObjectName(QStringLiteral("redo"));
    redo->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Y));
    redo->setShortcutVisibleInContextMenu(true);
    redo->setEnabled(editable() && history_->canRedo());
    menu->addSeparator();
    // An entry takes its text and enabled state from the button and clicks it, so the menu and the
    // button run the same command. An empty key, as for setPosition, shows none.
    const auto add = [menu](QPushButton* button, const QKeySequence& key) {
        QAction* action = menu->addAction(button->text(), button, &QPushButton::click);
        action->setShortcut(key);  // shown beside the entry; the window's own keys act
        action->setShortcutVisibleInContextMenu(true);
        action->setEnabled(button->isEnabled());
        return action;
    };
    add(controls_.moveUp, QKeySequence(Qt::CTRL | Qt::Key_Up));
    add(controls_.moveDown, QKeySequence(Qt::CTRL | Qt::Key_Down));
    add(controls_.rename, QKeySequence(Qt::Key_F2));
    add(controls_.setPosition, {});
    add(controls_.remove, QKeySequence(Qt::Key_Delete));
    const bool listEnabled = controls_.view->isEnabled();
    QAction* open =
        menu->addAction(QStringLiteral("打开"), this, &ListCommandController::openSelected);
    open->setShortcut(QKeySequence(Qt::Key_Return));
    open->setShortcutVisibleInContextMenu(true);
    open->setEnabled(listEnabled && list_.selectedIndex().has_value());
    menu->addSeparator();
    QAction* apply = menu->addAction(QStringLiteral("按顺序表排列…"), this,
                                     &ListCommandController::applyOrderList);
    apply->setObjectName(QStringLiteral("applyOrderList"));
    // The busy state is not looked at here; applyOrderList checks it when it runs.
    apply->setEnabled(listEnabled && !list_.empty());
    QMenu* pinyin = menu->addMenu(QStringLiteral("按拼音排序"));
    pinyin->setObjectName(QStringLiteral("pinyinMenu"));
    pinyin->setEnabled(listEnabled && !list_.empty());
    const QString columns[] = {QStringLiteral("按文件名"), QStringLiteral("按曲目标题"),
                               QStringLiteral("按艺术家")};
    for (int column = 0; column < 3; ++column) {
        // `column` is captured by value because the entry is triggered after the loop has ended.
        QAction* entry =
            pinyin->addAction(columns[column], this, [this, column] { sortByPinyin(column); });
        entry->setObjectName(QStringLiteral("sortByPinyin%1").arg(column));
    }
    return menu;
}

}  // namespace cuiyu
