// The online side against a real HTTP server on the loopback interface and the real QtWebEngine:
// the site probe, the banner decision, the new-version notice and the link buttons.

#include <QDesktopServices>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWebEngineView>

#include <chrono>
#include <memory>

#include "LoopbackServer.h"
#include "online/Banner.h"
#include "online/Site.h"
#include "online/SiteProbe.h"

using namespace std::chrono_literals;
using cuiyu::online::TBanner;
using cuiyu::online::TSiteProbe;

namespace {

const QByteArray kBannerTarget = "/soft/px-v100.php?up=101";
constexpr int kWait = 30000;

QByteArray bannerWithMarker(const QByteArray& marker) {
    return "<html><head><title>banner</title></head><body>" + marker +
           "<p>翠羽电媒 banner</p></body></html>";
}

}  // namespace

class OpenedUrls : public QObject {
    Q_OBJECT

  public:
    QList<QUrl> urls;

  public slots:
    void open(const QUrl& url) { urls.append(url); }
};

class OnlineTest : public QObject {
    Q_OBJECT

  private:
    QTemporaryDir settingsDir_;

    // A banner in a shown web view, with the notices it gives counted.
    struct Banner {
        std::unique_ptr<QWebEngineView> view = std::make_unique<QWebEngineView>();
        TBanner* banner = nullptr;
        int notices = 0;
        QString lastTitle;
        QString lastText;
    };

    std::unique_ptr<Banner> attach(std::chrono::milliseconds bound = cuiyu::online::kProbeBound) {
        auto b = std::make_unique<Banner>();
        b->view->resize(721, 105);
        b->view->show();
        Banner* raw = b.get();
        b->banner = cuiyu::online::attachBanner(
            b->view.get(),
            [raw](const QString& title, const QString& text) {
                ++raw->notices;
                raw->lastTitle = title;
                raw->lastText = text;
            },
            bound);
        return b;
    }

  private slots:
    void initTestCase() {
        QVERIFY(settingsDir_.isValid());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settingsDir_.path());
    }

    void siteAddressIsASetting() {
        pointSiteAt(QString());
        QCOMPARE(cuiyu::online::siteAddress(), QStringLiteral("https://www.cuiyu-dianmei.example"));
        QCOMPARE(cuiyu::online::bannerPage(),
                 QStringLiteral("https://www.cuiyu-dianmei.example/soft/px-v100.php?up=101"));
        pointSiteAt(QStringLiteral("http://127.0.0.1:8080"));
        QCOMPARE(cuiyu::online::upgradePage(), QStringLiteral("http://127.0.0.1:8080/soft/"));
        QCOMPARE(cuiyu::online::orderPage(), QStringLiteral("http://127.0.0.1:8080/dingdan/"));
        QCOMPARE(cuiyu::online::probeAddress(), QStringLiteral("http://127.0.0.1:8080"));
    }

    void statusText_data() {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("reachable");
        QTest::newRow("200") << QByteArray("HTTP/1.1 200 OK\r\n") << "200" << true;
        QTest::newRow("302") << QByteArray("HTTP/1.1 302 Found\r\n") << "302" << true;
        QTest::newRow("HTTP/1.0") << QByteArray("HTTP/1.0 200 OK\n") << "200" << true;
        QTest::newRow("no reason") << QByteArray("HTTP/1.1 302\r\n") << "302" << true;
        QTest::newRow("reason of words")
            << QByteArray("HTTP/1.1 404 Not Found\r\n") << "404" << false;
        QTest::newRow("two blanks") << QByteArray("HTTP/1.1 200  OK\r\n") << "200 " << false;
        QTest::newRow("trailing blank") << QByteArray("HTTP/1.1 200 \r\n") << "200 " << false;
        QTest::newRow("leading zero") << QByteArray("HTTP/1.1 0200 OK\r\n") << "0200" << false;
        QTest::newRow("301") << QByteArray("HTTP/1.1 301 Moved Permanently\r\n") << "301" << false;
        QTest::newRow("not http") << QByteArray("SSH-2.0-OpenSSH_9.2\r\n") << "" << false;
        QTest::newRow("empty") << QByteArray() << "" << false;
    }
    void statusText() {
        QFETCH(QByteArray, line);
        QFETCH(QString, text);
        QFETCH(bool, reachable);
        QCOMPARE(cuiyu::online::statusText(line), text);
        QCOMPARE(cuiyu::online::isReachableStatus(cuiyu::online::statusText(line)), reachable);
    }

    // The probe and what the web view then shows, for each kind of answer of the site.
    void probeDecidesTheBanner_data() {
        QTest::addColumn<QByteArray>("statusLine");
        QTest::addColumn<bool>("online");
        QTest::newRow("200") << QByteArray("HTTP/1.1 200 OK") << true;
        QTest::newRow("302") << QByteArray("HTTP/1.1 302 Found") << true;
        QTest::newRow("301") << QByteArray("HTTP/1.1 301 Moved Permanently") << false;
        QTest::newRow("404") << QByteArray("HTTP/1.1 404 Not Found") << false;
        QTest::newRow("500") << QByteArray("HTTP/1.1 500 Internal Server Error") << false;
        QTest::newRow("200 with a trailing blank") << QByteArray("HTTP/1.1 200  OK") << false;
        QTest::newRow("closed port") << QByteArray() << false;
    }
    void probeDecidesTheBanner() {
        QFETCH(QByteArray, statusLine);
        QFETCH(bool, online);
        LoopbackServer server;
        // Both redirects lead to a page of the same server, so following one would show.
        server.answer("/", statusLine, {},
                      "Location: " + server.address().toLatin1() + "/elsewhere\r\n");
        server.page(kBannerTarget,
                    bannerWithMarker("<input type=\"hidden\" id=\"uptag\" value=\"1\">"));
        pointSiteAt(statusLine.isEmpty() ? QStringLiteral("http://127.0.0.1:%1").arg(closedPort())
                                         : server.address());

        auto b = attach();
        QSignalSpy decided(b->banner, &TBanner::bannerDecided);
        QSignalSpy checked(b->banner, &TBanner::updateChecked);
        QVERIFY(decided.wait(kWait));
        QCOMPARE(decided.first().first().toBool(), online);
        QCOMPARE(b->banner->probe()->online(), online);

        if (online) {
            QTRY_VERIFY_WITH_TIMEOUT(b->view->url() == QUrl(cuiyu::online::bannerPage()) &&
                                         !checked.isEmpty() && checked.last().first().toBool(),
                                     kWait);
            QCOMPARE(server.requestsFor(kBannerTarget), 1);
            QCOMPARE(b->notices, 1);
            QCOMPARE(b->lastTitle, QStringLiteral("Information"));
            QCOMPARE(b->lastText, QStringLiteral("翠羽电媒排序软件有新版本，建议您马上进行更新！"));
        } else {
            QTRY_VERIFY_WITH_TIMEOUT(!checked.isEmpty(), kWait);
            QTest::qWait(300);
            QCOMPARE(b->view->title(), QStringLiteral("翠羽排序软件默认页"));
            QCOMPARE(server.requestsFor(kBannerTarget), 0);
            QCOMPARE(b->notices, 0);
        }
        QCOMPARE(server.requestsFor("/elsewhere"), 0);
        QCOMPARE(server.requestsFor("/"), statusLine.isEmpty() ? 0 : 1);
    }

    void probeRequestIsFreshAndNamed() {
        LoopbackServer server;
        server.answer("/", "HTTP/1.1 200 OK");
        TSiteProbe probe;
        QSignalSpy finished(&probe, &TSiteProbe::finished);
        probe.CheckOffline(QUrl(server.address()));
        QVERIFY(finished.wait(kWait));
        QCOMPARE(finished.count(), 1);
        QCOMPARE(server.requests().size(), 1);
        const ReceivedRequest& request = server.requests().first();
        QCOMPARE(request.method, QByteArray("GET"));
        QCOMPARE(request.target, QByteArray("/"));
        QCOMPARE(request.headers.value("user-agent"), QByteArray("InetURL:/1.0"));
        QCOMPARE(request.headers.value("cache-control"), QByteArray("no-cache"));
        QCOMPARE(request.headers.value("host"),
                 QByteArray("127.0.0.1:") + QByteArray::number(server.port()));
    }

    void probeOfAnUnusableAddressIsFalseAndStillAsynchronous() {
        for (const QString& address : {QStringLiteral("ftp://127.0.0.1/"), QStringLiteral("")}) {
            TSiteProbe probe;
            QSignalSpy finished(&probe, &TSiteProbe::finished);
            probe.CheckOffline(QUrl(address));
            QCOMPARE(finished.count(), 0);
            QVERIFY(finished.wait(kWait));
            QCOMPARE(finished.first().first().toBool(), false);
        }
    }

    // A site that accepts the connection and never answers: the window's page is there and checked
    // long before the probe gives up, and giving up leaves the built-in page.
    void silentSiteNeitherBlocksNorShowsTheBanner() {
        LoopbackServer server;
        server.setSilent(true);
        server.page(kBannerTarget, bannerWithMarker("<input id=\"uptag\" value=\"1\">"));
        pointSiteAt(server.address());

        auto b = attach(4s);
        QSignalSpy decided(b->banner, &TBanner::bannerDecided);
        QSignalSpy checked(b->banner, &TBanner::updateChecked);
        QVERIFY(!b->banner->probe()->isFinished());
        QVERIFY(checked.wait(kWait));
        QVERIFY(!b->banner->probe()->isFinished());
        QCOMPARE(b->view->title(), QStringLiteral("翠羽排序软件默认页"));

        QVERIFY(decided.wait(kWait));
        QCOMPARE(decided.first().first().toBool(), false);
        QTest::qWait(300);
        QCOMPARE(server.requestsFor("/"), 1);
        QCOMPARE(server.requestsFor(kBannerTarget), 0);
        QCOMPARE(b->notices, 0);
    }

    // The marker and the notice, for banner pages of every kind; each completed load checks anew.
    void noticeFollowsTheMarker_data() {
        QTest::addColumn<QByteArray>("marker");
        QTest::addColumn<int>("noticesPerLoad");
        QTest::newRow("hidden 1") << QByteArray("<input type=\"hidden\" id=\"uptag\" value=\"1\">")
                                  << 1;
        QTest::newRow("0") << QByteArray("<input type=\"hidden\" id=\"uptag\" value=\"0\">") << 0;
        QTest::newRow("empty") << QByteArray("<input type=\"hidden\" id=\"uptag\" value=\"\">")
                               << 0;
        QTest::newRow("blank 1") << QByteArray("<input type=\"hidden\" id=\"uptag\" value=\" 1\">")
                                 << 0;
        QTest::newRow("no element")
            << QByteArray("<input type=\"hidden\" id=\"other\" value=\"1\">") << 0;
        QTest::newRow("element without a value") << QByteArray("<div id=\"uptag\">1</div>") << 0;
        QTest::newRow("page script hides the element")
            << QByteArray(
                   "<input type=\"hidden\" id=\"uptag\" value=\"1\"><script>"
                   "document.getElementById = function () { return null; };</script>")
            << 1;
    }
    void noticeFollowsTheMarker() {
        QFETCH(QByteArray, marker);
        QFETCH(int, noticesPerLoad);
        LoopbackServer server;
        server.answer("/", "HTTP/1.1 200 OK");
        server.page(kBannerTarget, bannerWithMarker(marker));
        pointSiteAt(server.address());

        auto b = attach();
        // Checks of the banner page (the built-in page's own check may or may not come first:
        // the banner's navigation can cut its load short).
        int bannerChecks = 0;
        connect(b->banner, &TBanner::updateChecked, b->view.get(), [&] {
            bannerChecks += b->view->url() == QUrl(cuiyu::online::bannerPage()) ? 1 : 0;
        });
        QTRY_VERIFY_WITH_TIMEOUT(bannerChecks == 1, kWait);
        QCOMPARE(server.requestsFor(kBannerTarget), 1);
        QCOMPARE(b->notices, noticesPerLoad);

        // Every later completed load repeats the check.
        b->view->reload();
        QTRY_VERIFY_WITH_TIMEOUT(bannerChecks == 2, kWait);
        QCOMPARE(server.requestsFor(kBannerTarget), 2);
        QCOMPARE(b->notices, 2 * noticesPerLoad);
        QCOMPARE(server.requestsFor("/"), 1);
    }

    void builtInPageIsTheGivenText() {
        QCOMPARE(QStringLiteral("about:").size() + cuiyu::online::builtInPage().size(), 395);
        QWebEngineView view;
        view.resize(721, 105);
        view.show();
        int notices = 0;
        auto* banner =
            new TBanner(&view, [&notices](const QString&, const QString&) { ++notices; });
        QSignalSpy checked(banner, &TBanner::updateChecked);
        view.setHtml(cuiyu::online::builtInPage());
        QVERIFY(checked.wait(kWait));
        QCOMPARE(checked.first().first().toBool(), false);
        QCOMPARE(view.title(), QStringLiteral("翠羽排序软件默认页"));
        QCOMPARE(notices, 0);

        // White text on black, drawn as the page says.
        QTest::qWait(500);
        const QImage shot = view.grab().toImage();
        if (!qEnvironmentVariableIsEmpty("CUIYU_TEST_OUTPUT")) {
            QDir().mkpath(qEnvironmentVariable("CUIYU_TEST_OUTPUT"));
            shot.save(qEnvironmentVariable("CUIYU_TEST_OUTPUT") +
                      QStringLiteral("/built-in-page.png"));
        }
        QCOMPARE(shot.pixelColor(shot.width() - 5, shot.height() - 5), QColor(Qt::black));
    }

    void orderLinkOpensTheOrderPage() {
        pointSiteAt(QStringLiteral("http://127.0.0.1:8080"));
        OpenedUrls opened;
        QDesktopServices::setUrlHandler(QStringLiteral("http"), &opened, "open");
        cuiyu::online::openOrderPage();
        QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
        QCOMPARE(opened.urls, QList<QUrl>{QUrl(QStringLiteral("http://127.0.0.1:8080/dingdan/"))});
    }
};

QTEST_MAIN(OnlineTest)
#include "online_test.moc"
