/*
 * Puts a page into the banner view and tells the user when a loaded page carries the new-version
 * marker. attachBanner() sets up two independent paths: a timer that shows the built-in page and a
 * probe whose answer may replace it with the banner page. Either load ends in the same
 * loadFinished handler, which reads the marker asynchronously and then emits updateChecked.
 */
#include "online/Banner.h"

#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <QUrl>

#include <optional>
#include <utility>

#include "online/Site.h"

namespace cuiyu::online {

QString builtInPage() {
    return QStringLiteral(
        "<head><title>翠羽排序软件默认页</title><style>td{color:#fff}</style><body "
        "leftmargin=\"2\" topmargin=\"2\" bgcolor=\"#000\" style=\"overflow: auto; "
        "overflow-y:hidden\"><table width=\"710\"><tr><td width=\"140\" "
        "align=\"center\"><h1>翠羽电媒</h1></td><td colspan=\"2\">  "
        "翠羽一直致力于电媒产品的研发，无论从硬件到软件方面；我们深知客户遇到的任何问题，并提供有效"
        "的解决方案。全国服务热线：4000-123-456。</td></tr><tr> <td align=\"center\" "
        "width=\"140\">电媒制造专家</td></tr></table></body>");
}

void showInformationBox(const QString& title, const QString& text) {
    QMessageBox box(QMessageBox::Information, title, text, QMessageBox::Ok);
    box.exec();
}

TBanner::TBanner(TBannerView* WebBrowser1, NoticeSink notice)
    : QObject(WebBrowser1), WebBrowser1_(WebBrowser1), notice_(std::move(notice)) {
    connect(WebBrowser1_, &TBannerView::loadFinished, this, &TBanner::WebBrowser1DocumentComplete);
}

void TBanner::WebBrowser1DocumentComplete(bool ok) {
    if (!ok) {
        return;
    }
    // The value may arrive after the banner has been destroyed, so the callback holds a guarded
    // pointer instead of this.
    QPointer<TBanner> self(this);
    WebBrowser1_->readElementValue(
        QString::fromLatin1(kMarkerId), [self](const std::optional<QString>& value) {
            if (self == nullptr) {
                return;
            }
            // An empty optional compares unequal, so a page without the marker counts as no new
            // version, as does "01".
            const bool newVersion = value == QLatin1String("1");
            if (newVersion && self->notice_) {
                self->notice_(QString::fromLatin1(kNoticeTitle), QString::fromUtf8(kNoticeText));
            }
            // Checked again because the notice can run an event loop, as showInformationBox()
            // does, and the banner may be deleted meanwhile.
            if (self != nullptr) {
                emit self->updateChecked(newVersion);
            }
        });
}

TBanner* attachBanner(TBannerView* WebBrowser1, NoticeSink notice,
                      std::chrono::milliseconds probeBound) {
    auto* banner = new TBanner(WebBrowser1, std::move(notice));
    // The first page starts the web engine, which takes a while: the window's creation does not
    // wait for it, the built-in page follows on the event loop's first turn (unless the banner
    // page has already been asked for).
    QTimer::singleShot(0, banner, [banner] {
        if (!banner->probe()->online()) {
            banner->view()->setHtml(builtInPage());
        }
    });
    QObject::connect(banner->probe(), &TSiteProbe::finished, banner, [banner](bool online) {
        if (online) {
            banner->view()->load(QUrl(bannerPage()));
        }
        // Emitted for both answers; offline leaves the built-in page in place.
        emit banner->bannerDecided(online);
    });
    // Started after finished is connected, so the answer cannot be missed.
    banner->probe()->CheckOffline(QUrl(probeAddress()), probeBound);
    return banner;
}

}  // namespace cuiyu::online
