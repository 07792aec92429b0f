// The stock boxes in the user's language: under a Chinese locale Qt's own translations give the
// buttons 是/否/确定/取消 and the captions are Chinese; another language gets its own buttons.
// The boxes are the real ones, shown on a real display and read while they are open.

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <functional>

#include "app/Dialogs.h"
#include "app/Translations.h"

namespace {

// "是(&Y)" and "&Yes" alike: the accelerator marks are no part of the word.
QString plainText(QString text) {
    text.remove(QRegularExpression(QStringLiteral("\\(&.\\)")));
    text.remove(QLatin1Char('&'));
    return text.trimmed();
}

struct SeenBox {
    QString caption;
    QStringList buttons;  // in the box's order
};

// Runs `show`, which opens a modal box, and reads that box while it is open; the box is then
// answered No (or with its only button).
SeenBox readBox(const std::function<void()>& show) {
    SeenBox seen;
    QTimer::singleShot(0, [&seen] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr) {
            return;
        }
        seen.caption = box->windowTitle();
        for (QAbstractButton* button : box->buttons()) {
            seen.buttons << plainText(button->text());
        }
        seen.buttons.sort();
        QAbstractButton* answer = box->button(QMessageBox::No) != nullptr
                                      ? box->button(QMessageBox::No)
                                      : box->buttons().first();
        answer->click();
    });
    show();
    return seen;
}

}  // namespace

class TranslationsTest : public QObject {
    Q_OBJECT

  private slots:
    void chineseBoxesUnderAChineseLocale() {
        QCOMPARE(QLocale::system().language(), QLocale::Chinese);
        QVERIFY(cuiyu::installQtTranslations());
        cuiyu::QtDialogs dialogs;
        struct Case {
            const char* what;
            std::function<void()> show;
            QString caption;
            QStringList buttons;
        };
        const Case cases[] = {
            {"confirm",
             [&] { QVERIFY(!dialogs.confirm(nullptr, QStringLiteral("删除吗？"))); },
             QStringLiteral("确认"),
             {QStringLiteral("否"), QStringLiteral("是")}},
            {"error",
             [&] { dialogs.error(nullptr, QStringLiteral("出错了")); },
             QStringLiteral("错误"),
             {QStringLiteral("确定")}},
            {"information",
             [&] { dialogs.information(nullptr, QStringLiteral("完成")); },
             QStringLiteral("信息"),
             {QStringLiteral("确定")}},
            {"warning",
             [&] { dialogs.warning(nullptr, QStringLiteral("注意")); },
             QStringLiteral("警告"),
             {QStringLiteral("确定")}},
        };
        for (const Case& c : cases) {
            const SeenBox seen = readBox(c.show);
            QCOMPARE(seen.caption, c.caption);
            QCOMPARE(seen.buttons, c.buttons);
        }
        // Cancel, as the input box and the file dialogs show it.
        QCOMPARE(plainText(QCoreApplication::translate("QPlatformTheme", "Cancel")),
                 QStringLiteral("取消"));
    }

    // The non-native folder and file dialogs: labels, buttons, column headers and the type of a
    // folder, all in Chinese.
    void fileDialogsInChinese() {
        QVERIFY(cuiyu::installQtTranslations());
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("鸟鸣")));
        QFile track(dir.filePath(QStringLiteral("竹鸡.mp3")));
        QVERIFY(track.open(QIODevice::WriteOnly));
        track.close();
        for (const QFileDialog::FileMode mode :
             {QFileDialog::Directory, QFileDialog::ExistingFile}) {
            QFileDialog dialog(nullptr, QStringLiteral("选择"), dir.path());
            dialog.setOption(QFileDialog::DontUseNativeDialog);
            dialog.setFileMode(mode);
            dialog.setViewMode(QFileDialog::Detail);
            dialog.show();
            QVERIFY(QTest::qWaitForWindowExposed(&dialog));
            auto* model = dialog.findChild<QFileSystemModel*>();
            QVERIFY(model != nullptr);
            const QModelIndex folder = model->index(dir.filePath(QStringLiteral("鸟鸣")), 2);
            QTRY_COMPARE(model->data(folder).toString(), QStringLiteral("文件夹"));
            QStringList headers;
            for (int column = 0; column < model->columnCount(); ++column) {
                headers << model->headerData(column, Qt::Horizontal).toString();
            }
            QCOMPARE(headers, (QStringList{QStringLiteral("名称"), QStringLiteral("体积"),
                                           QStringLiteral("类型"), QStringLiteral("修改日期")}));
            // No English word on a label or a button (the accelerators aside).
            const QRegularExpression latin(QStringLiteral("[A-Za-z]{2,}"));
            QStringList texts;
            for (const QLabel* label : dialog.findChildren<QLabel*>()) {
                texts << plainText(label->text());
            }
            for (const QAbstractButton* button : dialog.findChildren<QAbstractButton*>()) {
                texts << plainText(button->text()) << button->toolTip();
            }
            for (const QString& text : texts) {
                QVERIFY2(!latin.match(text).hasMatch(), qPrintable(text));
            }
            dialog.reject();
        }
    }

    void anotherLanguageGetsItsOwnButtons() {
        cuiyu::QtDialogs dialogs;
        SeenBox seen;
#ifndef Q_OS_WIN
        // Windows has no shared folder of Qt's translations; the program carries the Chinese one.
        QVERIFY(cuiyu::installQtTranslations(QLocale(QLocale::German)));
        seen = readBox([&] { dialogs.confirm(nullptr, QStringLiteral("?")); });
        QCOMPARE(seen.buttons, (QStringList{QStringLiteral("Ja"), QStringLiteral("Nein")}));
#endif

        // A language Qt has no translation for keeps the English buttons, and a non-Chinese
        // locale the English captions.
        QVERIFY(!cuiyu::installQtTranslations(QLocale(QLocale::Zulu)));
        seen = readBox([&] { dialogs.confirm(nullptr, QStringLiteral("?")); });
        QCOMPARE(seen.buttons, (QStringList{QStringLiteral("No"), QStringLiteral("Yes")}));
        QCOMPARE(cuiyu::boxCaption(cuiyu::BoxKind::Confirm, QLocale(QLocale::German)),
                 QStringLiteral("Confirm"));
    }
};

int main(int argc, char** argv) {
    // The system's language as a Chinese user's desktop sets it.
    qputenv("LC_ALL", "zh_CN.UTF-8");
    qputenv("LANG", "zh_CN.UTF-8");
    qputenv("LANGUAGE", "zh_CN");
    QApplication app(argc, argv);
    TranslationsTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "translations_test.moc"
