/*
 * Each box goes through record(), which stores it and runs the test's hook before an answer is
 * taken, so the hook can still queue one. Confirmations, input boxes and path dialogs draw on
 * separate queues, first in, first out; an empty queue counts the box as unanswered and gives the
 * refusing result. Message boxes take no answer.
 */
#include "tests/support/qt/ScriptedDialogs.h"

#include <QApplication>

namespace cuiyu::test {

// onShown stays set.
void ScriptedDialogs::clear() {
    confirmAnswers_.clear();
    inputAnswers_.clear();
    pathAnswers_.clear();
    shown_.clear();
    unanswered_ = 0;
}

void ScriptedDialogs::record(Shown box) {
    shown_.push_back(std::move(box));
    if (onShown) {
        onShown(shown_.back());
    }
}

bool ScriptedDialogs::confirm(QWidget*, const QString& text) {
    record({Kind::Confirm, boxCaption(BoxKind::Confirm), text, {}});
    if (confirmAnswers_.empty()) {
        ++unanswered_;
        return false;
    }
    bool yes = confirmAnswers_.front();
    confirmAnswers_.pop_front();
    return yes;
}

bool ScriptedDialogs::confirmDefaultNo(QWidget* owner, const QString& text) {
    const bool yes = confirm(owner, text);
    // Filled in after confirm() returns, so onShown sees this field still empty. The box must
    // still be the last one recorded: the hook may neither show another box nor call clear().
    shown_.back().defaultText = QStringLiteral("否");
    return yes;
}

void ScriptedDialogs::error(QWidget*, const QString& text) {
    record({Kind::Error, boxCaption(BoxKind::Error), text, {}});
}

void ScriptedDialogs::applicationError(QWidget*, const QString& text) {
    record({Kind::ApplicationError, QApplication::applicationName(), text, {}});
}

void ScriptedDialogs::information(QWidget*, const QString& text) {
    record({Kind::Information, boxCaption(BoxKind::Information), text, {}});
}

void ScriptedDialogs::warning(QWidget*, const QString& text) {
    record({Kind::Warning, boxCaption(BoxKind::Warning), text, {}});
}

// Folder and file dialogs share one queue, so answers are queued in the order the dialogs open. A
// queued empty path also returns empty, but leaves unanswered_ alone.
QString ScriptedDialogs::nextPath(Kind kind, const QString& caption, const QString& startFolder) {
    record({kind, caption, {}, startFolder});
    if (pathAnswers_.empty()) {
        ++unanswered_;
        return {};
    }
    QString path = pathAnswers_.front();
    pathAnswers_.pop_front();
    return path;
}

QString ScriptedDialogs::chooseFolder(QWidget*, const QString& caption,
                                      const QString& startFolder) {
    return nextPath(Kind::Folder, caption, startFolder);
}

QString ScriptedDialogs::chooseFile(QWidget*, const QString& caption, const QString& startFolder,
                                    const QString&) {
    return nextPath(Kind::File, caption, startFolder);
}

QString ScriptedDialogs::inputBox(QWidget*, const QString& caption, const QString& prompt,
                                  const QString& defaultText) {
    record({Kind::Input, caption, prompt, defaultText});
    if (inputAnswers_.empty()) {
        ++unanswered_;
        return defaultText;
    }
    InputAnswer answer = inputAnswers_.front();
    inputAnswers_.pop_front();
    // Cancelling looks like accepting the default: with default "a", cancelInput() and
    // answerInput("a") both return "a".
    return answer.cancel ? defaultText : answer.text;
}

}  // namespace cuiyu::test
