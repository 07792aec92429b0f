#pragma once
// The track list's view: a report-style table with grid lines, one selected row at a time,
// captions editable in place, and a selected row that can be dragged to a new place. It shows
// rows; the order and the selection are the track list model's, mirrored by the window.

#include <QHeaderView>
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

class TListView : public QTableWidget {
    Q_OBJECT

  public:
    explicit TListView(QWidget* parent = nullptr);

  signals:
    // The selected row was dropped onto row `targetRow` (the last row when dropped below all).
    void rowDropped(int targetRow);
    // A double click anywhere in the view, on a row or not.
    void listDoubleClicked();

  protected:
    void dropEvent(QDropEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
};
