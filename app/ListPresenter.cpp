#include "app/ListPresenter.h"

#include <QHeaderView>
#include <optional>

#include "app/ListView.h"
#include "app/QtText.h"

namespace cuiyu {

ListPresenter::ListPresenter(TrackList& list, TListView* view, QObject* parent)
    : QObject(parent), list_(list), view_(view) {
    connect(view_, &QTableWidget::itemSelectionChanged, this, &ListPresenter::viewSelectionChanged);
}

void ListPresenter::showSorted(int column, Qt::SortOrder order) {
    sortedColumn_ = column;
    sortOrder_ = order;
    show();
}

void ListPresenter::showListing() {
    view_->setSelectionBehavior(QAbstractItemView::SelectRows);
    show();
    // The list just read is where the user goes on: it takes the focus, with a row current and
    // in view (the selected one, or the first, left unselected).
    if (view_->rowCount() > 0 && !list_.selectedIndex()) {
        view_->selectionModel()->setCurrentIndex(view_->model()->index(0, 0),
                                                 QItemSelectionModel::NoUpdate);
    }
    if (QTableWidgetItem* current = view_->currentItem()) {
        view_->scrollToItem(current);
    }
    view_->setFocus(Qt::OtherFocusReason);
    emit listingShown();
}

void ListPresenter::show() {
    showing_ = true;
    view_->setUpdatesEnabled(false);
    const auto& rows = list_.rows();
    view_->clearSelection();
    view_->setRowCount(static_cast<int>(rows.size()));
    // The cells are filled with the model's signals held and the view told once at the end: a
    // change signal for each of a listing's cells costs more than the cell itself.
    QAbstractItemModel* model = view_->model();
    const bool signalsWereBlocked = model->blockSignals(true);
    constexpr Qt::ItemFlags kCellFlags =
        Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled;
    // A cell the last showing left in place gets the new text; only new rows get new cells.
    const auto showCell = [this](int row, int column, const std::u16string& text,
                                 Qt::ItemFlags flags) {
        if (QTableWidgetItem* cell = view_->item(row, column)) {
            cell->setText(qDisplay(text));
            cell->setFlags(flags);
            return;
        }
        auto* cell = new QTableWidgetItem(qDisplay(text));
        cell->setFlags(flags);
        view_->setItem(row, column, cell);
    };
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const int row = static_cast<int>(i);
        showCell(row, 0, rows[i].caption, kCellFlags | Qt::ItemIsEditable);
        showCell(row, 1, rows[i].title, kCellFlags);
        showCell(row, 2, rows[i].artist, kCellFlags);
    }
    model->blockSignals(signalsWereBlocked);
    if (!rows.empty()) {
        emit model->dataChanged(model->index(0, 0), model->index(static_cast<int>(rows.size()) - 1,
                                                                 model->columnCount() - 1));
    }
    if (auto selected = list_.selectedIndex()) {
        const int row = static_cast<int>(*selected);
        view_->setCurrentCell(row, 0,
                              QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        view_->scrollToItem(view_->item(row, 0));
    } else {
        view_->setCurrentCell(-1, -1);
    }
    QHeaderView* header = view_->horizontalHeader();
    header->setSortIndicatorShown(sortedColumn_ >= 0);
    if (sortedColumn_ >= 0) {
        header->setSortIndicator(sortedColumn_, sortOrder_);
    }
    sortedColumn_ = -1;  // any later change of the order ends the sort it shows
    view_->setUpdatesEnabled(true);
    showing_ = false;
    emit shown();
}

void ListPresenter::viewSelectionChanged() {
    if (showing_) {
        return;
    }
    const QList<QTableWidgetItem*> items = view_->selectedItems();
    if (items.isEmpty()) {
        list_.select(std::nullopt);
    } else {
        list_.select(static_cast<std::size_t>(items.first()->row()));
    }
}

}  // namespace cuiyu
