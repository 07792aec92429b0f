#pragma once
// The view across the top of the main window that shows the banner page (WebBrowser1).
//
// Two builds of it share this header; CMake's switch CUIYU_WEB_ENGINE picks one:
//   WebEngineBannerView.cpp  a browser (QtWebEngine): the page with its scripts, links followed
//                            inside the view, the marker read by a script in a world of its own;
//                            the browser is a window of its own laid over the view's place.
//   TextBannerView.cpp       where QtWebEngine does not exist (the mingw build for Windows):
//                            Qt's rich-text browser showing the page's HTML fetched over Qt's
//                            network layer, its pictures fetched alike, links opened in the
//                            system's browser, and the marker read from the HTML (PageMarker.h).

#include <QString>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

namespace cuiyu::online {

class TBannerView : public QWidget {
    Q_OBJECT

  public:
    explicit TBannerView(QWidget* parent = nullptr);
    ~TBannerView() override;
    TBannerView(const TBannerView&) = delete;
    TBannerView& operator=(const TBannerView&) = delete;

    // Shows an HTML text as a page of its own (the built-in page).
    void setHtml(const QString& html);
    // Loads a page from the network; a later call replaces a load still under way.
    void load(const QUrl& url);
    void reload();

    QUrl url() const;
    QString title() const;

    // The text of the shown page's document.getElementById(id).value, or nothing when the page
    // has no such element or it has no value. done runs on the window thread, perhaps later;
    // not at all once the view is gone.
    void readElementValue(const QString& id, std::function<void(std::optional<QString>)> done);

  signals:
    // A load has ended: ok when a page is shown, false when it failed or a later load cut it
    // short.
    void loadFinished(bool ok);
    // A link of the page that was to open in the system's browser, which the system could not
    // open (the text view's links; the browser view follows its links itself).
    void linkNotOpened(const QUrl& url);

  private:
    class Engine;
    std::unique_ptr<Engine> engine_;
};

}  // namespace cuiyu::online
