#pragma once
// The desktop's open action: a track opens in the program the system associates with it, the
// order list in a text editor, a web page in the default browser. No caller looks at the
// outcome. Tests put a recording shell in the real one's place.

#include <QString>
#include <QUrl>

namespace cuiyu {

class Shell {
  public:
    virtual ~Shell() = default;
    virtual void openFile(const QString& path) = 0;
    virtual void openInTextEditor(const QString& path) = 0;
    virtual void openUrl(const QUrl& url) = 0;
};

class DesktopShell final : public Shell {
  public:
    void openFile(const QString& path) override;
    // Notepad on Windows; elsewhere the desktop's handler of plain text files.
    void openInTextEditor(const QString& path) override;
    void openUrl(const QUrl& url) override;
};

}  // namespace cuiyu
