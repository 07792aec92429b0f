// Undo and redo of the list's edits as a user gives them, with the keys and the list's menu, on
// a real display (the keys need an active window): every order edit, renames that put the file
// back (and say so when the card refuses), a delete that stays done, and a read that starts
// afresh.

#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QtTest>
#include <functional>
#include <memory>

#include "app/ListView.h"
#include "app/Style.h"
#include "app/Unit1.h"
#include "orderwriter/Messages.h"
#include "platform/CodePage.h"
#include "tests/support/MemoryFileSystem.h"
#include "tests/support/qt/ListRows.h"
#include "tests/support/qt/PrivateSettings.h"
#include "tests/support/qt/RecordingShell.h"
#include "tests/support/qt/ScriptedDialogs.h"
#include "tests/support/qt/SlowCard.h"
#include "tests/support/qt/WindowDriver.h"
#include "tracklist/OrderListExport.h"

using cuiyu::test::captions;
using cuiyu::test::ScriptedDialogs;

namespace {

const QString kA = QStringLiteral("竹鸡.mp3");
const QString kB = QStringLiteral("02毛鸡.mp3");
const QString kC = QStringLiteral("画眉.wav");

}  // namespace

class ListHistoryTest : public QObject {
    Q_OBJECT

  private:
    std::unique_ptr<cuiyu::test::MemoryFileSystem> memory_;
    // The card the window sees: as fast as the memory one unless a test slows it.
    std::unique_ptr<cuiyu::test::SlowCard> card_;
    std::unique_ptr<ScriptedDialogs> dialogs_;
    std::unique_ptr<cuiyu::test::RecordingShell> shell_;
    std::unique_ptr<TForm1> form_;
    // The drive box remembers the folders read: in settings of each test's own.
    std::unique_ptr<cuiyu::test::PrivateSettings> settings_;

    bool onCard(const QString& name) const {
        return memory_->fileExists(u"/card/" + name.toStdU16String());
    }

    void read() { cuiyu::test::readDetected(*form_); }
    void select(int row) { QVERIFY(cuiyu::test::selectRow(*form_, row)); }

    void press(int key, Qt::KeyboardModifiers modifiers) {
        QWidget* target = QApplication::focusWidget();
        QVERIFY(target != nullptr);
        QTest::keyClick(target, static_cast<Qt::Key>(key), modifiers);
    }
    void undoKey() { press(Qt::Key_Z, Qt::ControlModifier); }
    void redoKey() { press(Qt::Key_Y, Qt::ControlModifier); }

    // The list menu's undo and redo entries: text, and whether they are enabled.
    std::pair<QString, bool> entry(const char* name) const {
        std::unique_ptr<QMenu> menu(form_->makeListMenu());
        const QAction* action = menu->findChild<QAction*>(QString::fromLatin1(name));
        return action != nullptr ? std::pair{action->text(), action->isEnabled()}
                                 : std::pair{QStringLiteral("<none>"), false};
    }
    void triggerEntry(const char* name) {
        std::unique_ptr<QMenu> menu(form_->makeListMenu());
        menu->findChild<QAction*>(QString::fromLatin1(name))->trigger();
    }

  private slots:
    void initTestCase() { cuiyu::TrySetStyle(QString::fromLatin1(cuiyu::kAmethystKamri), false); }

    void init() {
        settings_ = std::make_unique<cuiyu::test::PrivateSettings>();
        QVERIFY(settings_->valid());
        memory_ = std::make_unique<cuiyu::test::MemoryFileSystem>();
        memory_->addFolder(u"/card/");
        for (const QString& name : {kA, kB, kC}) {
            memory_->addFile(u"/card/" + name.toStdU16String(), "audio");
        }
        dialogs_ = std::make_unique<ScriptedDialogs>();
        shell_ = std::make_unique<cuiyu::test::RecordingShell>();
        card_ = std::make_unique<cuiyu::test::SlowCard>(*memory_);
        form_ = std::make_unique<TForm1>(*dialogs_, *shell_, *card_);
        QVERIFY(cuiyu::test::showActive(*form_));
        read();
        QCOMPARE(captions(*form_), (QStringList{kA, kB, kC}));
    }

    void cleanup() {
        cuiyu::test::finishWindow(form_.get(), *dialogs_);
        form_.reset();
        card_.reset();
        memory_.reset();
    }

    // Each order edit is one step under its name: undone, redone, by key and by menu.
    void everyOrderEditIsOneStep() {
        memory_->addFile(u"/card/order.txt",
                         cuiyu::orderListBytes(
                             [] {
                                 cuiyu::TrackList order;
                                 for (const char16_t* name : {u"1画眉.wav", u"2竹鸡.mp3"}) {
                                     order.append({name, u"", u""});
                                 }
                                 return order;
                             }(),
                             cuiyu::kCodePageGbk));
        struct Edit {
            QString step;
            std::function<void()> run;
        };
        const Edit edits[] = {
            {QStringLiteral("曲目向上"), [this] { select(1), click(form_->Button3); }},
            {QStringLiteral("曲目向下"), [this] { select(0), click(form_->Button4); }},
            {QStringLiteral("设置序号"),
             [this] {
                 select(0);
                 dialogs_->answerInput(QStringLiteral("3"));
                 click(form_->Button5);
             }},
            {QStringLiteral("按文件名排序"), [this] { form_->ListView1ColumnClick(0); }},
            {QStringLiteral("按关键词排列"),
             [this] {
                 form_->Edit1->setText(QStringLiteral("画眉"));
                 click(form_->Button6);
             }},
            {QStringLiteral("拖动曲目"), [this] { select(2), form_->ListView1DragDrop(0); }},
            {QStringLiteral("按拼音排序（文件名）"), [this] { triggerEntry("sortByPinyin0"); }},
            {QStringLiteral("按顺序表排列"),
             [this] {
                 dialogs_->answerPath(QStringLiteral("/card/order.txt"));
                 form_->applyOrderList();
             }},
        };
        for (const Edit& edit : edits) {
            const bool edited = &edit != &edits[0];  // the last edit's order is not on the card
            if (edited) {
                dialogs_->answerConfirm(true);  // it may go
            }
            read();  // a fresh history each time
            if (edited) {
                QCOMPARE(dialogs_->shown().size(), std::size_t{1});
                QCOMPARE(dialogs_->shown()[0].text,
                         QStringLiteral("当前排列还没有保存到卡上，是否放弃？"));
                dialogs_->clear();
            }
            QCOMPARE(entry("undo"), std::pair(QStringLiteral("撤销"), false));
            select(1);
            const QStringList before = captions(*form_);
            edit.run();
            const QStringList after = captions(*form_);
            QVERIFY2(after != before, qPrintable(edit.step));
            QCOMPARE(entry("undo"), std::pair(QStringLiteral("撤销 ") + edit.step, true));
            QCOMPARE(entry("redo"), std::pair(QStringLiteral("重做"), false));

            form_->ListView1->setFocus();
            undoKey();
            QCOMPARE(captions(*form_), before);
            QCOMPARE(entry("undo").second, false);
            QCOMPARE(entry("redo"), std::pair(QStringLiteral("重做 ") + edit.step, true));
            redoKey();
            QCOMPARE(captions(*form_), after);
            triggerEntry("undo");
            QCOMPARE(captions(*form_), before);
            press(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
            QCOMPARE(captions(*form_), after);
            dialogs_->clear();  // the order list's note on the names it did not find
        }
    }

    // Several steps go back one at a time, the selection with them; a new edit ends the redo.
    void stepsUndoInTurnWithTheirSelection() {
        select(2);
        click(form_->Button3);  // A C B
        click(form_->Button3);  // C A B
        QCOMPARE(captions(*form_), (QStringList{kC, kA, kB}));
        undoKey();
        QCOMPARE(captions(*form_), (QStringList{kA, kC, kB}));
        QCOMPARE(form_->trackList().selectedIndex(), std::optional<std::size_t>(1));
        QCOMPARE(form_->ListView1->currentRow(), 1);
        undoKey();
        QCOMPARE(captions(*form_), (QStringList{kA, kB, kC}));
        QCOMPARE(form_->trackList().selectedIndex(), std::optional<std::size_t>(2));
        undoKey();  // nothing left: nothing changes
        QCOMPARE(captions(*form_), (QStringList{kA, kB, kC}));

        redoKey();
        select(0);
        click(form_->Button4);  // a new edit: the step that could be redone is gone
        QCOMPARE(entry("redo"), std::pair(QStringLiteral("重做"), false));
    }

    // A text box keeps Ctrl+Z for its own text.
    void aTextBoxKeepsItsOwnUndo() {
        select(1);
        click(form_->Button3);
        const QStringList moved = captions(*form_);
        form_->Edit1->setFocus();
        QTest::keyClicks(form_->Edit1, QStringLiteral("x"));
        undoKey();
        QCOMPARE(captions(*form_), moved);
        QVERIFY(!form_->Edit1->text().endsWith(QLatin1Char('x')));
    }

    // A rename by the input box or in place: undo renames the file back, redo again.
    void renamesPutTheFileBack() {
        select(0);
        dialogs_->answerInput(QStringLiteral("白头鹎叫声"));
        click(form_->Button8);
        const QString renamed = QStringLiteral("白头鹎叫声.mp3");
        QCOMPARE(captions(*form_).first(), renamed);
        QCOMPARE(entry("undo").first, QStringLiteral("撤销 改文件名"));
        undoKey();
        QCOMPARE(captions(*form_).first(), kA);
        QVERIFY(onCard(kA) && !onCard(renamed));
        redoKey();
        QVERIFY(!onCard(kA) && onCard(renamed));

        emit form_->ListView1->captionTyped(1, QStringLiteral("八哥叫声.mp3"));
        QTRY_COMPARE(captions(*form_).at(1), QStringLiteral("八哥叫声.mp3"));
        form_->ListView1->setFocus();
        undoKey();
        QCOMPARE(captions(*form_), (QStringList{renamed, kB, kC}));
        QVERIFY(onCard(kB));
        undoKey();
        QCOMPARE(captions(*form_), (QStringList{kA, kB, kC}));
        QCOMPARE(dialogs_->shown().size(), std::size_t{1});  // only the input box
    }

    // The card refuses the name back: the box says so, the file and the step stay; once the name
    // is free the same undo goes through.
    void aRefusedUndoSaysSoAndStays() {
        select(0);
        dialogs_->answerInput(QStringLiteral("白头鹎叫声"));
        click(form_->Button8);
        memory_->addFile(u"/card/" + kA.toStdU16String(), "another file");
        form_->ListView1->setFocus();
        undoKey();
        QCOMPARE(dialogs_->shown().back().kind, ScriptedDialogs::Kind::Error);
        QVERIFY(dialogs_->shown().back().text.contains(QStringLiteral("文件名没有改回")));
        QCOMPARE(captions(*form_).first(), QStringLiteral("白头鹎叫声.mp3"));
        QVERIFY(onCard(QStringLiteral("白头鹎叫声.mp3")));
        QCOMPARE(entry("undo"), std::pair(QStringLiteral("撤销 改文件名"), true));
        QCOMPARE(entry("redo").second, false);

        QVERIFY(memory_->deleteFile(u"/card/" + kA.toStdU16String()));
        undoKey();
        QCOMPARE(captions(*form_).first(), kA);
        QVERIFY(onCard(kA));
    }

    // A delete stays done; the steps before it put the other rows back, and a rename of the
    // deleted file is passed by.
    void aDeleteStaysAndEarlierStepsStillUndo() {
        select(2);
        click(form_->Button3);  // A C B
        select(0);
        dialogs_->answerInput(QStringLiteral("白头鹎叫声"));
        click(form_->Button8);  // 白头鹎叫声 C B
        select(0);
        dialogs_->answerConfirm(true);
        click(form_->Button7);  // C B
        QCOMPARE(dialogs_->shown().back().text,
                 cuiyu::test::deleteQuestion(QStringLiteral("白头鹎叫声.mp3")));
        QCOMPARE(captions(*form_), (QStringList{kC, kB}));
        QCOMPARE(entry("undo").first, QStringLiteral("撤销 改文件名"));

        form_->ListView1->setFocus();
        undoKey();  // the rename's file is gone: on to the move
        QCOMPARE(captions(*form_), (QStringList{kB, kC}));
        QVERIFY(!onCard(kA) && !onCard(QStringLiteral("白头鹎叫声.mp3")));
        QCOMPARE(entry("undo"), std::pair(QStringLiteral("撤销"), false));
        QCOMPARE(dialogs_->shown().size(), std::size_t{2});  // the input box and the question
    }

    // While a save runs the history waits, as every list command does; the read after the save
    // starts afresh.
    void nothingIsUndoneWhileASaveRuns() {
        select(1);
        click(form_->Button3);
        const QStringList arranged = captions(*form_);
        card_->moveDelay = std::chrono::milliseconds(25);
        dialogs_->answerConfirm(true);
        click(form_->BitBtn1);
        QVERIFY(form_->saving());
        QCOMPARE(entry("undo"), std::pair(QStringLiteral("撤销 曲目向上"), false));
        QTest::keyClick(form_.get(), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(captions(*form_), arranged);
        form_->waitForSave();
        QCOMPARE(dialogs_->shown().back().kind, ScriptedDialogs::Kind::Information);
        QCOMPARE(captions(*form_).size(), 3);
        QCOMPARE(entry("undo"), std::pair(QStringLiteral("撤销"), false));
    }

    // Reading the card starts a fresh history; so does the read after a save.
    void aReadStartsAfresh() {
        select(1);
        click(form_->Button3);
        QVERIFY(entry("undo").second);
        dialogs_->answerConfirm(true);  // the moved row's order may go
        QTest::keyClick(form_.get(), Qt::Key_F5);
        form_->waitForListing();
        QCOMPARE(dialogs_->shown().back().text,
                 QStringLiteral("当前排列还没有保存到卡上，是否放弃？"));
        QCOMPARE(entry("undo"), std::pair(QStringLiteral("撤销"), false));
        QCOMPARE(entry("redo"), std::pair(QStringLiteral("重做"), false));
    }

  private:
    static void click(QPushButton* button) { QTest::mouseClick(button, Qt::LeftButton); }
};

int main(int argc, char** argv) {
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    ListHistoryTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "list_history_test.moc"
