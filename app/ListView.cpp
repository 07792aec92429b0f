/*
 * Turns what the user does on the track list into signals and leaves the rows themselves alone. A
 * drop, a double click, Enter and a finished caption edit each go out through the view, and
 * whoever is connected changes the list. The header carries a small state of its own from press
 * through move to release, which lets a zero-width column be dragged open. Events that these
 * classes do not claim go on to Qt's handlers.
 */
#include "app/ListView.h"

#include <QDropEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <algorithm>

namespace {

// How far right of a closed column's divider a press still grabs it.
constexpr int kDividerGrip = 4;

}  // namespace

TListHeader::TListHeader(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {
    setMouseTracking(true);
}

int TListHeader::closedSectionAt(int x) const {
    for (int visual = 0; visual < count(); ++visual) {
        const int section = logicalIndex(visual);
        // A hidden section also reports size 0, so it is ruled out by name: only a column dragged
        // shut can be opened here.
        if (isSectionHidden(section) || sectionSize(section) != 0) {
            continue;
        }
        // A closed section at 120 is found for x from 120 to 124; 119 is left to Qt, which resizes
        // the column before it. Of several closed sections at one spot, the leftmost is returned.
        const int divider = sectionViewportPosition(section);
        if (x >= divider && x <= divider + kDividerGrip) {
            return section;
        }
    }
    return -1;
}

void TListHeader::mousePressEvent(QMouseEvent* event) {
    const int x = event->position().toPoint().x();
    if (event->button() == Qt::LeftButton && sectionsClickable()) {
        opening_ = closedSectionAt(x);
        if (opening_ >= 0) {
            // The base class never sees this press, so the move and release handlers must keep
            // their events from it too while opening_ is set.
            pressX_ = x;
            event->accept();
            return;
        }
    }
    QHeaderView::mousePressEvent(event);
}

void TListHeader::mouseMoveEvent(QMouseEvent* event) {
    const int x = event->position().toPoint().x();
    if (opening_ >= 0) {
        // The width is the distance from the press: pressed at 122, a move to 160 gives 38 pixels,
        // and a move back to 100 gives 0, not -22.
        resizeSection(opening_, std::max(0, x - pressX_));
        event->accept();
        return;
    }
    QHeaderView::mouseMoveEvent(event);
    // Comes after the base call, which sets the cursor for the position itself and would undo this
    // one.
    if (event->buttons() == Qt::NoButton && closedSectionAt(x) >= 0) {
        viewport()->setCursor(Qt::SplitHCursor);
    }
}

void TListHeader::mouseReleaseEvent(QMouseEvent* event) {
    if (opening_ >= 0) {
        opening_ = -1;
        event->accept();
        return;
    }
    QHeaderView::mouseReleaseEvent(event);
}

void TCaptionDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
    QStyledItemDelegate::setEditorData(editor, index);
    if (auto* line = qobject_cast<QLineEdit*>(editor)) {
        const QString text = line->text();
        const qsizetype dot = text.lastIndexOf(QLatin1Char('.'));
        // "01.song.mp3" has its last dot at 7, so "01.song" is selected. With no dot (-1) or only
        // a leading one (0), as in ".mp3", the whole text is.
        const int stem = static_cast<int>(dot > 0 ? dot : text.size());
        // Queued: the view selects the whole text once the editor is in place.
        QMetaObject::invokeMethod(
            line, [line, stem] { line->setSelection(0, stem); }, Qt::QueuedConnection);
    }
}

void TCaptionDelegate::setModelData(QWidget* editor, QAbstractItemModel*,
                                    const QModelIndex& index) const {
    if (auto* line = qobject_cast<QLineEdit*>(editor)) {
        emit captionTyped(index.row(), line->text());
    }
}

TListView::TListView(QWidget* parent) : QTableWidget(parent) {
    // Replaces the table's header first, so that the settings made through horizontalHeader()
    // below land on this one.
    setHorizontalHeader(new TListHeader(this));
    setColumnCount(3);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setShowGrid(true);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    // F2 is the rename command's key; a click on the selected row edits in place.
    setEditTriggers(QAbstractItemView::SelectedClicked);
    setTabKeyNavigation(false);
    auto* captions = new TCaptionDelegate(this);
    setItemDelegateForColumn(0, captions);
    connect(captions, &TCaptionDelegate::captionTyped, this, &TListView::captionTyped);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    QHeaderView* header = horizontalHeader();
    // Lets a column shrink to exactly 0, the size closedSectionAt() looks for.
    header->setMinimumSectionSize(0);
    header->setStretchLastSection(false);
    header->setHighlightSections(false);
    // A new QHeaderView is not clickable, and TListHeader opens closed columns only when it is.
    header->setSectionsClickable(true);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    // Dropping onto a row puts the dragged row in its place; the drop only reports where.
    setDragEnabled(true);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    setDragDropOverwriteMode(true);
    setDropIndicatorShown(true);
    setDefaultDropAction(Qt::MoveAction);
}

// The base class is not called, so the dropped data is never written into the cells.
void TListView::dropEvent(QDropEvent* event) {
    const QStringList formats = model()->mimeTypes();
    // Refuses a drag that began in another widget of this program, and data without the model's
    // own item format.
    bool ours = (event->source() == nullptr || event->source() == this) && !formats.isEmpty() &&
                event->mimeData()->hasFormat(formats.first());
    if (!ours || rowCount() == 0) {
        event->ignore();
        return;
    }
    // rowAt() gives -1 below the last row; with 5 rows such a drop reports row 4.
    int target = rowAt(event->position().toPoint().y());
    if (target < 0) {
        target = rowCount() - 1;
    }
    // Copy, not move: a move would make the view clear the dragged cells after the drop.
    event->setDropAction(Qt::CopyAction);
    event->accept();
    emit rowDropped(target);
}

void TListView::mouseDoubleClickEvent(QMouseEvent* event) {
    QTableWidget::mouseDoubleClickEvent(event);
    if (event->button() == Qt::LeftButton) {
        emit listDoubleClicked();
    }
}

void TListView::keyPressEvent(QKeyEvent* event) {
    // Qt usually reports Shift+Tab as Key_Backtab, so going back is recognised by that key or by
    // Shift.
    const bool tab = event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab;
    if (tab && (event->modifiers() & Qt::ControlModifier)) {
        const bool back =
            event->key() == Qt::Key_Backtab || (event->modifiers() & Qt::ShiftModifier);
        focusNextPrevChild(!back);
        event->accept();
        return;
    }
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        state() != QAbstractItemView::EditingState) {
        emit enterPressed();
        event->accept();
        return;
    }
    QTableWidget::keyPressEvent(event);
}
