#include "app/Unit2.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QResizeEvent>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>

#include <functional>
#include <utility>

#include "app/Dialogs.h"
#include "app/Style.h"
#include "online/Site.h"

TForm2* Form2 = nullptr;

namespace {

// Routes the events another object sees to one of the window's handlers, so that the scroll
// box's hook and the application's hook stay two separate filters.
class EventHook : public QObject {
  public:
    EventHook(QObject* parent, std::function<bool(QObject*, QEvent*)> handler)
        : QObject(parent), handler_(std::move(handler)) {}

    bool eventFilter(QObject* watched, QEvent* event) override { return handler_(watched, event); }

  private:
    std::function<bool(QObject*, QEvent*)> handler_;
};

QFont tahoma(int pixelHeight) {
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(pixelHeight);
    return font;
}

}  // namespace

TForm2::TForm2(QWidget* parent) : QWidget(parent, Qt::Window) {
    cuiyu::initResources();
    setObjectName(QStringLiteral("Form2"));
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setWindowTitle(QStringLiteral("关于翠羽软件&使用帮助"));
    setFixedSize(729, 398);
    setFont(tahoma(11));
    setBackgroundRole(QPalette::Button);
    setAutoFillBackground(true);
    setLayoutDirection(Qt::RightToLeft);

    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setLayoutDirection(Qt::LeftToRight);
    Label1->setGeometry(13, 374, 517, 14);
    Label1->setFont(tahoma(12));
    Label1->setText(
        QStringLiteral("如果您对翠羽软件有任何意见或建议都可以给我们留言或邮件 QQ邮箱：") +
        QStringLiteral("cuiyu@qq.example"));

    Button1 = new QPushButton(QStringLiteral("关闭帮助"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setGeometry(631, 368, 75, 25);
    connect(Button1, &QPushButton::clicked, this, &TForm2::Button1Click);

    ScrollBox1 = new QScrollArea(this);
    ScrollBox1->setObjectName(QStringLiteral("ScrollBox1"));
    ScrollBox1->setLayoutDirection(Qt::LeftToRight);
    ScrollBox1->setGeometry(1, 0, 725, 362);
    ScrollBox1->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    ScrollBox1->setLineWidth(2);
    ScrollBox1->setBackgroundRole(QPalette::Button);

    // The picture's top two rows lie above the scrollable area, so the area ends 760 pixels down.
    auto* area = new QWidget;
    area->setObjectName(QStringLiteral("ScrollBox1Area"));
    Image1 = new QLabel(area);
    Image1->setObjectName(QStringLiteral("Image1"));
    const QPixmap picture(QStringLiteral(":/Unit2/Image1.jpg"));
    Image1->setPixmap(picture);
    Image1->setGeometry(3, -2, picture.width(), picture.height());
    area->resize(3 + picture.width(), picture.height() - 2);
    ScrollBox1->setWidget(area);

    Button2 = new QPushButton(QStringLiteral("访问官网"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    Button2->setGeometry(544, 368, 75, 25);
    connect(Button2, &QPushButton::clicked, this, &TForm2::Button2Click);

    setTabOrder(Button1, ScrollBox1);
    setTabOrder(ScrollBox1, Button2);
    Button1->setFocus();

    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        move(screen->availableGeometry().center() - rect().center());
    }

    FormCreate();

    // A hidden window lays out its scroll box only when first shown; lay it out now so that the
    // starting position, and every wheel turn before that first showing, finds the real range.
    // The bars' ranges and the viewport's size decide each other: repeat until neither changes.
    ensurePolished();
    for (int round = 0; round < 4; ++round) {
        const int range = ScrollBox1->verticalScrollBar()->maximum();
        const QSize viewport = ScrollBox1->viewport()->size();
        QEvent layout(QEvent::LayoutRequest);
        QCoreApplication::sendEvent(ScrollBox1, &layout);
        if (range == ScrollBox1->verticalScrollBar()->maximum() &&
            viewport == ScrollBox1->viewport()->size()) {
            break;
        }
    }
    ScrollBox1->verticalScrollBar()->setValue(kStartPosition);
}

TForm2::~TForm2() {
    if (Form2 == this) {
        Form2 = nullptr;
    }
}

void TForm2::FormCreate() {
    ScrollBox1->installEventFilter(new EventHook(this, [this](QObject* receiver, QEvent* message) {
        return NewScrollBoxWindowProc(receiver, message);
    }));
    qApp->installEventFilter(new EventHook(this, [this](QObject* receiver, QEvent* message) {
        return OnMessageOwn(receiver, message);
    }));
    // A turn over the picture reaches the scroll box's viewport, where Qt would scroll by its own
    // step on top of the hook's 10 pixels. There the window's wheel handler acts instead, as it
    // does over the rest of the window.
    ScrollBox1->viewport()->installEventFilter(
        new EventHook(this, [this](QObject* /*receiver*/, QEvent* message) {
            if (message->type() != QEvent::Wheel) {
                return false;
            }
            auto* wheel = static_cast<QWheelEvent*>(message);
            if (wheel->angleDelta().y() == 0) {
                return false;  // a tilt sideways is no wheel turn
            }
            bool handled = false;
            FormMouseWheel(ScrollBox1, wheel->modifiers(), wheel->angleDelta().y(),
                           wheel->position().toPoint(), handled);
            wheel->accept();
            return true;
        }));
}

void TForm2::Button1Click() {
    close();
}

void TForm2::Button2Click() {
    if (!cuiyu::online::openOrderPage()) {
        cuiyu::QtDialogs().error(this,
                                 QStringLiteral("无法打开订购网页 %1：系统没有能打开网页的浏览器。")
                                     .arg(cuiyu::online::orderPage()));
    }
}

void TForm2::FormMouseWheel(QObject* /*Sender*/, Qt::KeyboardModifiers /*Shift*/, int WheelDelta,
                            QPoint /*MousePos*/, bool& /*Handled*/) {
    ScrollBox1->verticalScrollBar()->triggerAction(WheelDelta < 0
                                                       ? QAbstractSlider::SliderSingleStepAdd
                                                       : QAbstractSlider::SliderSingleStepSub);
}

bool TForm2::NewScrollBoxWindowProc(QObject* /*Receiver*/, QEvent* Message) {
    if (Message->type() == QEvent::Wheel) {
        const auto delta =
            static_cast<qint16>(static_cast<QWheelEvent*>(Message)->angleDelta().y());
        QScrollBar* bar = ScrollBox1->verticalScrollBar();
        bar->setValue(delta >= 0 ? bar->value() - kWheelStep : bar->value() + kWheelStep);
    }
    return false;
}

bool TForm2::OnMessageOwn(QObject* Receiver, QEvent* Message) {
    // A platform wheel message reaches the application first at one of its windows; what Qt then
    // hands on to widgets, or sends itself, is the same message again and is not counted.
    if (Message->type() == QEvent::Wheel && Message->spontaneous() && Receiver->isWindowType()) {
        const auto* wheel = static_cast<QWheelEvent*>(Message);
        if (wheel->angleDelta().y() != 0) {
            const QPointF global = wheel->globalPosition();
            QWheelEvent toScrollBox(ScrollBox1->mapFromGlobal(global), global, QPoint(),
                                    QPoint(0, wheel->angleDelta().y()), wheel->buttons(),
                                    wheel->modifiers(), Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(ScrollBox1, &toScrollBox);
        }
    }
    return false;
}

void TForm2::wheelEvent(QWheelEvent* event) {
    // Only the vertical wheel is the mouse wheel; a tilt sideways is another message.
    if (event->angleDelta().y() == 0) {
        QWidget::wheelEvent(event);
        return;
    }
    bool handled = false;
    FormMouseWheel(this, event->modifiers(), event->angleDelta().y(), event->position().toPoint(),
                   handled);
    if (!handled) {
        QWidget::wheelEvent(event);
    }
}
