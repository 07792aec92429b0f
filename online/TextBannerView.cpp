// The banner view without a browser engine: Qt's rich-text browser showing the page's HTML, which
// it fetches itself. No scripts run; pictures come over the network as the page names them;
// a link opens in the system's browser, since the view is no browser to follow it.
#include <QDesktopServices>
#include <QHash>
#include <QImage>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QScrollBar>
#include <QSet>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTextFrame>
#include <QTimer>
#include <QVBoxLayout>

#include <utility>

#include "online/BannerView.h"
#include "online/PageMarker.h"
#include "online/PageText.h"
#include "online/SystemProxy.h"

namespace cuiyu::online {

namespace {

bool isNetworkUrl(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

// A rich-text browser whose pictures come over the network: the first request for one starts
// its download and shows nothing; when it has arrived the page is laid out again with it.
class PageBrowser final : public QTextBrowser {
  public:
    PageBrowser(QWidget* parent, QNetworkAccessManager* network)
        : QTextBrowser(parent), network_(network), plainColours_(palette()) {}

    void showPage(const QString& html, const QUrl& base) {
        html_ = html;
        base_ = base;
        pictures_.clear();
        ++generation_;
        layOut();
    }

    QVariant loadResource(int type, const QUrl& name) override {
        const QUrl url = base_.resolved(name);
        if (type != QTextDocument::ImageResource || !isNetworkUrl(url)) {
            return QTextBrowser::loadResource(type, name);
        }
        const auto known = pictures_.constFind(url);
        if (known != pictures_.cend()) {
            return known->isNull() ? QVariant() : QVariant(*known);
        }
        fetchPicture(url);
        return {};
    }

  private:
    void layOut() {
        const int scrolled = horizontalScrollBar()->value();
        document()->setMetaInformation(QTextDocument::DocumentUrl, base_.toString());
        setHtml(html_);
        // The page's background (body bgcolor) fills the whole view, not only the text.
        QPalette colours = plainColours_;
        const QBrush background = document()->rootFrame()->frameFormat().background();
        if (background.style() != Qt::NoBrush) {
            colours.setBrush(QPalette::Base, background);
        }
        setPalette(colours);
        horizontalScrollBar()->setValue(scrolled);
    }

    void fetchPicture(const QUrl& url) {
        pictures_.insert(url, QImage());  // asked for once per page
        QNetworkReply* reply = network_->get(QNetworkRequest(url));
        const int generation = generation_;
        QPointer<PageBrowser> self(this);
        connect(reply, &QNetworkReply::finished, this, [self, reply, url, generation] {
            reply->deleteLater();
            if (self == nullptr || generation != self->generation_) {
                return;
            }
            QImage picture;
            if (reply->error() == QNetworkReply::NoError &&
                picture.loadFromData(reply->readAll()) && !picture.isNull()) {
                self->pictures_.insert(url, picture);
                self->layOut();
            }
        });
    }

    QNetworkAccessManager* network_;
    const QPalette plainColours_;
    QString html_;
    QUrl base_;
    QHash<QUrl, QImage> pictures_;
    int generation_ = 0;
};

}  // namespace

class TBannerView::Engine {
  public:
    explicit Engine(TBannerView* owner) : owner_(owner) {
        browser_ = new PageBrowser(owner, &network_);
        browser_->setFrameShape(QFrame::NoFrame);
        browser_->setOpenLinks(false);
        browser_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        auto* layout = new QVBoxLayout(owner);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(browser_);
        owner->setFocusProxy(browser_);
        QObject::connect(browser_, &QTextBrowser::anchorClicked, owner, [this](const QUrl& link) {
            const QUrl target = url_.resolved(link);
            if (!QDesktopServices::openUrl(target)) {
                emit owner_->linkNotOpened(target);
            }
        });
    }

    ~Engine() { cutShort(false); }

    void showHtml(const QString& html, bool fromNetwork) {
        cutShort(true);
        html_ = html;
        fromNetwork_ = fromNetwork;
        if (!fromNetwork) {
            url_ = QUrl();
        }
        browser_->showPage(html_, url_);
        title_ = browser_->document()->metaInformation(QTextDocument::DocumentTitle);
    }

    // The page and its pictures go through the proxy the system names for the page.
    void load(const QUrl& url) {
        cutShort(true);
        url_ = url;
        const int attempt = ++loads_;
        lookingUp_ = true;
        lookUpSystemProxy(url, owner_, [this, url, attempt](const QNetworkProxy& proxy) {
            if (attempt != loads_) {
                return;  // cut short meanwhile
            }
            lookingUp_ = false;
            network_.setProxy(proxy);
            QNetworkRequest request(url);
            request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                                 QNetworkRequest::NoLessSafeRedirectPolicy);
            reply_ = network_.get(request);
            QObject::connect(reply_, &QNetworkReply::finished, owner_, [this] { pageArrived(); });
        });
    }

    void reload() {
        if (fromNetwork_ || reply_ != nullptr || lookingUp_) {
            load(url_);
            return;
        }
        showHtml(html_, false);
        finishLater(true);
    }

    // A page shown at once still tells of its end on the event loop, as a browser does; a load
    // started before that has cut it short, as a browser's navigation would.
    void finishLater(bool ok) {
        QTimer::singleShot(0, owner_, [this, ok, attempt = loads_] {
            emit owner_->loadFinished(ok && attempt == loads_);
        });
    }

    const QString& html() const { return html_; }
    QUrl url_;
    QString title_;

  private:
    // A load still under way is abandoned; the view reports it as not finished.
    void cutShort(bool report) {
        if (lookingUp_) {
            lookingUp_ = false;
            ++loads_;
            if (report) {
                finishLater(false);
            }
            return;
        }
        if (reply_ == nullptr) {
            return;
        }
        QNetworkReply* reply = std::exchange(reply_, nullptr);
        reply->disconnect(owner_);
        reply->abort();
        reply->deleteLater();
        if (report) {
            finishLater(false);
        }
    }

    void pageArrived() {
        QNetworkReply* reply = std::exchange(reply_, nullptr);
        reply->deleteLater();
        // An answer of the server, error statuses included, is a page; no answer at all is none.
        if (!reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid()) {
            emit owner_->loadFinished(false);
            return;
        }
        url_ = reply->url();
        const QByteArray body = reply->readAll();
        showHtml(decodePage(body, reply->header(QNetworkRequest::ContentTypeHeader).toString()),
                 true);
        emit owner_->loadFinished(true);
    }

    TBannerView* owner_;
    QNetworkAccessManager network_;
    PageBrowser* browser_ = nullptr;  // owned by the banner view
    QNetworkReply* reply_ = nullptr;
    int loads_ = 0;  // loads started, so that a proxy found for an abandoned one is dropped
    bool lookingUp_ = false;  // a load waits for its proxy
    QString html_;
    bool fromNetwork_ = false;
};

TBannerView::TBannerView(QWidget* parent)
    : QWidget(parent), engine_(std::make_unique<Engine>(this)) {}

TBannerView::~TBannerView() = default;

void TBannerView::setHtml(const QString& html) {
    engine_->showHtml(html, false);
    engine_->finishLater(true);
}

void TBannerView::load(const QUrl& url) {
    engine_->load(url);
}

void TBannerView::reload() {
    engine_->reload();
}

QUrl TBannerView::url() const {
    return engine_->url_;
}

QString TBannerView::title() const {
    return engine_->title_;
}

void TBannerView::readElementValue(const QString& id,
                                   std::function<void(std::optional<QString>)> done) {
    std::optional<QString> value = markerValue(engine_->html(), id);
    QTimer::singleShot(0, this,
                       [done = std::move(done), value = std::move(value)] { done(value); });
}

}  // namespace cuiyu::online
