#pragma once
// The help window: one large picture that explains the program's use, a contact line, a button
// that hides the window and one that opens the maker's order page. Created hidden at start-up,
// shown modeless from the main window; closing only hides it, so it keeps its scroll position.
//
// It also carries the program's mouse-wheel hooks: one on its scroll box and one on the whole
// application, which stays in force for the program's whole run. Every wheel turn anywhere in the
// program therefore moves the help picture by 10 pixels, whether the help window shows or not.
// A turn over the help window itself, over the picture as over a button, adds one line of the
// window's own wheel handler.

#include <QWidget>

class QLabel;
class QPushButton;
class QScrollArea;
class QWheelEvent;

class TForm2 : public QWidget {
    Q_OBJECT

  public:
    // parent: the main window (the help window stays a window of its own, in front of it).
    explicit TForm2(QWidget* parent = nullptr);
    ~TForm2() override;
    TForm2(const TForm2&) = delete;
    TForm2& operator=(const TForm2&) = delete;

    QLabel* Label1;
    QPushButton* Button1;
    QScrollArea* ScrollBox1;
    QLabel* Image1;
    QPushButton* Button2;

    static constexpr int kWheelStep = 10;
    static constexpr int kStartPosition = 402;

    void FormCreate();
    void Button1Click();
    void Button2Click();
    // The window's own wheel handler: one line up for a forward (or zero) delta, one line down
    // for a backward one. Handled is left as it came.
    void FormMouseWheel(QObject* Sender, Qt::KeyboardModifiers Shift, int WheelDelta,
                        QPoint MousePos, bool& Handled);
    // Every event for the scroll box: a wheel moves the picture 10 pixels up for a forward (or
    // zero) delta, read as a signed 16-bit number, and 10 down for a backward one; the scroll box's
    // normal handling follows in every case (the result is always false).
    bool NewScrollBoxWindowProc(QObject* Receiver, QEvent* Message);
    // Every event the application delivers: a wheel turn arriving from the platform at any of the
    // program's windows is also sent to the scroll box, with its delta and cursor position. The
    // event itself goes on to its own window (the result is always false).
    bool OnMessageOwn(QObject* Receiver, QEvent* Message);

  protected:
    void wheelEvent(QWheelEvent* event) override;
};

extern TForm2* Form2;
