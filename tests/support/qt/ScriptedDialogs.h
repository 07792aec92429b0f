#pragma once
// The window's boxes answered from a script, for the widget tests.

#include <QString>
#include <deque>
#include <functional>
#include <vector>

#include "app/Dialogs.h"

namespace cuiyu::test {

// Boxes answered from a script. Each box shown is recorded; confirmations and input
// boxes take the next answer of their queue. A box that finds its queue empty is recorded as
// unanswered and gets No or Cancel, so a test sees a box it did not expect.
class ScriptedDialogs final : public Dialogs {
  public:
    enum class Kind { Confirm, Error, ApplicationError, Information, Input, Warning, Folder, File };

    struct Shown {
        Kind kind;
        QString caption;
        QString text;  // the message, or the input box's prompt
        // The input box's default text; for a confirmation whose default button is No: "否".
        QString defaultText;
    };

    void answerConfirm(bool yes) { confirmAnswers_.push_back(yes); }
    // The text typed into the next input box.
    void answerInput(const QString& text) { inputAnswers_.push_back({text, false}); }
    // The next input box is cancelled.
    void cancelInput() { inputAnswers_.push_back({QString(), true}); }
    // The folder or file the next folder or file dialog gives (an empty text: cancelled).
    void answerPath(const QString& path) { pathAnswers_.push_back(path); }

    // Called as each box shows, before it is answered: a test looks at the window meanwhile.
    std::function<void(const Shown&)> onShown;

    const std::vector<Shown>& shown() const { return shown_; }
    // Boxes of the script's kinds that found no answer left.
    int unanswered() const { return unanswered_; }
    // Answers the script gave but no box took.
    std::size_t pendingAnswers() const {
        return confirmAnswers_.size() + inputAnswers_.size() + pathAnswers_.size();
    }
    void clear();

    bool confirm(QWidget* owner, const QString& text) override;
    bool confirmDefaultNo(QWidget* owner, const QString& text) override;
    void error(QWidget* owner, const QString& text) override;
    void applicationError(QWidget* owner, const QString& text) override;
    void information(QWidget* owner, const QString& text) override;
    void warning(QWidget* owner, const QString& text) override;
    QString chooseFolder(QWidget* owner, const QString& caption,
                         const QString& startFolder) override;
    QString chooseFile(QWidget* owner, const QString& caption, const QString& startFolder,
                       const QString& filter) override;
    QString inputBox(QWidget* owner, const QString& caption, const QString& prompt,
                     const QString& defaultText) override;

  private:
    void record(Shown box);
    QString nextPath(Kind kind, const QString& caption, const QString& startFolder);

    struct InputAnswer {
        QString text;
        bool cancel;
    };
    std::deque<bool> confirmAnswers_;
    std::deque<InputAnswer> inputAnswers_;
    std::deque<QString> pathAnswers_;
    std::vector<Shown> shown_;
    int unanswered_ = 0;
};

}  // namespace cuiyu::test
