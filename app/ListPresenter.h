#pragma once
// Shows the track list model in the list view: its rows, the captions as the user can read
// them, its selection and the sort the header shows. The selection the user makes in the view
// goes back into the model; every other change goes the other way, model first, then show().

#include <QObject>
#include <Qt>

#include "tracklist/TrackList.h"

class TListView;

namespace cuiyu {

class ListPresenter final : public QObject {
    Q_OBJECT

  public:
    ListPresenter(TrackList& list, TListView* view, QObject* parent = nullptr);

    // Shows the model's rows and selection, display updates held back meanwhile. Any change of
    // the order ends the sort the header showed.
    void show();
    // show() after the model was sorted by `column` in `order`: the header shows that sort.
    void showSorted(int column, Qt::SortOrder order);
    // show() for a list just read: whole rows are selected from now on, and the list takes the
    // focus with a row current and in view.
    void showListing();

  signals:
    // After every show(): the track count follows the list.
    void shown();
    // After showListing(), once its rows show: a card was read afresh.
    void listingShown();

  private:
    void viewSelectionChanged();

    TrackList& list_;
    TListView* view_;
    // Set while show() fills the view, so that the view's change signals are not taken for the
    // user's.
    bool showing_ = false;
    // The sort the next show() marks in the header; -1 for none.
    int sortedColumn_ = -1;
    Qt::SortOrder sortOrder_ = Qt::AscendingOrder;
};

}  // namespace cuiyu
