/*
 * Appends each open request to one list, in call order, and opens nothing. The list grows until
 * clear() empties it.
 */
#pragma once
// The desktop's open action recorded instead of run, for the widget tests.

#include <QString>
#include <QUrl>
#include <vector>

#include "app/Shell.h"

namespace cuiyu::test {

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

    // The reference also shows calls recorded later, but a reference to a single element may
    // dangle after the next recorded call.
    const std::vector<Call>& calls() const { return calls_; }
    void clear() { calls_.clear(); }

  private:
    std::vector<Call> calls_;
};

}  // namespace cuiyu::test
