// The main window as start-up builds it, with the style applied and the help window created after
// it: the picture buttons, the help button, the upgrade button, the banner step of its creation
// (through the real QtWebEngine and a server on the loopback interface) and the program-wide wheel
// hook over the real track list.

#include <QFile>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include "../online/LoopbackServer.h"
#include "WheelTurns.h"
#include "app/Dialogs.h"
#include "app/ListView.h"
#include "app/Shell.h"
#include "app/Style.h"
#include "app/Unit1.h"
#include "app/Unit2.h"
#include "app/WebEngineSandbox.h"
#include "online/Banner.h"
#include "online/BannerView.h"
#include "online/Site.h"
#include "platform/FileSystem.h"
#include "tests/support/qt/RecordingShell.h"
#include "tests/support/qt/ScriptedDialogs.h"

using cuiyu::test::saveShot;
using cuiyu::test::turnWheel;

namespace {

const QString kDemoDir = QStringLiteral(CUIYU_TEST_DATA_DIR "/demo");
constexpr int kWait = 30000;

}  // namespace

class StartupTest : public QObject {
    Q_OBJECT

    QTemporaryDir settingsDir_;
    QTemporaryDir card_;
    cuiyu::test::ScriptedDialogs dialogs_;
    cuiyu::test::RecordingShell shell_;

    // The windows as main() makes them: the main window, then the hidden help window.
    void startWindows() {
        Form1 = new TForm1(dialogs_, shell_, cuiyu::nativeFileSystem());
        Form2 = new TForm2(Form1);
        Form1->show();
        QVERIFY(QTest::qWaitForWindowExposed(Form1));
    }

    void builtInPageShown() {
        QTRY_COMPARE_WITH_TIMEOUT(Form1->WebBrowser1->title(), QStringLiteral("翠羽排序软件默认页"),
                                  kWait);
    }

  private slots:
    // Root's start-up turns the web engine's sandbox off, and says so; nobody else's does, nor
    // root's when it is off already.
    void rootTurnsTheWebEngineSandboxOff_data() {
        QTest::addColumn<bool>("root");
        QTest::addColumn<QByteArray>("disableSandbox");
        QTest::addColumn<QByteArray>("chromiumFlags");
        QTest::addColumn<QByteArray>("afterwards");
        QTest::addColumn<bool>("warned");
        QTest::newRow("root") << true << QByteArray() << QByteArray("--disable-gpu")
                              << QByteArray("1") << true;
        QTest::newRow("root, set to 0")
            << true << QByteArray("0") << QByteArray() << QByteArray("1") << true;
        QTest::newRow("another user")
            << false << QByteArray() << QByteArray() << QByteArray() << false;
        QTest::newRow("root, off already")
            << true << QByteArray("1") << QByteArray() << QByteArray("1") << false;
        QTest::newRow("root, --no-sandbox")
            << true << QByteArray() << QByteArray("--disable-gpu --no-sandbox") << QByteArray()
            << false;
    }
    void rootTurnsTheWebEngineSandboxOff() {
        QFETCH(bool, root);
        QFETCH(QByteArray, disableSandbox);
        QFETCH(QByteArray, chromiumFlags);
        QFETCH(QByteArray, afterwards);
        QFETCH(bool, warned);
        const QByteArray savedSandbox = qgetenv("QTWEBENGINE_DISABLE_SANDBOX");
        const QByteArray savedFlags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
        const auto set = [](const char* name, const QByteArray& value) {
            if (value.isNull()) {
                qunsetenv(name);
            } else {
                qputenv(name, value);
            }
        };
        set("QTWEBENGINE_DISABLE_SANDBOX", disableSandbox);
        set("QTWEBENGINE_CHROMIUM_FLAGS", chromiumFlags);
        const QString warning = cuiyu::turnOffWebEngineSandboxForRoot(root);
        const QByteArray after = qgetenv("QTWEBENGINE_DISABLE_SANDBOX");
        set("QTWEBENGINE_DISABLE_SANDBOX", savedSandbox);
        set("QTWEBENGINE_CHROMIUM_FLAGS", savedFlags);
        QCOMPARE(after, afterwards.isNull() ? QByteArray("") : afterwards);
        QCOMPARE(!warning.isEmpty(), warned);
        QVERIFY(!warning.contains(QLatin1Char('\n')));
    }

    void initTestCase() {
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settingsDir_.path());
        QVERIFY(cuiyu::TrySetStyle(QString::fromLatin1(cuiyu::kAmethystKamri)));
        // A card with more tracks than the list shows at once, so that it can scroll.
        for (const QString& name : QDir(kDemoDir).entryList(QDir::Files)) {
            QVERIFY(QFile::copy(kDemoDir + QLatin1Char('/') + name, card_.filePath(name)));
        }
        for (int i = 1; i <= 40; ++i) {
            QVERIFY(QFile::copy(kDemoDir + QStringLiteral("/竹鸡叫声.mp3"),
                                card_.filePath(QStringLiteral("鸟鸣%1.mp3").arg(i))));
        }
    }

    void init() {
        pointSiteAt(QStringLiteral("http://127.0.0.1:%1").arg(closedPort()));
        dialogs_.clear();
        shell_.clear();
    }

    void cleanup() {
        delete Form1;
        QCOMPARE(Form1, nullptr);
        QCOMPARE(Form2, nullptr);
    }

    void pictureButtonsCarryTheirPictures() {
        startWindows();
        for (QPushButton* button : {Form1->BitBtn1, Form1->BitBtn2, Form1->BitBtn3}) {
            QVERIFY2(!button->icon().isNull(), qPrintable(button->objectName()));
            QCOMPARE(button->iconSize(), QSize(20, 20));
        }
    }

    // Hidden at start; the help button shows it and the main window stays usable; closing it
    // leaves the main window.
    void helpButtonShowsTheHelpWindowModeless() {
        startWindows();
        QVERIFY(!Form2->isVisible());
        QTest::mouseClick(Form1->BitBtn2, Qt::LeftButton);
        QVERIFY(QTest::qWaitForWindowExposed(Form2));
        QVERIFY(!Form2->isModal());
        QCOMPARE(QApplication::activeModalWidget(), nullptr);
        QVERIFY(Form1->isEnabled());
        QTest::mouseClick(Form1->Button1, Qt::LeftButton);
        QVERIFY(Form2->isVisible());

        QTest::mouseClick(Form2->Button1, Qt::LeftButton);
        QVERIFY(!Form2->isVisible());
        QVERIFY(Form1->isVisible());
        QTest::mouseClick(Form1->BitBtn2, Qt::LeftButton);
        QVERIFY(Form2->isVisible());
    }

    void upgradeButtonOpensTheUpgradePage() {
        pointSiteAt(QStringLiteral("http://127.0.0.1:8080"));
        startWindows();
        QTest::mouseClick(Form1->BitBtn3, Qt::LeftButton);
        QCOMPARE(shell_.calls().size(), std::size_t{1});
        QCOMPARE(shell_.calls().front().kind, cuiyu::test::RecordingShell::Kind::Url);
        QCOMPARE(shell_.calls().front().target, QStringLiteral("http://127.0.0.1:8080/soft/"));
    }

    // No site: the built-in page, no box.
    void unreachableSiteShowsTheBuiltInPage() {
        startWindows();
        builtInPageShown();
        QTest::qWait(300);
        QVERIFY(dialogs_.shown().empty());
        QVERIFY(!Form1->CheckOffline());
    }

    // A site that answers, whose banner page announces a new version: the banner page and one
    // information box with the notice.
    void bannerPageAnnouncesANewVersion() {
        LoopbackServer server;
        server.answer("/", "HTTP/1.1 200 OK");
        server.page("/soft/px-v100.php?up=101",
                    "<html><head><title>banner</title></head><body>"
                    "<input type=\"hidden\" id=\"uptag\" value=\"1\"></body></html>");
        pointSiteAt(server.address());
        startWindows();
        QTRY_VERIFY_WITH_TIMEOUT(!dialogs_.shown().empty(), kWait);
        QTest::qWait(300);
        QCOMPARE(dialogs_.shown().size(), std::size_t{1});
        QCOMPARE(dialogs_.shown().front().kind, cuiyu::test::ScriptedDialogs::Kind::Information);
        QCOMPARE(dialogs_.shown().front().caption, QStringLiteral("Information"));
        QCOMPARE(dialogs_.shown().front().text,
                 QStringLiteral("翠羽电媒排序软件有新版本，建议您马上进行更新！"));
        QCOMPARE(Form1->WebBrowser1->url(), QUrl(server.address() + "/soft/px-v100.php?up=101"));
        QCOMPARE(server.requestsFor("/"), 1);
        QVERIFY(Form1->CheckOffline());
    }

    // The wheel over the real track list scrolls the list and moves the hidden help picture by
    // the hook's 10 pixels per turn.
    void wheelOverTheTrackListMovesTheHiddenHelpPicture() {
        startWindows();
        Form1->openDeviceRoot(card_.path());
        Form1->waitForListing();
        QVERIFY(Form1->ListView1->rowCount() > 40);
        QScrollBar* listBar = Form1->ListView1->verticalScrollBar();
        QScrollBar* helpBar = Form2->ScrollBox1->verticalScrollBar();
        QCOMPARE(helpBar->value(), TForm2::kStartPosition);
        QCOMPARE(listBar->value(), 0);

        turnWheel(Form1->ListView1->viewport(), -1);
        QVERIFY(listBar->value() > 0);
        QCOMPARE(helpBar->value(), TForm2::kStartPosition);  // already at the bottom
        turnWheel(Form1->ListView1->viewport(), 3);
        QCOMPARE(listBar->value(), 0);
        QCOMPARE(helpBar->value(), TForm2::kStartPosition - 3 * TForm2::kWheelStep);

        builtInPageShown();
        QTest::qWait(500);
        saveShot(Form1, QStringLiteral("main-window.png"));
        Form1->BitBtn2Click();
        QVERIFY(QTest::qWaitForWindowExposed(Form2));
        QCOMPARE(helpBar->value(), TForm2::kStartPosition - 3 * TForm2::kWheelStep);
        saveShot(Form2, QStringLiteral("help-window-after-list-wheel.png"));
    }
};

QTEST_MAIN(StartupTest)
#include "startup_test.moc"
