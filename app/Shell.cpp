/*
 * Hands each request to the desktop's own handler, except that a text file on Windows goes to
 * Notepad.
 */
#include "app/Shell.h"

#include <QDesktopServices>
#include <QProcess>

namespace cuiyu {

void DesktopShell::openFile(const QString& path) {
    QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

void DesktopShell::openInTextEditor(const QString& path) {
#ifdef Q_OS_WIN
    // Detached, so nothing waits for the editor.
    QProcess::startDetached(QStringLiteral("notepad"), {path});
#else
    QDesktopServices::openUrl(QUrl::fromLocalFile(path));
#endif
}

void DesktopShell::openUrl(const QUrl& url) {
    QDesktopServices::openUrl(url);
}

}  // namespace cuiyu
