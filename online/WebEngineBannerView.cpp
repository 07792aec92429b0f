// The banner view as a browser: QtWebEngine's view, a window of its own over the widget's place.
#include <QCoreApplication>
#include <QDropEvent>
#include <QEvent>
#include <QPointer>
#include <QScopedValueRollback>
#include <QVariant>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineView>
#include <QWindow>

#include <memory>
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

// Chromium draws through OpenGL. As a child widget the view would make Qt composite the whole
// window it sits in through OpenGL at every repaint of any control (with a software renderer,
// milliseconds a time), so it is a window of its own, a native child laid over the banner's place
// in its window. The banner widget stays where it is among the controls and keeps the view on it.
class TBannerView::Engine final : public QObject {
  public:
    explicit Engine(TBannerView* owner) : view(new QWebEngineView(owner)), owner_(owner) {
        view->setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
        view->setAttribute(Qt::WA_ShowWithoutActivating);
        view->setAttribute(Qt::WA_QuitOnClose, false);
        owner->setFocusProxy(view);
        owner->installEventFilter(this);
        view->installEventFilter(this);
        QObject::connect(view, &QWebEngineView::loadFinished, owner, &TBannerView::loadFinished);
    }
    ~Engine() override {
        view->removeEventFilter(this);
        delete view;
    }
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    QWebEngineView* view;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == viewWindow_) {
            return forwardDrag(event);
        }
        switch (event->type()) {
            case QEvent::Show:
            case QEvent::Hide:
            case QEvent::Move:
            case QEvent::Resize:
            case QEvent::ParentChange:
                if (watched == owner_) {
                    place();
                }
                break;
            case QEvent::WinIdChange:
                // Qt makes the view's window anew once the page's OpenGL surface appears; the
                // new one goes over the banner too (the old one's end is told as well).
                if (watched == view && view->internalWinId() != 0) {
                    place();
                }
                break;
            default:
                break;
        }
        return false;
    }

  private:
    void place() {
        if (placing_) {
            return;  // the view's window made here tells of itself
        }
        const QScopedValueRollback<bool> placing(placing_, true);
        QWidget* top = owner_->window();
        QWindow* topWindow = top->windowHandle();
        if (topWindow == nullptr || !owner_->isVisible()) {
            view->hide();
            return;
        }
        view->winId();
        QWindow* window = view->windowHandle();
        if (window == nullptr) {
            return;
        }
        if (window->parent() != topWindow) {
            window->setParent(topWindow);
        }
        if (window != viewWindow_) {
            window->installEventFilter(this);
            viewWindow_ = window;
        }
        view->setGeometry(QRect(owner_->mapTo(top, QPoint(0, 0)), owner_->size()));
        view->show();
    }

    // What is dragged over the page is the banner's, and so its window's: a folder dropped there
    // is taken as a folder dropped on the window, and the page never opens a dropped file. The
    // page's window covers the banner exactly, so a point of one is the same point of the other.
    bool forwardDrag(QEvent* event) {
        const QEvent::Type type = event->type();
        if (type == QEvent::DragLeave) {
            return true;
        }
        if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop) {
            return false;
        }
        auto* drag = static_cast<QDropEvent*>(event);
        const QPoint at = drag->position().toPoint();
        std::unique_ptr<QDropEvent> toOwner;
        if (type == QEvent::DragEnter) {
            toOwner = std::make_unique<QDragEnterEvent>(
                at, drag->possibleActions(), drag->mimeData(), drag->buttons(), drag->modifiers());
        } else if (type == QEvent::DragMove) {
            toOwner = std::make_unique<QDragMoveEvent>(
                at, drag->possibleActions(), drag->mimeData(), drag->buttons(), drag->modifiers());
        } else {
            toOwner = std::make_unique<QDropEvent>(at, drag->possibleActions(), drag->mimeData(),
                                                   drag->buttons(), drag->modifiers());
        }
        QCoreApplication::sendEvent(owner_, toOwner.get());
        drag->setDropAction(toOwner->dropAction());
        drag->setAccepted(toOwner->isAccepted());
        return true;
    }

    TBannerView* owner_;
    QPointer<QWindow> viewWindow_;
    bool placing_ = false;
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
