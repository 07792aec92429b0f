#include "app/ProgressPanel.h"

#include <QAbstractAnimation>
#include <QProgressBar>

namespace cuiyu {

void ProgressPanel::fitInto(const QRect& panel) {
    QRect bounds = bar_->geometry();
    bounds.moveTop(panel.top());
    bounds.moveLeft(panel.left());
    bounds.setWidth(panel.width() - 15);
    bounds.setHeight(panel.height());
    if (bounds != bar_->geometry()) {
        bar_->setGeometry(bounds);
    }
}

void ProgressPanel::setNote(const QString& note) {
    note_ = note;
    showActivity(activity_, tracks_);
}

void ProgressPanel::showActivity(Activity activity, std::size_t tracks) {
    activity_ = activity;
    tracks_ = tracks;
    switch (activity) {
        case Activity::Saving:
            bar_->setFormat(QStringLiteral("%p%"));
            break;
        case Activity::Reading:
            bar_->setFormat(QStringLiteral("正在读取…"));
            break;
        case Activity::Idle:
            bar_->setFormat(note_.isEmpty()
                                ? QStringLiteral("共%1首曲目").arg(tracks)
                                : QStringLiteral("共%1首曲目（%2）").arg(tracks).arg(note_));
            break;
    }
}

void ProgressPanel::startBusy() {
    maximumBeforeBusy_ = bar_->maximum();
    bar_->setRange(0, 0);
}

void ProgressPanel::endBusy() {
    bar_->setRange(0, maximumBeforeBusy_);
    bar_->setValue(0);
    endBusyAnimation();
}

void ProgressPanel::startSave(int steps) {
    bar_->setMaximum(steps);
    bar_->setValue(0);
}

void ProgressPanel::saveProgressed(int done, int total) {
    bar_->setMaximum(total);
    bar_->setValue(done);
}

void ProgressPanel::endSave() {
    bar_->setValue(0);
}

void ProgressPanel::endBusyAnimation() {
    // The style's busy bar animation, a child of the bar, is never stopped by the style sheet's
    // drawing once the bar has a range again: it would repaint the bar on every animation frame
    // for as long as the window stays open. The style forgets an animation when it is destroyed,
    // and the next busy bar starts a new one.
    for (auto* animation : bar_->findChildren<QAbstractAnimation*>(Qt::FindDirectChildrenOnly)) {
        animation->deleteLater();
    }
}

}  // namespace cuiyu
