#include "app/Dialogs.h"

#include <QApplication>
#include <QInputDialog>
#include <QMessageBox>

namespace cuiyu {

bool QtDialogs::confirm(QWidget* owner, const QString& text) {
    return QMessageBox::question(owner, QString::fromLatin1(kConfirmCaption), text,
                                 QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

void QtDialogs::error(QWidget* owner, const QString& text) {
    QMessageBox::critical(owner, QString::fromLatin1(kErrorCaption), text, QMessageBox::Ok);
}

void QtDialogs::applicationError(QWidget* owner, const QString& text) {
    QMessageBox::critical(owner, QApplication::applicationName(), text, QMessageBox::Ok);
}

void QtDialogs::information(QWidget* owner, const QString& text) {
    QMessageBox::information(owner, QString::fromLatin1(kInformationCaption), text,
                             QMessageBox::Ok);
}

QString QtDialogs::inputBox(QWidget* owner, const QString& caption, const QString& prompt,
                            const QString& defaultText) {
    bool ok = false;
    QString text =
        QInputDialog::getText(owner, caption, prompt, QLineEdit::Normal, defaultText, &ok);
    return ok ? text : defaultText;
}

}  // namespace cuiyu
