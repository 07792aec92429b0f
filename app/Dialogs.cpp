#include "app/Dialogs.h"

#include <QApplication>
#include <QInputDialog>
#include <QMessageBox>

namespace cuiyu {

namespace {

// The captions the Windows message dialogs carry; the message texts are the program's own.
const QString kConfirmCaption = QStringLiteral("Confirm");
const QString kErrorCaption = QStringLiteral("Error");
const QString kInformationCaption = QStringLiteral("Information");

}  // namespace

bool QtDialogs::confirm(QWidget* owner, const QString& text) {
    return QMessageBox::question(owner, kConfirmCaption, text,
                                 QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

void QtDialogs::error(QWidget* owner, const QString& text) {
    QMessageBox::critical(owner, kErrorCaption, text, QMessageBox::Ok);
}

void QtDialogs::applicationError(QWidget* owner, const QString& text) {
    QMessageBox::critical(owner, QApplication::applicationName(), text, QMessageBox::Ok);
}

void QtDialogs::information(QWidget* owner, const QString& text) {
    QMessageBox::information(owner, kInformationCaption, text, QMessageBox::Ok);
}

QString QtDialogs::inputBox(QWidget* owner, const QString& caption, const QString& prompt,
                            const QString& defaultText) {
    bool ok = false;
    QString text =
        QInputDialog::getText(owner, caption, prompt, QLineEdit::Normal, defaultText, &ok);
    return ok ? text : defaultText;
}

void ScriptedDialogs::clear() {
    confirmAnswers_.clear();
    inputAnswers_.clear();
    shown_.clear();
    unanswered_ = 0;
}

bool ScriptedDialogs::confirm(QWidget*, const QString& text) {
    shown_.push_back({Kind::Confirm, kConfirmCaption, text, {}});
    if (confirmAnswers_.empty()) {
        ++unanswered_;
        return false;
    }
    bool yes = confirmAnswers_.front();
    confirmAnswers_.pop_front();
    return yes;
}

void ScriptedDialogs::error(QWidget*, const QString& text) {
    shown_.push_back({Kind::Error, kErrorCaption, text, {}});
}

void ScriptedDialogs::applicationError(QWidget*, const QString& text) {
    shown_.push_back({Kind::ApplicationError, QApplication::applicationName(), text, {}});
}

void ScriptedDialogs::information(QWidget*, const QString& text) {
    shown_.push_back({Kind::Information, kInformationCaption, text, {}});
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

}  // namespace cuiyu
