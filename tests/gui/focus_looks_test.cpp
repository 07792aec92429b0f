// Where the focus goes and what the window shows, on a real display (focus needs an active
// window): the list holds the focus from the start and takes it back after a listing, a save or
// Enter in the drive box, with a row current and in view; the input boxes show their whole
// caption; the drive box offers the folders read last below the detected drives.

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QtTest>
#include <memory>

#include "app/Dialogs.h"
#include "app/ListView.h"
#include "app/Style.h"
#include "app/Unit1.h"
#include "tests/support/MemoryFileSystem.h"
#include "tests/support/qt/ListRows.h"
#include "tests/support/qt/PrivateSettings.h"
#include "tests/support/qt/RecordingShell.h"
#include "tests/support/qt/ScriptedDialogs.h"
#include "tests/support/qt/WindowDriver.h"

using cuiyu::test::captions;
using cuiyu::test::ScriptedDialogs;

class FocusLooksTest : public QObject {
    Q_OBJECT

  private:
    std::unique_ptr<cuiyu::test::PrivateSettings> settings_;
    std::unique_ptr<cuiyu::test::MemoryFileSystem> memory_;
    std::unique_ptr<ScriptedDialogs> dialogs_;
    std::unique_ptr<cuiyu::test::RecordingShell> shell_;
    std::unique_ptr<TForm1> form_;

    void makeForm(cuiyu::Dialogs& dialogs) {
        form_.reset();  // the shared tag objects are one pair: the old window releases them
        form_ = std::make_unique<TForm1>(dialogs, *shell_, *memory_);
        QVERIFY(cuiyu::test::showActive(*form_));
    }

    void addCard(const std::u16string& root, int tracks) {
        memory_->addFolder(root);
        for (int i = 0; i < tracks; ++i) {
            memory_->addFile(
                root +
                    QStringLiteral("鸟鸣%1.mp3").arg(i, 2, 10, QLatin1Char('0')).toStdU16String(),
                "audio");
        }
    }

    // The list has the focus, and its current row stands inside its viewport.
    void expectListFocusedWithRowInView(int row) {
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(form_->ListView1));
        TListView* list = form_->ListView1;
        QCOMPARE(list->currentRow(), row);
        const QRect cell = list->visualItemRect(list->item(row, 0));
        QVERIFY(list->viewport()->rect().contains(cell));
    }

    // Scrolls the list to its end and puts the focus elsewhere, as a user would before a read.
    void scrollAwayAndLeave(QWidget* to) {
        TListView* list = form_->ListView1;
        list->scrollToItem(list->item(list->rowCount() - 1, 0));
        to->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), to);
    }

  private slots:
    void initTestCase() { cuiyu::TrySetStyle(QString::fromLatin1(cuiyu::kAmethystKamri), false); }

    void init() {
        // Each test its own settings: the drive box's recent folders are kept there.
        settings_ = std::make_unique<cuiyu::test::PrivateSettings>();
        QVERIFY(settings_->valid());
        memory_ = std::make_unique<cuiyu::test::MemoryFileSystem>();
        addCard(u"/card/", 60);
        dialogs_ = std::make_unique<ScriptedDialogs>();
        shell_ = std::make_unique<cuiyu::test::RecordingShell>();
        makeForm(*dialogs_);
    }

    void cleanup() {
        cuiyu::test::finishWindow(form_.get(), *dialogs_);
        form_.reset();
        memory_.reset();
        settings_.reset();
    }

    // At start the list has the focus, and it shows: its frame is drawn otherwise than without.
    void theListHasAVisibleFocusFromTheStart() {
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(form_->ListView1));
        const QImage focused = form_->ListView1->grab().toImage();
        form_->Button1->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(form_->Button1));
        const QImage unfocused = form_->ListView1->grab().toImage();
        QVERIFY(focused != unfocused);
    }

    // After the read button, Enter in the drive box and a save, the focus is back in the list.
    void theListTakesTheFocusBackAfterAReadOrASave() {
        cuiyu::test::readDetected(*form_);
        QCOMPARE(form_->ListView1->rowCount(), 60);
        expectListFocusedWithRowInView(0);
        QVERIFY(!form_->trackList().selectedIndex());  // current, not selected

        scrollAwayAndLeave(form_->ComboBox1);
        QTest::keyClick(form_->ComboBox1->lineEdit(), Qt::Key_Return);
        form_->waitForListing();
        expectListFocusedWithRowInView(0);

        // After a save the card is read again: the focus is back in the list, at its top.
        form_->ListView1ColumnClick(0);
        scrollAwayAndLeave(form_->CheckBox1);
        dialogs_->answerConfirm(true);
        QTest::mouseClick(form_->BitBtn1, Qt::LeftButton);
        form_->waitForSave();
        QCOMPARE(dialogs_->shown().back().kind, ScriptedDialogs::Kind::Information);
        expectListFocusedWithRowInView(0);
        QCOMPARE(form_->ListView1->rowCount(), 60);
    }

    // The rename and set-position boxes are wide enough for their whole caption.
    void theInputBoxesShowTheirWholeCaption() {
        cuiyu::QtDialogs real;
        makeForm(real);
        cuiyu::test::readDetected(*form_);
        form_->ListView1->setCurrentCell(0, 0);
        for (QPushButton* button : {form_->Button8, form_->Button5}) {
            QString caption;
            int width = 0;
            QString shownDefault;
            QTimer::singleShot(0, this, [&] {
                auto* box = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
                QVERIFY(box != nullptr);
                caption = box->windowTitle();
                width = box->width();
                shownDefault = box->findChild<QLineEdit*>()->text();
                box->reject();
            });
            QTest::mouseClick(button, Qt::LeftButton);
            QTRY_VERIFY(!caption.isEmpty());
            const QFontMetrics title(QApplication::font("QMdiSubWindowTitleBar"));
            // The caption, the window icon and three title buttons side by side.
            QVERIFY2(width >= title.horizontalAdvance(caption) + 3 * 46 + 16,
                     qPrintable(QStringLiteral("%1: %2 pixels").arg(caption).arg(width)));
            QVERIFY(!shownDefault.isEmpty());
        }
        QCOMPARE(captions(*form_).first(), QStringLiteral("鸟鸣00.mp3"));  // both cancelled
    }

    // The drive box offers the last eight folders read below the detected drive, newest first,
    // from the next start on too; one that went is no longer offered, and one chosen is read.
    void theDriveBoxOffersTheFoldersReadLast() {
        memory_->setLogicalDrives({u"/card/"});
        for (int i = 1; i <= 9; ++i) {
            addCard(QStringLiteral("/stick/%1/").arg(i).toStdU16String(), 1);
            form_->ComboBox1->setEditText(QStringLiteral("/stick/%1/").arg(i));
            QTest::mouseClick(form_->Button2, Qt::LeftButton);
            form_->waitForListing();
            QCOMPARE(form_->ListView1->rowCount(), 1);
        }
        QTest::mouseClick(form_->Button1, Qt::LeftButton);
        QComboBox* box = form_->ComboBox1;
        QStringList items;
        for (int i = 0; i < box->count(); ++i) {
            items << box->itemText(i);
        }
        // As read: a typed folder is written with the system's separators.
        QStringList recent;
        for (int i = 9; i >= 2; --i) {
            recent << QDir::toNativeSeparators(QStringLiteral("/stick/%1/").arg(i));
        }
        QCOMPARE(items, QStringList{QStringLiteral("/card/")} << QString() << recent);
        QCOMPARE(box->currentText(), QStringLiteral("/card/"));

        QVERIFY(memory_->deleteFile(u"/stick/2/鸟鸣00.mp3"));
        QVERIFY(memory_->removeFolder(u"/stick/2/"));
        makeForm(*dialogs_);  // the next start: offered before any detection, none chosen
        QCOMPARE(form_->ComboBox1->currentText(), QString());
        items.clear();
        for (int i = 0; i < form_->ComboBox1->count(); ++i) {
            items << form_->ComboBox1->itemText(i);
        }
        QCOMPARE(items, recent.mid(0, 7));  // the folder that went is not offered
        QVERIFY(!form_->Button2->isEnabled());

        form_->ComboBox1->setCurrentIndex(3);
        QTest::mouseClick(form_->Button2, Qt::LeftButton);
        form_->waitForListing();
        const QString sixth = QDir::toNativeSeparators(QStringLiteral("/stick/6/"));
        QCOMPARE(QString::fromStdU16String(form_->localpath), sixth);
        QCOMPARE(form_->ComboBox1->itemText(0), sixth);  // read again: the newest now
        QCOMPARE(form_->ComboBox1->currentText(), sixth);
    }
};

int main(int argc, char** argv) {
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    FocusLooksTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "focus_looks_test.moc"
