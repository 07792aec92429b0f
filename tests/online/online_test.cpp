// The online side against a real HTTP server on the loopback interface and the banner view of
// this build (QtWebEngine's browser, or the rich-text view where it is switched off): the site
// probe, the banner decision, the new-version notice and the link buttons.

#include <QBuffer>
#include <QDesktopServices>
#include <QImage>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>

#include <chrono>
#include <memory>
#include <optional>

#include "LoopbackServer.h"
#include "online/Banner.h"
#include "online/BannerView.h"
#include "online/PageMarker.h"
#include "online/PageText.h"
#include "online/Site.h"
#include "online/SiteProbe.h"

using namespace std::chrono_literals;
using cuiyu::online::TBanner;
using cuiyu::online::TBannerView;
using cuiyu::online::TSiteProbe;

namespace {

// Path and query together, because the server looks answers up by the whole request target.
const QByteArray kBannerTarget = "/soft/px-v100.php?up=101";
// Upper limit in milliseconds for one wait. It is reached only when something fails, so it can be
// generous without slowing a passing run.
constexpr int kWait = 30000;

QByteArray bannerWithMarker(const QByteArray& marker) {
    return "<html><head><title>banner</title></head><body>" + marker +
           "<p>翠羽电媒 banner</p></body></html>";
}

// What the view shows: drawn by the view itself, or by the browser window it keeps over its place.
QImage pictureOf(TBannerView& view) {
    // Grabbing a widget leaves out children that are windows of their own, so such a child is
    // grabbed in place of the view. Only direct children are looked at.
    for (QWidget* child : view.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (child->isWindow()) {
            return child->grab().toImage();
        }
    }
    return view.grab().toImage();
}

// The value the view of this build reads from a page given as HTML text.
std::optional<QString> valueShownBy(TBannerView& view, const QString& html) {
    // The spy must exist before setHtml() starts the load, or the signal could be missed.
    QSignalSpy finished(&view, &TBannerView::loadFinished);
    view.setHtml(html);
    // A failed load or a missing answer returns a text in brackets rather than nullopt, because
    // nullopt is a proper result ("no value") and would let a row that expects it pass by mistake.
    if (!finished.wait(kWait) || !finished.first().first().toBool()) {
        return QStringLiteral("(page not loaded)");
    }
    bool read = false;
    std::optional<QString> value;
    // The value arrives through a callback, perhaps after this call has returned. The separate
    // flag marks its arrival, since the value itself may rightly be empty.
    view.readElementValue(QStringLiteral("uptag"), [&](std::optional<QString> v) {
        value = std::move(v);
        read = true;
    });
    if (!QTest::qWaitFor([&] { return read; }, kWait)) {
        return QStringLiteral("(never read)");
    }
    return value;
}

// PNG keeps colours exactly, so a test can compare a drawn pixel with pure red.
QByteArray redSquarePng() {
    QImage square(40, 40, QImage::Format_RGB32);
    square.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    square.save(&buffer, "PNG");
    return png;
}

}  // namespace

// Stands in for the system's browser. QDesktopServices calls a handler by slot name on a QObject,
// which is why this is a class with a slot and not a lambda.
class OpenedUrls : public QObject {
    Q_OBJECT

  public:
    QList<QUrl> urls;

  public slots:
    void open(const QUrl& url) { urls.append(url); }
};

// Runs each test against its own server, while the settings folder is shared by all of them. A
// site address stays set until the next pointSiteAt(), so a test that depends on it sets it first
// and does not rely on the order of the tests.
class OnlineTest : public QObject {
    Q_OBJECT

  private:
    QTemporaryDir settingsDir_;

    // A banner in a shown web view, with the notices it gives counted.
    struct Banner {
        std::unique_ptr<TBannerView> view = std::make_unique<TBannerView>();
        TBanner* banner = nullptr;
        int notices = 0;
        QString lastTitle;
        QString lastText;
    };

    // Builds a shown view with a banner attached, which also starts the probe of the site. The
    // server's answers and the site address must therefore be set before this call. bound limits
    // how long the probe may take.
    std::unique_ptr<Banner> attach(std::chrono::milliseconds bound = cuiyu::online::kProbeBound) {
        auto b = std::make_unique<Banner>();
        b->view->resize(721, 105);
        b->view->show();
        // The callback keeps this plain pointer. It stays valid when the unique_ptr is returned,
        // because the Banner itself stays at the same place on the heap.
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
    // Qt Test runs this before the other tests. It sends the INI settings of the user scope, which
    // pointSiteAt() writes, to a temporary folder, so the user's own settings are neither read nor
    // changed.
    void initTestCase() {
        QVERIFY(settingsDir_.isValid());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settingsDir_.path());
    }

    void siteAddressIsASetting() {
        // An empty setting must fall back to the default site.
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
        // The second blank stays in the text, giving "200 ", which is not the same as "200" and so
        // counts as not reachable. The next row reaches the same text without a reason phrase.
        QTest::newRow("two blanks") << QByteArray("HTTP/1.1 200  OK\r\n") << "200 " << false;
        QTest::newRow("trailing blank") << QByteArray("HTTP/1.1 200 \r\n") << "200 " << false;
        // The status is compared as text: 0200 would equal 200 as a number, yet it must not count
        // as reachable.
        QTest::newRow("leading zero") << QByteArray("HTTP/1.1 0200 OK\r\n") << "0200" << false;
        QTest::newRow("301") << QByteArray("HTTP/1.1 301 Moved Permanently\r\n") << "301" << false;
        // A line from some other protocol gives an empty text, just as no line at all does.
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
        // The line holds two blanks after 200, which statusText() reads as "200 " with the blank
        // kept, so the site counts as offline.
        QTest::newRow("200 with a trailing blank") << QByteArray("HTTP/1.1 200  OK") << false;
        // An empty status line tells the test to use a port on which nothing listens.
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
        // In the closed port row the server still runs but is not the site, so the counts at the
        // end must show that no request reached it.
        pointSiteAt(statusLine.isEmpty() ? QStringLiteral("http://127.0.0.1:%1").arg(closedPort())
                                         : server.address());

        auto b = attach();
        // The spies can be made after attach() because the probe reports through the event loop,
        // which does not turn until the first wait.
        QSignalSpy decided(b->banner, &TBanner::bannerDecided);
        QSignalSpy checked(b->banner, &TBanner::updateChecked);
        QVERIFY(decided.wait(kWait));
        QCOMPARE(decided.first().first().toBool(), online);
        QCOMPARE(b->banner->probe()->online(), online);

        if (online) {
            // The built-in page may be checked first and report false, so the test waits until the
            // banner page is the current one and the latest check reports true.
            QTRY_VERIFY_WITH_TIMEOUT(b->view->url() == QUrl(cuiyu::online::bannerPage()) &&
                                         !checked.isEmpty() && checked.last().first().toBool(),
                                     kWait);
            QCOMPARE(server.requestsFor(kBannerTarget), 1);
            QCOMPARE(b->notices, 1);
            QCOMPARE(b->lastTitle, QStringLiteral("Information"));
            QCOMPARE(b->lastText, QStringLiteral("翠羽电媒排序软件有新版本，建议您马上进行更新！"));
        } else {
            QTRY_VERIFY_WITH_TIMEOUT(!checked.isEmpty(), kWait);
            // A banner load started by mistake would need time to reach the server. Without this
            // pause the zero counts below could be taken too early and prove nothing.
            QTest::qWait(300);
            QCOMPARE(b->view->title(), QStringLiteral("翠羽排序软件默认页"));
            QCOMPARE(server.requestsFor(kBannerTarget), 0);
            QCOMPARE(b->notices, 0);
        }
        // A 302 counts as online by its status alone; neither the probe nor the view may go on to
        // the address in Location.
        QCOMPARE(server.requestsFor("/elsewhere"), 0);
        QCOMPARE(server.requestsFor("/"), statusLine.isEmpty() ? 0 : 1);
    }

    // Checks the bytes the probe really sends, as the server recorded them. Header names are
    // looked up in lower case because serve() stores them so.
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
        // The address has no path, yet the request must name the root.
        QCOMPARE(request.target, QByteArray("/"));
        QCOMPARE(request.headers.value("user-agent"), QByteArray("InetURL:/1.0"));
        QCOMPARE(request.headers.value("cache-control"), QByteArray("no-cache"));
        // The port belongs in Host because it is not the default one for HTTP.
        QCOMPARE(request.headers.value("host"),
                 QByteArray("127.0.0.1:") + QByteArray::number(server.port()));
    }

    void probeOfAnUnusableAddressIsFalseAndStillAsynchronous() {
        // A closed port too: Windows refuses it within the connect call itself.
        const QString closed = QStringLiteral("http://127.0.0.1:%1/").arg(closedPort());
        // Covers a scheme other than HTTP, an empty address and a refused connection, which can
        // all fail before any network wait.
        for (const QString& address :
             {QStringLiteral("ftp://127.0.0.1/"), QStringLiteral(""), closed}) {
            TSiteProbe probe;
            QSignalSpy finished(&probe, &TSiteProbe::finished);
            probe.CheckOffline(QUrl(address));
            // The result must not be signalled from inside CheckOffline(), or a caller that
            // connects after the call would miss it. It has to arrive in the wait that follows.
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
        // The page is set although a silent server sends nothing; the test ends by checking that
        // it was never asked for.
        server.page(kBannerTarget, bannerWithMarker("<input id=\"uptag\" value=\"1\">"));
        pointSiteAt(server.address());

        // The short bound lets the test see the probe give up, yet leaves enough time for the
        // built-in page to load and be checked first.
        auto b = attach(4s);
        QSignalSpy decided(b->banner, &TBanner::bannerDecided);
        QSignalSpy checked(b->banner, &TBanner::updateChecked);
        QVERIFY(!b->banner->probe()->isFinished());
        QVERIFY(checked.wait(kWait));
        // The built-in page was checked while the probe was still waiting, so the one does not
        // hold up the other.
        QVERIFY(!b->banner->probe()->isFinished());
        QCOMPARE(b->view->title(), QStringLiteral("翠羽排序软件默认页"));

        QVERIFY(decided.wait(kWait));
        QCOMPARE(decided.first().first().toBool(), false);
        QTest::qWait(300);
        // One request shows that the probe did reach the server and gave up for want of an answer,
        // not because the connection failed.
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
        // The value must be exactly "1"; it is not trimmed before it is compared.
        QTest::newRow("blank 1") << QByteArray("<input type=\"hidden\" id=\"uptag\" value=\" 1\">")
                                 << 0;
        QTest::newRow("no element")
            << QByteArray("<input type=\"hidden\" id=\"other\" value=\"1\">") << 0;
        // The text inside an element is not its value, so a div showing 1 gives no notice.
        QTest::newRow("element without a value") << QByteArray("<div id=\"uptag\">1</div>") << 0;
        // The page replaces its own lookup function, so a reading that went through it would find
        // nothing. The notice must come all the same.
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
        // Checks of the banner page, each after a fetch of its own (the built-in page's own check
        // may or may not come first, and may end while the banner page is on its way).
        int bannerChecks = 0;
        // Counts a check only if the banner page is current and has been fetched more often than
        // it has been counted. A late check of the built-in page finds 0 requests > 0 false and is
        // left out; the first real check finds 1 > 0, and the one after the reload 2 > 1.
        connect(b->banner, &TBanner::updateChecked, b->view.get(), [&] {
            bannerChecks += b->view->url() == QUrl(cuiyu::online::bannerPage()) &&
                                    server.requestsFor(kBannerTarget) > bannerChecks
                                ? 1
                                : 0;
        });
        QTRY_VERIFY_WITH_TIMEOUT(bannerChecks == 1, kWait);
        QCOMPARE(server.requestsFor(kBannerTarget), 1);
        QCOMPARE(b->notices, noticesPerLoad);

        // Every later completed load repeats the check.
        b->view->reload();
        QTRY_VERIFY_WITH_TIMEOUT(bannerChecks == 2, kWait);
        QCOMPARE(server.requestsFor(kBannerTarget), 2);
        // Notices add up over the loads: a marker of 1 gives 2 after the reload, any other marker
        // here still 0.
        QCOMPARE(b->notices, 2 * noticesPerLoad);
        // Reloading the page must not probe the site again.
        QCOMPARE(server.requestsFor("/"), 1);
    }

    void builtInPageIsTheGivenText() {
        // Fixes the length of the built-in text: 6 characters for "about:" and 389 for the page,
        // 395 in all. Any edit to the page that changes its length fails here.
        QCOMPARE(QStringLiteral("about:").size() + cuiyu::online::builtInPage().size(), 395);
        TBannerView view;
        view.resize(721, 105);
        view.show();
        int notices = 0;
        // Built directly rather than through attachBanner(), so that the test itself loads the
        // page and no site is set up.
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
        // Taken after a pause, since a finished load does not mean that the page has been drawn
        // yet.
        const QImage shot = pictureOf(view);
        // Setting this variable to a folder keeps the picture for a look by eye; the folder is
        // made if it does not exist.
        if (!qEnvironmentVariableIsEmpty("CUIYU_TEST_OUTPUT")) {
            QDir().mkpath(qEnvironmentVariable("CUIYU_TEST_OUTPUT"));
            shot.save(qEnvironmentVariable("CUIYU_TEST_OUTPUT") +
                      QStringLiteral("/built-in-page.png"));
        }
        // A point close to the bottom right corner, where the background is expected and not the
        // text.
        QCOMPARE(shot.pixelColor(shot.width() - 5, shot.height() - 5), QColor(Qt::black));
    }

    // The marker as the page's markup gives it: the reading from the HTML alone (the view without
    // a browser) and the view of this build, on the same pages. Built with QtWebEngine this
    // holds the markup reading to what a browser's script reads.
    void markerReadFromThePage_data() {
        QTest::addColumn<QString>("body");
        QTest::addColumn<bool>("hasValue");
        QTest::addColumn<QString>("value");
        // Splits the optional into two columns, so that an empty value and no value stay apart: ""
        // becomes true and "", nullopt becomes false and "".
        const auto row = [](const char* name, const char* body, std::optional<QString> value) {
            QTest::newRow(name) << QString::fromUtf8(body) << value.has_value()
                                << value.value_or(QString());
        };
        row("hidden input", R"(<input type="hidden" id="uptag" value="1">)", QStringLiteral("1"));
        row("unquoted, upper case", R"(<INPUT TYPE=hidden ID=uptag VALUE=1>)", QStringLiteral("1"));
        row("single quotes", R"(<input type='hidden' id='uptag' value='1'>)", QStringLiteral("1"));
        row("character reference", R"(<input type="hidden" id="uptag" value="&#49;">)",
            QStringLiteral("1"));
        row("named reference", R"(<input type="hidden" id="uptag" value="a&amp;b">)",
            QStringLiteral("a&b"));
        row("blank kept", R"(<input type="hidden" id="uptag" value=" 1">)", QStringLiteral(" 1"));
        row("no value attribute", R"(<input type="hidden" id="uptag">)", QStringLiteral(""));
        // Both references decode to line breaks, which a text input removes from its value,
        // leaving "1".
        row("text input drops newlines", R"(<input id="uptag" value="&#10;1&#13;">)",
            QStringLiteral("1"));
        // A url input strips blanks at both ends, unlike the hidden input above, which keeps them.
        row("url input is trimmed", R"(<input type="url" id="uptag" value=" 1 ">)",
            QStringLiteral("1"));
        row("number input", R"(<input type="number" id="uptag" value="1">)", QStringLiteral("1"));
        // A leading blank makes this an invalid number in HTML, and a number input replaces an
        // invalid value with an empty one.
        row("number input, no number", R"(<input type="number" id="uptag" value=" 1">)",
            QStringLiteral(""));
        // HTML gives a checkbox without a value attribute the value "on".
        row("checkbox without value", R"(<input type="checkbox" id="uptag">)",
            QStringLiteral("on"));
        row("button", R"(<button id="uptag" value="1">更新</button>)", QStringLiteral("1"));
        row("button without value", R"(<button id="uptag">1</button>)", QStringLiteral(""));
        // The line break right after the opening tag is not part of a textarea's text.
        row("textarea", "<textarea id=\"uptag\">\n1</textarea>", QStringLiteral("1"));
        // An option without a value attribute takes its text, with the blanks around it removed.
        row("option text", R"(<select><option id="uptag">  1  </option></select>)",
            QStringLiteral("1"));
        row("select, marked option",
            R"(<select id="uptag"><option value="0">a<option value="1" selected>b</select>)",
            QStringLiteral("1"));
        // A drop-down list with nothing marked selects its first option, whose text serves as its
        // value.
        row("select, none marked",
            R"(<select id="uptag"><option>0</option><option>1</option>)"
            R"(</select>)",
            QStringLiteral("0"));
        row("output", R"(<output id="uptag">1</output>)", QStringLiteral("1"));
        // The value of a list item is a whole number: the blank before it is skipped and reading
        // stops at the x, so " 1x" gives 1. Without the attribute it is 0, as in the next row.
        row("list item", R"(<ol><li id="uptag" value=" 1x">a</li></ol>)", QStringLiteral("1"));
        row("list item without value", R"(<ul><li id="uptag">1</li></ul>)", QStringLiteral("0"));
        row("progress", R"(<progress id="uptag" value="1" max="2"></progress>)",
            QStringLiteral("1"));
        // A meter without a max ends at 1, so 7 is cut down to 1.
        row("meter above its range", R"(<meter id="uptag" value="7"></meter>)",
            QStringLiteral("1"));
        row("data", R"(<data id="uptag" value="1">一</data>)", QStringLiteral("1"));
        row("element without value", R"(<div id="uptag">1</div>)", std::nullopt);
        row("no such element", R"(<input type="hidden" id="other" value="1">)", std::nullopt);
        // Ids are matched with regard to case.
        row("id of another case", R"(<input type="hidden" id="UPTAG" value="1">)", std::nullopt);
        row("first of two", R"(<input id="uptag" value="0"><input id="uptag" value="1">)",
            QStringLiteral("0"));
        row("in a comment", R"(<!-- <input id="uptag" value="0"> --><input id="uptag" value="1">)",
            QStringLiteral("1"));
        row("in a script",
            R"(<script>var s = '<input id="uptag" value="0">';</script><input id=uptag value=1>)",
            QStringLiteral("1"));
        // The contents of a template are kept apart from the document, so a lookup by id does not
        // find them.
        row("in a template", R"(<template><input id="uptag" value="1"></template>)", std::nullopt);
        // Markup inside a textarea is plain text, so the first input does not exist as an element
        // and the second one is found.
        row("in a textarea's text",
            R"(<textarea><input id="uptag" value="0"></textarea><input id="uptag" value="1">)",
            QStringLiteral("1"));
        row("script hides it from the page",
            R"(<input type="hidden" id="uptag" value="1"><script>)"
            R"(document.getElementById = function () { return null; };</script>)",
            QStringLiteral("1"));
    }
    void markerReadFromThePage() {
        QFETCH(QString, body);
        QFETCH(bool, hasValue);
        QFETCH(QString, value);
        const QString page = QStringLiteral("<html><head><title>t</title></head><body>") + body +
                             QStringLiteral("</body></html>");
        const std::optional<QString> expected =
            hasValue ? std::optional<QString>(value) : std::nullopt;
        // The reading from the markup and the view are both held to the same expected value, so a
        // difference between them shows up as a failure of one of the two.
        QCOMPARE(cuiyu::online::markerValue(page, u"uptag"), expected);
        TBannerView view;
        view.resize(721, 105);
        view.show();
        // A new view for each row keeps a page from an earlier row out of the reading.
        QCOMPARE(valueShownBy(view, page), expected);
    }

    // Pages come in the character set they name; the Chinese sets are read through the code pages.
    void pageCharacterSet_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("contentType");
        QTest::addColumn<QString>("text");
        const QByteArray gbkTitle("\xB4\xE4\xD3\xF0");  // 翠羽 in GBK
        QTest::newRow("utf-8 by default") << QByteArray("<p>翠羽</p>") << "text/html"
                                          << "<p>翠羽</p>";
        QTest::newRow("gbk from the header")
            << ("<p>" + gbkTitle + "</p>") << "text/html; charset=GBK"
            << "<p>翠羽</p>";
        QTest::newRow("gb2312 from a meta element")
            << ("<meta http-equiv=\"Content-Type\" content=\"text/html; charset=gb2312\"><p>" +
                gbkTitle + "</p>")
            << "text/html"
            << QString::fromUtf8(
                   "<meta http-equiv=\"Content-Type\" "
                   "content=\"text/html; charset=gb2312\"><p>翠羽</p>");
        // With no content type at all, the character set named in the page decides.
        QTest::newRow("meta charset") << ("<meta charset='gbk'>" + gbkTitle) << ""
                                      << QString::fromUtf8("<meta charset='gbk'>翠羽");
        // The bytes are UTF-8 although the page claims GBK, so only the header's choice gives the
        // right text. The quotes around its character set must be accepted too.
        QTest::newRow("header wins over meta")
            << QByteArray("<meta charset=\"gbk\">翠羽") << "text/html;charset=\"utf-8\""
            << QString::fromUtf8("<meta charset=\"gbk\">翠羽");
        // The mark outranks even the header, and is itself left out of the text.
        QTest::newRow("byte order mark wins")
            << QByteArray("\xEF\xBB\xBF翠羽") << "text/html; charset=gbk"
            << "翠羽";
        // The single byte E9 is not valid UTF-8, so the row passes only if the header's character
        // set is used.
        QTest::newRow("latin-1") << QByteArray("caf\xE9") << "text/html; charset=iso-8859-1"
                                 << QString::fromUtf8("café");
    }
    void pageCharacterSet() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, contentType);
        QFETCH(QString, text);
        QCOMPARE(cuiyu::online::decodePage(bytes, contentType), text);
    }

    // A banner page in GBK with a marker and a picture: the title reads right, the marker gives
    // its notice, and the picture comes from the site and is drawn.
    void gbkBannerPageWithAPicture() {
        LoopbackServer server;
        server.answer("/", "HTTP/1.1 200 OK");
        const QByteArray gbkTitle("\xB4\xE4\xD3\xF0\xB5\xE7\xC3\xBD");  // 翠羽电媒
        server.answer(kBannerTarget, "HTTP/1.1 200 OK",
                      "<html><head><title>" + gbkTitle +
                          "</title></head><body style=\"margin:0\"><img src=\"red.png\" "
                          "width=\"40\" height=\"40\"><input type=\"hidden\" id=\"uptag\" "
                          "value=\"1\"></body></html>",
                      "Content-Type: text/html; charset=GBK\r\n");
        // The page asks for "red.png", which resolves against the banner's folder /soft/ to this
        // target.
        server.answer("/soft/red.png", "HTTP/1.1 200 OK", redSquarePng(),
                      "Content-Type: image/png\r\n");
        pointSiteAt(server.address());

        auto b = attach();
        QTRY_VERIFY_WITH_TIMEOUT(
            b->view->url() == QUrl(cuiyu::online::bannerPage()) && b->notices == 1, kWait);
        QCOMPARE(b->view->title(), QStringLiteral("翠羽电媒"));
        // The picture is fetched by a request of its own that may come after the notice, so its
        // arrival is waited for.
        QTRY_COMPARE_WITH_TIMEOUT(server.requestsFor("/soft/red.png"), 1, kWait);
        // With no margin the picture fills the square from 0 to 39 in both directions, which puts
        // 20, 20 in its middle. Drawing may lag behind the fetch, hence the repeated grabs.
        QTRY_COMPARE_WITH_TIMEOUT(pictureOf(*b->view).pixelColor(20, 20), QColor(Qt::red), kWait);
    }

    // Without a browser the view follows no link itself: the system's browser opens it.
    void linkOfThePageOpensInTheSystemBrowser() {
        // A throwaway view tells which build this is: only the rich-text view contains a
        // QTextBrowser.
        const bool richTextView = TBannerView().findChild<QTextBrowser*>() != nullptr;
        if (!richTextView) {
            QSKIP("the browser build follows links inside the view");
        }
        LoopbackServer server;
        server.answer("/", "HTTP/1.1 200 OK");
        server.page(kBannerTarget, "<html><body><a href=\"../dingdan/\">订购</a></body></html>");
        pointSiteAt(server.address());
        auto b = attach();
        auto* shown = b->view->findChild<QTextBrowser*>();
        // The built-in page is shown first, so the link's text appears only once the banner page
        // has loaded.
        QTRY_VERIFY_WITH_TIMEOUT(!shown->document()->find(QStringLiteral("订购")).isNull(), kWait);
        QTextCursor link = shown->document()->find(QStringLiteral("订购"));
        // Puts the cursor between the two characters of the link, so that the click at its
        // rectangle lands inside the link and not on its edge.
        link.setPosition(link.selectionStart() + 1);

        OpenedUrls opened;
        QDesktopServices::setUrlHandler(QStringLiteral("http"), &opened, "open");
        QTest::mouseClick(shown->viewport(), Qt::LeftButton, {}, shown->cursorRect(link).center());
        // Removed before the comparison, because a failing QCOMPARE leaves the function at once
        // and the handler would then point to a destroyed object.
        QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
        // "../dingdan/" is resolved against the banner page in /soft/, so the address handed over
        // is /dingdan/ on the same server.
        QCOMPARE(opened.urls, QList<QUrl>{QUrl(server.address() + QStringLiteral("/dingdan/"))});
        // The click must leave the view on the banner page.
        QCOMPARE(b->view->url(), QUrl(cuiyu::online::bannerPage()));
    }

    // No server is needed, since the handler catches the address before a browser would open it.
    void orderLinkOpensTheOrderPage() {
        pointSiteAt(QStringLiteral("http://127.0.0.1:8080"));
        OpenedUrls opened;
        QDesktopServices::setUrlHandler(QStringLiteral("http"), &opened, "open");
        cuiyu::online::openOrderPage();
        QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
        QCOMPARE(opened.urls, QList<QUrl>{QUrl(QStringLiteral("http://127.0.0.1:8080/dingdan/"))});
    }
};

// Supplies main() with the application object that the widgets in these tests need. The moc file
// is included after it because the classes with Q_OBJECT are defined in this source file and not
// in a header.
QTEST_MAIN(OnlineTest)
#include "online_test.moc"
