#pragma once
// Real mouse-wheel turns for widget tests under Xvfb: xdotool makes the X server produce them
// (through its test extension) with the pointer over a widget, and the call returns once Qt has
// delivered them. Also a screenshot helper.

#include <QDir>
#include <QEvent>
#include <QProcess>
#include <QTest>
#include <QWidget>

namespace cuiyu::test {

// Counts the wheel turns that arrive from the platform at the program's windows.
class WheelArrivals : public QObject {
  public:
    WheelArrivals() { qApp->installEventFilter(this); }
    int count = 0;
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Wheel && event->spontaneous() && watched->isWindowType()) {
            ++count;
        }
        return false;
    }
};

// notches > 0 forward (away from the user), < 0 back; at: where over the widget (its centre
// when null).
inline void turnWheel(QWidget* over, int notches, QPoint at = {}) {
    static WheelArrivals arrivals;
    if (at.isNull()) {
        at = over->rect().center();
    }
    const QPoint global = over->mapToGlobal(at);
    const int before = arrivals.count;
    const int exitCode = QProcess::execute(
        QStringLiteral("xdotool"),
        {QStringLiteral("mousemove"), QString::number(global.x()), QString::number(global.y()),
         QStringLiteral("click"), QStringLiteral("--repeat"), QString::number(qAbs(notches)),
         notches > 0 ? QStringLiteral("4") : QStringLiteral("5")});
    QCOMPARE(exitCode, 0);
    QTRY_COMPARE(arrivals.count, before + qAbs(notches));
    QCoreApplication::processEvents();
}

// Saves a picture of the widget into $CUIYU_TEST_OUTPUT, for a look after the run.
inline void saveShot(QWidget* widget, const QString& name) {
    const QString folder = qEnvironmentVariable("CUIYU_TEST_OUTPUT");
    if (!folder.isEmpty()) {
        QDir().mkpath(folder);
        widget->grab().save(folder + QLatin1Char('/') + name);
    }
}

}  // namespace cuiyu::test
