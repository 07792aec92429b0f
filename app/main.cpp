// Start-up: the application, its name, the main window (optionally on a folder named on the
// command line), then the event loop until the main window closes.

#include <QApplication>
#include <QStringList>
#include <cstdio>

#include "app/QtTranslation.h"
#include "app/Style.h"
#include "app/Unit1.h"
#include "app/Unit2.h"
#include "app/WebEngineSandbox.h"

int main(int argc, char** argv) {
    const QString sandboxWarning =
        cuiyu::turnOffWebEngineSandboxForRoot(cuiyu::effectiveUserIsRoot());
    if (!sandboxWarning.isEmpty()) {
        std::fprintf(stderr, "%s\n", sandboxWarning.toLocal8Bit().constData());
    }
    // QtWebEngine shares OpenGL contexts with the widgets; this must be set before the
    // application object exists.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    cuiyu::installQtTranslation(app);
    // Every window and dialog in the "Amethyst Kamri" look; when it cannot be applied the user
    // sees an error box and start-up goes on with the default look.
    cuiyu::TrySetStyle(QString::fromLatin1(cuiyu::kAmethystKamri));
    QApplication::setApplicationName(QStringLiteral("翠羽电媒排序软件 V1.0 (青枫社制造)"));
    QApplication::setQuitOnLastWindowClosed(true);
    QApplication::setWindowIcon(cuiyu::programIcon());
    QGuiApplication::setDesktopFileName(QStringLiteral("cuiyu-sorter"));

    Form1 = new TForm1();
    Form1->setAttribute(Qt::WA_DeleteOnClose);
    // Closing the main window ends the program, whatever other window is still open.
    QObject::connect(Form1, &QObject::destroyed, &app, &QCoreApplication::quit);
    // The help window, hidden until the help button shows it; it goes with the main window.
    Form2 = new TForm2(Form1);

    const QStringList arguments = QApplication::arguments();
    Form1->show();
    if (arguments.size() > 1) {
        Form1->openDeviceRoot(arguments.at(1));
    }
    return QApplication::exec();
}
