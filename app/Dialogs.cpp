#include "app/Dialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <algorithm>

namespace cuiyu {

// Only the language is compared, so every Chinese locale, whatever its script or territory, gets
// the same captions.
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
    // Reached only by a value outside the enumerators. With no default label, a compiler can warn
    // when a new kind lacks its case.
    return {};
}

// Closing the box or pressing Escape counts as No, so callers can treat false as a refusal.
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
    QInputDialog dialog(owner);
    dialog.setWindowTitle(caption);
    dialog.setLabelText(prompt);
    dialog.setTextValue(defaultText);
    // The dialog's layout fixes its size from its contents: the text line makes it wide enough.
    const int width = inputBoxWidth(caption, dialog.sizeHint().width());  // lays the dialog out
    auto* line = dialog.findChild<QLineEdit*>();
    if (line != nullptr && dialog.layout() != nullptr) {
        const QMargins margins = dialog.layout()->contentsMargins();
        line->setMinimumWidth(width - margins.left() - margins.right());
    }
    return dialog.exec() == QDialog::Accepted ? dialog.textValue() : defaultText;
}

int inputBoxWidth(const QString& caption, int contentWidth) {
    // The title bar draws the caption in the system's title font (the window font where the
    // platform names none), beside the window icon and three buttons of up to 46 pixels each.
    const QFontMetrics title(QApplication::font("QMdiSubWindowTitleBar"));
    const QFontMetrics window(QApplication::font());
    constexpr int kTitleBarRoom = 4 * 46 + 16;
    const int text = std::max(title.horizontalAdvance(caption), window.horizontalAdvance(caption));
    return std::max(contentWidth, text + kTitleBarRoom);
}

}  // namespace cuiyu
