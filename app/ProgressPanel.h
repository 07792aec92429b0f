#pragma once
// The progress bar in the status bar's owner-drawn panel: the track count while nothing runs, a
// busy bar while a card is read, and the save's progress while one runs.

#include <QRect>
#include <QString>
#include <cstddef>

class QProgressBar;

namespace cuiyu {

class ProgressPanel {
  public:
    enum class Activity { Idle, Reading, Saving };

    explicit ProgressPanel(QProgressBar* bar) : bar_(bar) {}

    // Lays the bar over the panel's rectangle, 15 pixels short of its right end.
    void fitInto(const QRect& panel);
    // The bar's text: the save's percentage, the read's notice or the track count.
    void showActivity(Activity activity, std::size_t tracks);
    // What the track count adds, in brackets: that the order is not on the card yet, that the
    // card is out. Empty: nothing.
    void setNote(const QString& note);

    // A busy bar while a read runs: a listing does not know its length beforehand.
    void startBusy();
    void endBusy();

    void startSave(int steps);
    void saveProgressed(int done, int total);
    void endSave();

  private:
    // Ends the progress bar's busy animation once it shows a range again.
    void endBusyAnimation();

    QProgressBar* bar_;
    int maximumBeforeBusy_ = 0;
    Activity activity_ = Activity::Idle;
    std::size_t tracks_ = 0;
    QString note_;
};

}  // namespace cuiyu
