// Qt's own texts in the program's boxes come in Chinese from the built-in translation where the
// system has no translations folder (Windows).

#include <QDialogButtonBox>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include "app/Translations.h"

class QtTranslationTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase() {
        QVERIFY(cuiyu::installQtTranslations(QLocale(QLocale::Chinese, QLocale::China),
                                             QStringLiteral("/nonexistent-translations")));
    }

    // The confirmation box's buttons, as the save and the deletion ask.
    void messageBoxButtons_data() {
        QTest::addColumn<int>("button");
        QTest::addColumn<QString>("text");
        QTest::newRow("yes") << int(QMessageBox::Yes) << QStringLiteral("是(&Y)");
        QTest::newRow("no") << int(QMessageBox::No) << QStringLiteral("否(&N)");
        QTest::newRow("ok") << int(QMessageBox::Ok) << QStringLiteral("确定");
        QTest::newRow("cancel") << int(QMessageBox::Cancel) << QStringLiteral("取消");
    }
    void messageBoxButtons() {
        QFETCH(int, button);
        QFETCH(QString, text);
        QMessageBox box(QMessageBox::Question, QStringLiteral("t"), QStringLiteral("t"),
                        QMessageBox::StandardButton(button));
        QCOMPARE(box.button(QMessageBox::StandardButton(button))->text(), text);
    }

    // The input box of the position and rename commands.
    void inputBoxButtons() {
        QInputDialog dialog;
        dialog.show();
        auto* buttons = dialog.findChild<QDialogButtonBox*>();
        QVERIFY(buttons != nullptr);
        QCOMPARE(buttons->button(QDialogButtonBox::Ok)->text(), QStringLiteral("确定"));
        QCOMPARE(buttons->button(QDialogButtonBox::Cancel)->text(), QStringLiteral("取消"));
    }
};

QTEST_MAIN(QtTranslationTest)
#include "qt_translation_test.moc"
