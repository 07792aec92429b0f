#include "tests/support/qt/ScriptedDialogs.h"

#include <QApplication>

namespace cuiyu::test {

void ScriptedDialogs::clear() {
    confirmAnswers_.clear();
    inputAnswers_.clear();
    shown_.clear();
    unanswered_ = 0;
}

bool ScriptedDialogs::confirm(QWidget*, const QString& text) {
    shown_.push_back({Kind::Confirm, QString::fromLatin1(kConfirmCaption), text, {}});
    if (confirmAnswers_.empty()) {
        ++unanswered_;
        return false;
    }
    bool yes = confirmAnswers_.front();
    confirmAnswers_.pop_front();
    return yes;
}

void ScriptedDialogs::error(QWidget*, const QString& text) {
    shown_.push_back({Kind::Error, QString::fromLatin1(kErrorCaption), text, {}});
}

void ScriptedDialogs::applicationError(QWidget*, const QString& text) {
    shown_.push_back({Kind::ApplicationError, QApplication::applicationName(), text, {}});
}

void ScriptedDialogs::information(QWidget*, const QString& text) {
    shown_.push_back({Kind::Information, QString::fromLatin1(kInformationCaption), text, {}});
}

QString ScriptedDialogs::inputBox(QWidget*, const QString& caption, const QString& prompt,
                                  const QString& defaultText) {
    shown_.push_back({Kind::Input, caption, prompt, defaultText});
    if (inputAnswers_.empty()) {
        ++unanswered_;
        return defaultText;
    }
    InputAnswer answer = inputAnswers_.front();
    inputAnswers_.pop_front();
    return answer.cancel ? defaultText : answer.text;
}

}  // namespace cuiyu::test
