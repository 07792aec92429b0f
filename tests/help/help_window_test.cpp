// The help window: its controls, its starting position, and the wheel hooks (the scroll box's own
// and the application-wide one) driven by wheel events that arrive from the platform.

#include <QDesktopServices>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <QWheelEvent>

#include <memory>

#include "WheelTurns.h"
#include "app/Style.h"
#include "app/Unit2.h"
#include "online/Site.h"

using cuiyu::test::saveShot;
using cuiyu::test::turnWheel;

namespace {

QWidget* nextTabStop(QWidget* from) {
    QWidget* next = from->nextInFocusChain();
    while (next != from && !(next->focusPolicy() & Qt::TabFocus)) {
        next = next->nextInFocusChain();
    }
    return next;
}

}  // namespace

class UrlLog : public QObject {
    Q_OBJECT

  public:
    QList<QUrl> urls;

  public slots:
    void open(const QUrl& url) { urls.append(url); }
};

class HelpWindowTest : public QObject {
    Q_OBJECT

    QTemporaryDir settingsDir_;
    std::unique_ptr<TForm2> form_;

    QScrollBar* bar() const { return form_->ScrollBox1->verticalScrollBar(); }

    void showForm() {
        form_->show();
        QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
    }

  private slots:
    void initTestCase() {
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settingsDir_.path());
        QVERIFY(cuiyu::TrySetStyle(QString::fromLatin1(cuiyu::kAmethystKamri), false));
    }

    void init() { form_ = std::make_unique<TForm2>(); }
    void cleanup() { form_.reset(); }

    void controlsAsLaidOut() {
        TForm2& f = *form_;
        QVERIFY(!f.isVisible());
        QCOMPARE(f.windowTitle(), QStringLiteral("关于翠羽软件&使用帮助"));
        QCOMPARE(f.size(), QSize(729, 398));
        QCOMPARE(f.minimumSize(), f.maximumSize());
        const Qt::WindowFlags flags = f.windowFlags();
        QVERIFY(flags & Qt::WindowSystemMenuHint);
        QVERIFY(flags & Qt::WindowCloseButtonHint);
        QVERIFY(!(flags & Qt::WindowMinimizeButtonHint));
        QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));

        QCOMPARE(f.Label1->geometry(), QRect(13, 374, 517, 14));
        QVERIFY(f.Label1->text().startsWith(
            QStringLiteral("如果您对翠羽软件有任何意见或建议都可以给我们留言或邮件 QQ邮箱：")));
        QVERIFY(f.Label1->text().endsWith(QStringLiteral(".example")));
        // The whole line, address included, shows within the label.
        QVERIFY(f.Label1->fontMetrics().horizontalAdvance(f.Label1->text()) <= f.Label1->width());
        QCOMPARE(f.Label1->font().pixelSize(), 12);
        QCOMPARE(f.font().pixelSize(), 11);
        QCOMPARE(f.Button1->geometry(), QRect(631, 368, 75, 25));
        QCOMPARE(f.Button1->text(), QStringLiteral("关闭帮助"));
        QCOMPARE(f.Button2->geometry(), QRect(544, 368, 75, 25));
        QCOMPARE(f.Button2->text(), QStringLiteral("访问官网"));
        QCOMPARE(f.ScrollBox1->geometry(), QRect(1, 0, 725, 362));
        QCOMPARE(f.Image1->size(), QSize(700, 762));

        QCOMPARE(f.layoutDirection(), Qt::RightToLeft);
        QCOMPARE(f.Button1->layoutDirection(), Qt::RightToLeft);
        QCOMPARE(f.Label1->layoutDirection(), Qt::LeftToRight);
        QCOMPARE(f.ScrollBox1->layoutDirection(), Qt::LeftToRight);

        QCOMPARE(nextTabStop(f.Button1), f.ScrollBox1);
        QCOMPARE(nextTabStop(f.ScrollBox1), f.Button2);
    }

    // Hidden at creation, at 402 with the picture's top 404 pixels above the scroll box.
    void startsAtPosition402() {
        // Laid out already while hidden: 402 is the end of the range.
        QCOMPARE(bar()->value(), 402);
        QCOMPARE(bar()->maximum(), 402);
        showForm();
        QCOMPARE(bar()->value(), 402);
        QCOMPARE(form_->Image1->mapTo(form_->ScrollBox1->viewport(), QPoint(0, 0)),
                 QPoint(3, -404));
        QVERIFY(!form_->ScrollBox1->horizontalScrollBar()->isVisible());
        saveShot(form_.get(), QStringLiteral("help-window.png"));
    }

    // In front: forward moves the picture towards its top, backward towards its bottom, by the
    // hook's 10 pixels and one line of the window's own handler, over the picture as over a
    // button (no scrolling of the scroll box's own on top).
    void wheelInFront_data() {
        QTest::addColumn<QString>("over");
        QTest::addColumn<int>("notches");
        QTest::newRow("picture forward") << "picture" << 1;
        QTest::newRow("picture back") << "picture" << -1;
        QTest::newRow("button forward") << "button" << 1;
        QTest::newRow("button back") << "button" << -1;
    }
    void wheelInFront() {
        QFETCH(QString, over);
        QFETCH(int, notches);
        showForm();
        bar()->setValue(200);
        if (over == QLatin1String("picture")) {
            turnWheel(form_->Image1, notches, QPoint(300, 500));
        } else {
            turnWheel(form_->Button1, notches);
        }
        const int line = TForm2::kWheelStep + bar()->singleStep();
        QCOMPARE(bar()->value(), notches > 0 ? 200 - line : 200 + line);
    }

    // What the hook hands the scroll box and what the window's handler is given, for deltas a
    // single notch never has: the delta is read as a signed 16-bit number, zero counts as forward.
    void wheelDeltaSigns_data() {
        QTest::addColumn<int>("delta");
        QTest::addColumn<int>("direction");
        QTest::newRow("240") << 240 << -1;
        QTest::newRow("0") << 0 << -1;
        QTest::newRow("-240") << -240 << +1;
        QTest::newRow("65416 (one notch back, unsigned)") << 65416 << +1;
    }
    void wheelDeltaSigns() {
        QFETCH(int, delta);
        QFETCH(int, direction);
        bar()->setValue(200);
        QWheelEvent toScrollBox(QPointF(10, 10), QPointF(10, 10), QPoint(), QPoint(0, delta),
                                Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(form_->ScrollBox1, &toScrollBox);
        QCOMPARE(bar()->value(), 200 + direction * TForm2::kWheelStep);

        if (delta <= 32767) {
            bar()->setValue(200);
            bool handled = false;
            form_->FormMouseWheel(form_.get(), Qt::NoModifier, delta, QPoint(), handled);
            QCOMPARE(bar()->value(), 200 + direction * bar()->singleStep());
            QVERIFY(!handled);
        }
    }

    void wheelIsClampedAtBothEnds() {
        showForm();
        bar()->setValue(bar()->maximum());
        turnWheel(form_->Image1, -1, QPoint(300, 500));
        turnWheel(form_->Button2, -1);
        QCOMPARE(bar()->value(), bar()->maximum());
        bar()->setValue(3);
        turnWheel(form_->Image1, 1, QPoint(300, 50));
        QCOMPARE(bar()->value(), 0);
        turnWheel(form_->Button1, 1);
        QCOMPARE(bar()->value(), 0);
    }

    // The program-wide hook: a wheel turn over another window's list moves the hidden picture by
    // 10 pixels per turn, and the list still scrolls as usual.
    void hookMovesTheHiddenPictureWhileTheListScrolls() {
        QWidget mainWindow;
        mainWindow.resize(725, 588);
        auto* list = new QTreeWidget(&mainWindow);
        list->setGeometry(15, 191, 618, 280);
        for (int i = 0; i < 200; ++i) {
            list->addTopLevelItem(new QTreeWidgetItem({QStringLiteral("%1.mp3").arg(i)}));
        }
        mainWindow.show();
        QVERIFY(QTest::qWaitForWindowExposed(&mainWindow));
        QVERIFY(!form_->isVisible());
        QScrollBar* listBar = list->verticalScrollBar();

        bar()->setValue(200);
        turnWheel(list->viewport(), -1);
        QCOMPARE(bar()->value(), 200 + TForm2::kWheelStep);
        QVERIFY(listBar->value() > 0);

        const int listAfterBack = listBar->value();
        turnWheel(list->viewport(), 2);
        QCOMPARE(bar()->value(), 200 - TForm2::kWheelStep);
        QVERIFY(listBar->value() < listAfterBack);

        // Over a widget that does nothing with the wheel, the hook still acts.
        turnWheel(&mainWindow, 1, QPoint(700, 20));
        QCOMPARE(bar()->value(), 200 - 2 * TForm2::kWheelStep);

        // The help window opens where the hidden turns left it.
        showForm();
        QCOMPARE(bar()->value(), 200 - 2 * TForm2::kWheelStep);
    }

    void closeAndReopenKeepsThePosition() {
        showForm();
        turnWheel(form_->Button1, 2);
        const int position = bar()->value();
        QVERIFY(position < 402);

        QTest::mouseClick(form_->Button1, Qt::LeftButton);
        QVERIFY(!form_->isVisible());
        showForm();
        QCOMPARE(bar()->value(), position);

        QVERIFY(form_->close());
        QVERIFY(!form_->isVisible());
        showForm();
        QCOMPARE(bar()->value(), position);
    }

    void orderButtonOpensTheOrderPage() {
        showForm();
        UrlLog log;
        QDesktopServices::setUrlHandler(QStringLiteral("https"), &log, "open");
        QTest::mouseClick(form_->Button2, Qt::LeftButton);
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
        QCOMPARE(log.urls, QList<QUrl>{QUrl(cuiyu::online::orderPage())});
        QCOMPARE(log.urls.first().path(), QStringLiteral("/dingdan/"));
    }
};

QTEST_MAIN(HelpWindowTest)
#include "help_window_test.moc"
