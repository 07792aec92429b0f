#pragma once
// The banner across the top of the main window and the new-version notice.
//
// The web view shows the built-in page at once; the site probe runs meanwhile, once, within its
// time bound, and when the site answered the view goes on to the maker's banner page. After every
// completed load the page's hidden element "uptag" is read: when its value is exactly "1" the user
// is told that a new version exists. Nothing about any of this is ever reported as an error.

#include <QObject>
#include <QString>

#include <chrono>
#include <functional>

#include "online/BannerView.h"
#include "online/SiteProbe.h"

namespace cuiyu::online {

inline constexpr char kNoticeTitle[] = "Information";
inline constexpr char kNoticeText[] = "翠羽电媒排序软件有新版本，建议您马上进行更新！";
inline constexpr char kMarkerId[] = "uptag";

// The page shown when the site cannot be reached: white text on black, no "uptag" element.
QString builtInPage();

// Shows a notice to the user and returns when it has been dismissed.
using NoticeSink = std::function<void(const QString& title, const QString& text)>;

// The platform's information box, centred on the screen, with one OK button.
void showInformationBox(const QString& title, const QString& text);

class TBanner : public QObject {
    Q_OBJECT

  public:
    // Lives as long as the view (its parent).
    TBanner(TBannerView* WebBrowser1, NoticeSink notice);

    TBannerView* view() const { return WebBrowser1_; }
    TSiteProbe* probe() { return &probe_; }

    // Reads "uptag" of the page that has just finished loading and gives the notice when it says
    // so. A load that failed or was cut short by the next one is no completed page.
    void WebBrowser1DocumentComplete(bool ok);

  signals:
    // After each completed load, once its "uptag" has been looked at (noticed: the notice was
    // given).
    void updateChecked(bool noticed);
    // When the probe's answer has been acted on (online: the banner page was requested).
    void bannerDecided(bool online);

  private:
    TBannerView* WebBrowser1_;
    NoticeSink notice_;
    TSiteProbe probe_;
};

// The main window's probe-and-banner step: starts the one probe of the site, shows the built-in
// page in WebBrowser1 as soon as the event loop runs, and moves on to the banner page when the
// site answers. Every
// completed load then checks for a new version. Returns the banner (owned by WebBrowser1).
TBanner* attachBanner(TBannerView* WebBrowser1, NoticeSink notice = showInformationBox,
                      std::chrono::milliseconds probeBound = kProbeBound);

}  // namespace cuiyu::online
