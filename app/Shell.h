#pragma once
// The desktop's open action: a track opens in the program the system associates with it, the
// order list in a text editor, a web page in the default browser. No caller looks at the
// outcome. Tests put a recording shell in the real one's place.

#include <QString>
#include <QUrl>
#include <vector>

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

class RecordingShell final : public Shell {
  public:
    enum class Kind { File, TextEditor, Url };
    struct Call {
        Kind kind;
        QString target;
    };

    void openFile(const QString& path) override { calls_.push_back({Kind::File, path}); }
    void openInTextEditor(const QString& path) override {
        calls_.push_back({Kind::TextEditor, path});
    }
    void openUrl(const QUrl& url) override { calls_.push_back({Kind::Url, url.toString()}); }

    const std::vector<Call>& calls() const { return calls_; }
    void clear() { calls_.clear(); }

  private:
    std::vector<Call> calls_;
};

}  // namespace cuiyu
