/*
 * Passes files and pages to the desktop's handlers, and text files on Windows to a detached
 * Notepad process, and returns whether the launch was accepted.
 */
#include "app/Shell.h"

#include <QDesktopServices>
#include <QProcess>

namespace cuiyu {

bool DesktopShell::openFile(const QString& path) {
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

bool DesktopShell::openInTextEditor(const QString& path) {
#ifdef Q_OS_WIN
    return QProcess::startDetached(QStringLiteral("notepad"), {path});
#else
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
#endif
}

bool DesktopShell::openUrl(const QUrl& url) {
    return QDesktopServices::openUrl(url);
}

}  // namespace cuiyu
