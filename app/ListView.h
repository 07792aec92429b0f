#pragma once
// The track list's view: a report-style table with grid lines, one selected row at a time,
// captions editable in place, and a selected row that can be dragged to a new place. It shows
// rows; the order and the selection are the track list model's, mirrored by the window.

#include <QHeaderView>
#include <QStyledItemDelegate>
#include <QTableWidget>

// The list's column header. A column of zero width has no divider of its own in Qt; here,
// as in the Windows list view, pressing just right of the divider before it drags it open.
class TListHeader : public QHeaderView {
    Q_OBJECT

  public:
    explicit TListHeader(QWidget* parent = nullptr);

  protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    // The zero-width section whose divider lies at x, or -1.
    int closedSectionAt(int x) const;

    int opening_ = -1;
    int pressX_ = 0;
};

// The in-place editor of a caption: it opens with the name's stem selected, as file managers do,
// and writes nothing itself. What was typed goes to the window, which renames the file through
// the rename command and shows the caption the list then holds.
class TCaptionDelegate : public QStyledItemDelegate {
    Q_OBJECT

  public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model,
                      const QModelIndex& index) const override;

  signals:
    void captionTyped(int row, const QString& text) const;
};

class TListView : public QTableWidget {
    Q_OBJECT

  public:
    explicit TListView(QWidget* parent = nullptr);

  signals:
    // The selected row was dropped onto row `targetRow` (the last row when dropped below all).
    void rowDropped(int targetRow);
    // A double click anywhere in the view, on a row or not.
    void listDoubleClicked();
    // Enter or Return while no caption is being edited: open the selected row.
    void enterPressed();
    // An in-place edit of row `row`'s caption ended with `text`; the row itself is unchanged.
    void captionTyped(int row, const QString& text);

  protected:
    void dropEvent(QDropEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    // Tab and Shift+Tab leave the list (no stepping from cell to cell); Ctrl+Tab and
    // Ctrl+Shift+Tab do the same, as in the other controls.
    void keyPressEvent(QKeyEvent* event) override;
};
