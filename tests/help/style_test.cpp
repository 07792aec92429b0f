// The window style: it loads from the resources and parses, it takes hold of every kind of control
// the windows use, a style that cannot be found leaves the default look after an error box, and the
// button pictures and the icon are there.

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include "app/Style.h"

namespace {

// Global because a Qt message handler is a plain function pointer and can carry no state of its
// own.
QStringList parseWarnings;
QtMessageHandler previousHandler = nullptr;

// Qt reports a broken style sheet only as a warning text, so matching the words is how it gets
// noticed. The message is still passed on, through previousHandler, which has to be set by then
// because it is called without a null check.
void collectParseWarnings(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (text.contains(QLatin1String("Could not parse"))) {
        parseWarnings.append(text);
    }
    previousHandler(type, context, text);
}

// Blue must beat green by more than 10 and red must beat green at all: (200, 190, 210) passes,
// while a grey such as (240, 240, 240) fails because its channels are equal.
bool isPurplish(const QColor& color) {
    return color.blue() > color.green() + 10 && color.red() > color.green();
}

}  // namespace

// Qt Test runs the slots in the order they are declared, and a style set on the application by one
// slot is still there for the next, so the slot that needs an unstyled application has to stay
// first.
class StyleTest : public QObject {
    Q_OBJECT

  private slots:
    // First, while nothing has been applied yet.
    void missingStyleShowsAnErrorAndKeepsTheDefaultLook() {
        QString shownText;
        // The error box blocks inside TrySetStyle, so its closing is queued beforehand and runs in
        // the box's own event loop. If no box is open, shownText stays empty and the check on it
        // fails.
        QTimer::singleShot(0, this, [&shownText] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                shownText = box->text();
                box->accept();
            }
        });
        QVERIFY(!cuiyu::TrySetStyle(QStringLiteral("No Such Style")));
        QVERIFY(shownText.contains(QStringLiteral("No Such Style")));
        QVERIFY(qApp->styleSheet().isEmpty());

        // Without the error dialog nothing is shown at all.
        QVERIFY(!cuiyu::TrySetStyle(QStringLiteral("No Such Style"), false));
        // No timer is queued for this second call, so a blocking box would already have held the
        // test inside it.
        QVERIFY(QApplication::activeModalWidget() == nullptr);
    }

    void styleAppliesAndParses() {
        previousHandler = qInstallMessageHandler(collectParseWarnings);
        QVERIFY(cuiyu::TrySetStyle(QString::fromLatin1(cuiyu::kAmethystKamri)));
        QVERIFY(!qApp->styleSheet().isEmpty());

        QWidget window;
        window.resize(725, 588);
        auto* group = new QGroupBox(QStringLiteral("媒音存储介质选择：TF卡、SD卡、U盘"), &window);
        group->setGeometry(8, 111, 709, 58);
        auto* button = new QPushButton(QStringLiteral("检测可移动磁盘"), group);
        button->setGeometry(16, 21, 105, 25);
        auto* disabled = new QPushButton(QStringLiteral("读取该磁盘曲目列表"), group);
        disabled->setGeometry(281, 21, 131, 25);
        disabled->setEnabled(false);
        auto* combo = new QComboBox(group);
        combo->setGeometry(127, 24, 145, 21);
        combo->setEditable(true);
        auto* list = new QTreeWidget(&window);
        list->setGeometry(15, 191, 618, 280);
        list->setHeaderLabels({QStringLiteral("文件名(点击排序)"), QStringLiteral("曲目标题")});
        // Forty rows overfill the 280-pixel-high list, so its scroll bar is styled and drawn as
        // well.
        for (int i = 0; i < 40; ++i) {
            list->addTopLevelItem(new QTreeWidgetItem({QStringLiteral("%1.mp3").arg(i), "t"}));
        }
        list->setCurrentItem(list->topLevelItem(1));
        auto* edit = new QLineEdit(QStringLiteral("竹鸡，毛鸡，野鸡"), &window);
        edit->setGeometry(78, 504, 507, 21);
        auto* check = new QCheckBox(QStringLiteral("清除MP3标签内容"), &window);
        check->setGeometry(375, 546, 112, 17);
        auto* bar = new QStatusBar(&window);
        bar->setGeometry(0, 569, 725, 19);
        auto* progress = new QProgressBar(bar);
        progress->setGeometry(101, 2, 595, 16);
        progress->setValue(40);
        auto* area = new QScrollArea(&window);
        area->setGeometry(640, 191, 60, 60);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        const QImage shot = window.grab().toImage();
        // The collector stays in place until the window has been drawn, so that warnings raised
        // while widgets are polished or painted are caught too.
        qInstallMessageHandler(previousHandler);
        QVERIFY2(parseWarnings.isEmpty(), qPrintable(parseWarnings.join(QLatin1Char('\n'))));
        const QString folder = qEnvironmentVariable("CUIYU_TEST_OUTPUT");
        if (!folder.isEmpty()) {
            QDir().mkpath(folder);
            shot.save(folder + QStringLiteral("/style-sampler.png"));
        }

        // Purple faces and frames, not the default grey.
        QVERIFY(isPurplish(shot.pixelColor(2, 2)));
        // The button stands at (16, 21) in a group at (8, 111), so this is window pixel (28, 152),
        // on the face to the left of the label. The next check takes the button's left edge.
        const QPoint face = button->mapTo(&window, QPoint(4, 20));
        QVERIFY(isPurplish(shot.pixelColor(face)));
        QVERIFY(isPurplish(shot.pixelColor(button->mapTo(&window, QPoint(0, 12)))));
        QCOMPARE(area->frameWidth(), 2);
        // The selected row stands out in amethyst.
        const QRect row = list->visualItemRect(list->topLevelItem(1));
        // The row's rectangle is in viewport coordinates; mapping from the list itself would miss
        // the offset of the header and frame.
        QVERIFY(isPurplish(shot.pixelColor(list->viewport()->mapTo(&window, row.center()))));
    }

    void buttonPicturesAndIcon() {
        for (const char* name : {"BitBtn1", "BitBtn2", "BitBtn3"}) {
            const QImage stored(QStringLiteral(":/pictures/%1.png").arg(QLatin1String(name)));
            QCOMPARE(stored.size(), QSize(20, 20));
            QVERIFY(!stored.hasAlphaChannel());
            const QIcon icon = cuiyu::buttonPicture(QLatin1String(name));
            QVERIFY(!icon.isNull());
            // The corner colour is see-through, the drawing itself is not.
            const QImage shown = icon.pixmap(20, 20).toImage();
            // The stored picture has no alpha channel, so transparency at the bottom-left pixel
            // can only come from buttonPicture.
            QCOMPARE(shown.pixelColor(0, 19).alpha(), 0);
            int opaque = 0;
            for (int y = 0; y < 20; ++y) {
                for (int x = 0; x < 20; ++x) {
                    opaque += shown.pixelColor(x, y).alpha() == 255 ? 1 : 0;
                }
            }
            // More than 60 of the 400 pixels must stay fully opaque, which catches a picture made
            // see-through as a whole.
            QVERIFY2(opaque > 60, name);
        }
        const QIcon icon = cuiyu::programIcon();
        QVERIFY(icon.availableSizes().contains(QSize(256, 256)));
        QVERIFY(icon.availableSizes().contains(QSize(16, 16)));
    }
};

QTEST_MAIN(StyleTest)
#include "style_test.moc"
