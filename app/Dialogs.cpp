#include "app/Dialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>

namespace cuiyu {

QString boxCaption(BoxKind kind, const QLocale& locale) {
    const bool chinese = locale.language() == QLocale::Chinese;
    switch (kind) {
        case BoxKind::Confirm:
            return chinese ? QStringLiteral("确认") : QString::fromLatin1(kConfirmCaption);
        case BoxKind::Error:
            return chinese ? QStringLiteral("错误") : QString::fromLatin1(kErrorCaption);
        case BoxKind::Information:
            return chinese ? QStringLiteral("信息") : QString::fromLatin1(kInformationCaption);
        case BoxKind::Warning:
            return chinese ? QStringLiteral("警告") : QString::fromLatin1(kWarningCaption);
    }
    return {};
}

bool QtDialogs::confirm(QWidget* owner, const QString& text) {
    return QMessageBox::question(owner, boxCaption(BoxKind::Confirm), text,
                                 QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

bool QtDialogs::confirmDefaultNo(QWidget* owner, const QString& text) {
    return QMessageBox::question(owner, boxCaption(BoxKind::Confirm), text,
                                 QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::No) == QMessageBox::Yes;
}

void QtDialogs::error(QWidget* owner, const QString& text) {
    QMessageBox::critical(owner, boxCaption(BoxKind::Error), text, QMessageBox::Ok);
}

void QtDialogs::applicationError(QWidget* owner, const QString& text) {
    QMessageBox::critical(owner, QApplication::applicationName(), text, QMessageBox::Ok);
}

void QtDialogs::information(QWidget* owner, const QString& text) {
    QMessageBox::information(owner, boxCaption(BoxKind::Information), text, QMessageBox::Ok);
}

void QtDialogs::warning(QWidget* owner, const QString& text) {
    QMessageBox::warning(owner, boxCaption(BoxKind::Warning), text, QMessageBox::Ok);
}

QString QtDialogs::chooseFolder(QWidget* owner, const QString& caption,
                                const QString& startFolder) {
    return QFileDialog::getExistingDirectory(owner, caption, startFolder);
}

QString QtDialogs::chooseFile(QWidget* owner, const QString& caption, const QString& startFolder,
                              const QString& filter) {
    return QFileDialog::getOpenFileName(owner, caption, startFolder, filter);
}

QString QtDialogs::inputBox(QWidget* owner, const QString& caption, const QString& prompt,
                            const QString& defaultText) {
    bool ok = false;
    QString text =
        QInputDialog::getText(owner, caption, prompt, QLineEdit::Normal, defaultText, &ok);
    return ok ? text : defaultText;
}

}  // namespace cuiyu
