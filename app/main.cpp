// Start-up: the application, its name, the main window (optionally on a folder named on the
// command line), then the event loop until the main window closes.

#include <QApplication>
#include <QStringList>

#include "app/Unit1.h"

int main(int argc, char** argv) {
    // QtWebEngine shares OpenGL contexts with the widgets; this must be set before the
    // application object exists.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    // The window style is applied here once the resources carry it.
    QApplication::setApplicationName(QStringLiteral("翠羽电媒排序软件 V1.0 (青枫社制造)"));
    QApplication::setQuitOnLastWindowClosed(true);

    Form1 = new TForm1();
    Form1->setAttribute(Qt::WA_DeleteOnClose);
    // Closing the main window ends the program, whatever other window is still open.
    QObject::connect(Form1, &QObject::destroyed, &app, &QCoreApplication::quit);
    // The help window is created here, hidden, once it is in place.

    const QStringList arguments = QApplication::arguments();
    Form1->show();
    if (arguments.size() > 1) {
        Form1->openDeviceRoot(arguments.at(1));
    }
    return QApplication::exec();
}
