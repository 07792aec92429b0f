#pragma once
// The modal boxes through which the window talks to the user. Every handler goes through this
// interface, so a test can answer the boxes from a script instead of a person.

#include <QLocale>
#include <QString>

class QWidget;

namespace cuiyu {

// The captions the Windows message dialogs carry; the message texts are the program's own.
inline constexpr char kConfirmCaption[] = "Confirm";
inline constexpr char kErrorCaption[] = "Error";
inline constexpr char kInformationCaption[] = "Information";
inline constexpr char kWarningCaption[] = "Warning";

enum class BoxKind { Confirm, Error, Information, Warning };

// A stock box's caption in the user's language, as the system's own boxes have it: Chinese under
// a Chinese locale, the English captions above elsewhere. The buttons come from Qt's own
// translations (Translations.h).
QString boxCaption(BoxKind kind, const QLocale& locale = QLocale());

class Dialogs {
  public:
    virtual ~Dialogs() = default;

    // A confirmation box with Yes and No; true only when the answer is Yes.
    virtual bool confirm(QWidget* owner, const QString& text) = 0;
    // confirm() with No as the default button, for a question whose Yes drops the user's work.
    virtual bool confirmDefaultNo(QWidget* owner, const QString& text) = 0;
    // An error box with OK.
    virtual void error(QWidget* owner, const QString& text) = 0;
    // The application's general error box: an error the handler did not expect, shown with the
    // application's name as caption; the program goes on.
    virtual void applicationError(QWidget* owner, const QString& text) = 0;
    // An information box with OK.
    virtual void information(QWidget* owner, const QString& text) = 0;
    // A warning box with OK: done, but not as the user may expect.
    virtual void warning(QWidget* owner, const QString& text) = 0;
    // The platform's folder dialog; an empty text when cancelled.
    virtual QString chooseFolder(QWidget* owner, const QString& caption,
                                 const QString& startFolder) = 0;
    // The platform's file dialog for opening one file of `filter`; an empty text when cancelled.
    virtual QString chooseFile(QWidget* owner, const QString& caption, const QString& startFolder,
                               const QString& filter) = 0;
    // The input box: one line of text under a prompt. Cancel gives back the default text.
    virtual QString inputBox(QWidget* owner, const QString& caption, const QString& prompt,
                             const QString& defaultText) = 0;
};

// The real boxes: QMessageBox and QInputDialog.
// The input box's width: its content's, or wide enough that the title bar shows `caption`
// whole, not cut short with "…".
int inputBoxWidth(const QString& caption, int contentWidth);

class QtDialogs final : public Dialogs {
  public:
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
};

}  // namespace cuiyu
