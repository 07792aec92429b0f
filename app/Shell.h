#pragma once
// The desktop's open action: a track opens in the program the system associates with it, the
// order list in a text editor, a web page in the default browser. Each says whether the system
// took it (false: no program for it, or none could be started), so the user is told. Tests put a
// recording shell in the real one's place.

#include <QString>
#include <QUrl>

namespace cuiyu {

class Shell {
  public:
    virtual ~Shell() = default;
    virtual bool openFile(const QString& path) = 0;
    virtual bool openInTextEditor(const QString& path) = 0;
    virtual bool openUrl(const QUrl& url) = 0;
};

class DesktopShell final : public Shell {
  public:
    bool openFile(const QString& path) override;
    // Notepad on Windows; elsewhere the desktop's handler of plain text files.
    bool openInTextEditor(const QString& path) override;
    bool openUrl(const QUrl& url) override;
};

}  // namespace cuiyu
