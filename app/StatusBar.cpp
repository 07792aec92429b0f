/*
 * Lays the panels out from left to right and redraws them on each paint; plain panels get their
 * text here, while owner-drawn ones have their rectangle sent out through drawPanel after a paint
 * or a resize.
 */
#include "app/StatusBar.h"

#include <qdrawutil.h>
#include <QPainter>

namespace {

constexpr int kTopBorder = 2;
constexpr int kPanelGap = 2;
constexpr int kTextIndent = 2;

}  // namespace

TStatusBar::TStatusBar(QWidget* parent) : QWidget(parent) {
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Button);
}

void TStatusBar::addPanel(const Panel& panel) {
    panels_.push_back(panel);
    update();
}

QRect TStatusBar::panelRect(int index) const {
    int left = 0;
    for (int i = 0; i < index; ++i) {
        left += panel(i).width;
    }
    if (index > 0) {
        left += kPanelGap;
    }
    // The last panel's own width is ignored: with widths 100 and 50 in a bar 725 wide, panel 1
    // runs from 102 to 724.
    int right = index == panelCount() - 1 ? width() : left + panel(index).width;
    return QRect(QPoint(left, kTopBorder), QPoint(right - 1, height() - 1));
}

void TStatusBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    for (int i = 0; i < panelCount(); ++i) {
        QRect rect = panelRect(i);
        qDrawShadePanel(&painter, rect, palette(), true, 1);
        if (!panel(i).ownerDraw) {
            painter.drawText(rect.adjusted(kTextIndent, 0, -kTextIndent, 0),
                             Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, panel(i).text);
        }
    }
    // The painter ends before the listeners run, since they may move child widgets or paint on the
    // bar themselves.
    painter.end();
    emitOwnerDrawn();
}

void TStatusBar::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    emitOwnerDrawn();
}

void TStatusBar::emitOwnerDrawn() {
    for (int i = 0; i < panelCount(); ++i) {
        if (panel(i).ownerDraw) {
            emit drawPanel(this, i, panelRect(i));
        }
    }
}
