// The banner view as a browser: QtWebEngine's view filling the widget.
#include <QPointer>
#include <QVBoxLayout>
#include <QVariant>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineView>

#include <utility>

#include "online/BannerView.h"

namespace cuiyu::online {

namespace {

// Runs in a world of its own, so the page's scripts can neither see nor disturb it. The value is
// turned into text as it is; an element without a value gives nothing.
QString elementValueScript(const QString& id) {
    QString quoted = id;
    quoted.replace(u'\\', QStringLiteral("\\\\")).replace(u'\'', QStringLiteral("\\'"));
    return QStringLiteral(
               "(function () {"
               "  var element = document.getElementById('%1');"
               "  if (!element) return null;"
               "  var value = element.value;"
               "  return (value === undefined || value === null) ? null : String(value);"
               "})()")
        .arg(quoted);
}

}  // namespace

class TBannerView::Engine {
  public:
    explicit Engine(TBannerView* owner) : view(new QWebEngineView(owner)) {
        auto* layout = new QVBoxLayout(owner);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(view);
        owner->setFocusProxy(view);
        QObject::connect(view, &QWebEngineView::loadFinished, owner, &TBannerView::loadFinished);
    }

    QWebEngineView* view;  // owned by the banner view
};

TBannerView::TBannerView(QWidget* parent)
    : QWidget(parent), engine_(std::make_unique<Engine>(this)) {}

TBannerView::~TBannerView() = default;

void TBannerView::setHtml(const QString& html) {
    engine_->view->setHtml(html);
}

void TBannerView::load(const QUrl& url) {
    engine_->view->load(url);
}

void TBannerView::reload() {
    engine_->view->reload();
}

QUrl TBannerView::url() const {
    return engine_->view->url();
}

QString TBannerView::title() const {
    return engine_->view->title();
}

void TBannerView::readElementValue(const QString& id,
                                   std::function<void(std::optional<QString>)> done) {
    QPointer<TBannerView> self(this);
    engine_->view->page()->runJavaScript(elementValueScript(id), QWebEngineScript::ApplicationWorld,
                                         [self, done = std::move(done)](const QVariant& value) {
                                             if (self == nullptr) {
                                                 return;
                                             }
                                             done(value.typeId() == QMetaType::QString
                                                      ? std::optional<QString>(value.toString())
                                                      : std::nullopt);
                                         });
}

}  // namespace cuiyu::online
