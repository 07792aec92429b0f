// The user's arrangement in the real window on a real display: every read and the close ask
// before an order that is not on the card goes, a read or a save that cannot be made keeps it,
// the card taken out holds the save until the same card is back, and another card in its place
// is read only after the question. The boxes are scripted, except where the close question is
// read off the real box.

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <atomic>
#include <cerrno>
#include <functional>
#include <memory>

#include "app/Dialogs.h"
#include "app/DriveWatcher.h"
#include "app/ListView.h"
#include "app/Translations.h"
#include "app/Unit1.h"
#include "orderwriter/Recovery.h"
#include "orderwriter/SaveJob.h"
#include "tests/support/FaultPlanFileSystem.h"
#include "tests/support/ForwardingFileSystem.h"
#include "tests/support/MemoryFileSystem.h"
#include "tests/support/qt/CardInReader.h"
#include "tests/support/qt/ListRows.h"
#include "tests/support/qt/RecordingShell.h"
#include "tests/support/qt/ScriptedDialogs.h"
#include "tests/support/qt/WindowDriver.h"

using cuiyu::test::captions;
using cuiyu::test::CardInReader;
using cuiyu::test::ScriptedDialogs;

namespace {

const QString kQuestion = QStringLiteral("当前排列还没有保存到卡上，是否放弃？");

}  // namespace

class ArrangementGuardTest : public QObject {
    Q_OBJECT

  private:
    std::unique_ptr<cuiyu::test::MemoryFileSystem> memory_;
    std::unique_ptr<CardInReader> card_;
    std::unique_ptr<ScriptedDialogs> dialogs_;
    std::unique_ptr<cuiyu::test::RecordingShell> shell_;
    std::unique_ptr<TForm1> form_;
    cuiyu::DriveWatcher* watcher_ = nullptr;

    const QStringList kCard = {QStringLiteral("竹鸡.mp3"), QStringLiteral("02毛鸡.mp3"),
                               QStringLiteral("画眉.wav")};

    void makeForm(cuiyu::Dialogs& dialogs) {
        form_.reset();
        form_ = std::make_unique<TForm1>(dialogs, *shell_, *card_);
        QVERIFY(cuiyu::test::showActive(*form_));
        watcher_ = form_->findChild<cuiyu::DriveWatcher*>();
        QVERIFY(watcher_ != nullptr);
        watcher_->setInterval(24 * 3600 * 1000);  // the test looks itself
    }

    void read() {
        cuiyu::test::readDetected(*form_);
        QCOMPARE(captions(*form_), kCard);
    }

    // The last row moved to the top: an order the card does not have.
    void arrange() {
        form_->ListView1->setFocus();
        form_->ListView1->setCurrentCell(2, 0);
        QTest::mouseClick(form_->Button3, Qt::LeftButton);
        QTest::mouseClick(form_->Button3, Qt::LeftButton);
        QCOMPARE(captions(*form_), arranged());
    }
    QStringList arranged() const { return {kCard[2], kCard[0], kCard[1]}; }

    QString status() const { return form_->ProgressBar1->text(); }

    // The card's root as the window names it: in the system's own separators.
    static QString cardRoot() { return QDir::toNativeSeparators(QStringLiteral("/card/")); }
    // The card as a folder dialog or a drop gives it: a path the system takes as it stands. On
    // Windows "/card" is a folder of the current drive, and the card in memory has no drive
    // letter: there it is a network path.
    static QString cardFolder() {
        const QString plain = QStringLiteral("/card");
        return QFileInfo(plain).absoluteFilePath() == plain ? plain : QStringLiteral("//card");
    }

    void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QWidget* target = QApplication::focusWidget();
        QTest::keyClick(target != nullptr ? target : form_.get(), static_cast<Qt::Key>(key),
                        modifiers);
    }

    // The question was the last box, with No as its default.
    void expectQuestion() {
        QVERIFY(!dialogs_->shown().empty());
        QCOMPARE(dialogs_->shown().back().kind, ScriptedDialogs::Kind::Confirm);
        QCOMPARE(dialogs_->shown().back().text, kQuestion);
        QCOMPARE(dialogs_->shown().back().defaultText, QStringLiteral("否"));
    }

  private slots:
    void init() {
        memory_ = std::make_unique<cuiyu::test::MemoryFileSystem>();
        memory_->addFolder(u"/card/");
        for (const QString& name : kCard) {
            memory_->addFile(u"/card/" + name.toStdU16String(), "audio of " + name.toStdString());
        }
        card_ = std::make_unique<CardInReader>(*memory_);
        dialogs_ = std::make_unique<ScriptedDialogs>();
        shell_ = std::make_unique<cuiyu::test::RecordingShell>();
        makeForm(*dialogs_);
    }

    void cleanup() {
        cuiyu::test::finishWindow(form_.get(), *dialogs_);
        form_.reset();
        card_.reset();
        memory_.reset();
    }

    // 1. Nothing is asked while the list holds the card's order, also after edits that were
    // taken back or a rename; the bar says when the order is not on the card.
    void nothingIsAskedForTheCardsOwnOrder() {
        read();
        QCOMPARE(status(), QStringLiteral("共3首曲目"));
        press(Qt::Key_F5);
        form_->waitForListing();

        form_->ListView1->setCurrentCell(1, 0);
        QTest::mouseClick(form_->Button3, Qt::LeftButton);
        QCOMPARE(status(), QStringLiteral("共3首曲目（排列未保存）"));
        QTest::mouseClick(form_->Button4, Qt::LeftButton);  // and back
        QCOMPARE(status(), QStringLiteral("共3首曲目"));

        // A rename or a delete changes the card as well: its order is still the list's.
        form_->ListView1->setCurrentCell(0, 0);
        dialogs_->answerInput(QStringLiteral("山中竹鸡"));
        QTest::mouseClick(form_->Button8, Qt::LeftButton);
        QCOMPARE(captions(*form_).first(), QStringLiteral("山中竹鸡.mp3"));
        // Its undo and redo rename the file back and forth: still the card's order.
        form_->ListView1->setFocus();
        press(Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(captions(*form_).first(), QStringLiteral("竹鸡.mp3"));
        QCOMPARE(status(), QStringLiteral("共3首曲目"));
        press(Qt::Key_Y, Qt::ControlModifier);
        QCOMPARE(captions(*form_).first(), QStringLiteral("山中竹鸡.mp3"));
        QCOMPARE(status(), QStringLiteral("共3首曲目"));
        form_->ListView1->setCurrentCell(2, 0);
        dialogs_->answerConfirm(true);
        QTest::mouseClick(form_->Button7, Qt::LeftButton);
        QCOMPARE(form_->ListView1->rowCount(), 2);
        QCOMPARE(status(), QStringLiteral("共2首曲目"));

        QTest::mouseClick(form_->Button2, Qt::LeftButton);
        form_->waitForListing();
        QCOMPARE(dialogs_->shown().size(), std::size_t{2});  // the rename and the delete
        QVERIFY(form_->close());
    }

    // 2. Each way of reading a card asks first while the order is unsaved: No keeps the
    // arrangement, Yes reads.
    void everyReadAsksFirst() {
        memory_->addFolder(u"/stick/");
        struct Way {
            const char* name;
            std::function<void()> read;
        };
        const Way ways[] = {
            {"F5", [&] { press(Qt::Key_F5); }},
            {"the button", [&] { QTest::mouseClick(form_->Button2, Qt::LeftButton); }},
            {"Enter in the drive box",
             [&] { QTest::keyClick(form_->ComboBox1->lineEdit(), Qt::Key_Return); }},
            {"Ctrl+O",
             [&] {
                 dialogs_->answerPath(cardFolder());
                 press(Qt::Key_O, Qt::ControlModifier);
             }},
            {"a folder read from the drive box's menu or a drop",
             [&] { form_->readFolder(cardFolder()); }},
        };
        read();
        for (const Way& way : ways) {
            for (const bool yes : {false, true}) {
                arrange();
                dialogs_->clear();
                dialogs_->answerConfirm(yes);
                way.read();
                form_->waitForListing();
                expectQuestion();
                QCOMPARE(captions(*form_), yes ? kCard : arranged());
                QCOMPARE(status(), yes ? QStringLiteral("共3首曲目")
                                       : QStringLiteral("共3首曲目（排列未保存）"));
                QVERIFY2(form_->BitBtn1->isEnabled(), way.name);
                if (!yes) {
                    form_->ListView1->setCurrentCell(0, 0);  // back to the card's order
                    QTest::mouseClick(form_->Button4, Qt::LeftButton);
                    QTest::mouseClick(form_->Button4, Qt::LeftButton);
                    QCOMPARE(captions(*form_), kCard);
                }
            }
        }
    }

    // 3. A folder dropped on the window asks too (a drop carries a folder of the machine).
    void aDroppedFolderAsksFirst() {
        QTemporaryDir folder;
        for (const char* name : {"a.mp3", "b.wav", "c.wav"}) {
            QFile file(folder.filePath(QString::fromLatin1(name)));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        form_.reset();
        form_ = std::make_unique<TForm1>(*dialogs_, *shell_, cuiyu::nativeFileSystem());
        form_->show();
        QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
        form_->openDeviceRoot(folder.path());
        form_->waitForListing();
        const QStringList listed = captions(*form_);
        form_->ListView1->setCurrentCell(2, 0);
        QTest::mouseClick(form_->Button3, Qt::LeftButton);

        const auto drop = [&] {
            QMimeData data;
            data.setUrls({QUrl::fromLocalFile(folder.path())});
            const QPoint at(10, 10);
            QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(form_->GroupBox3, &enter);
            QDropEvent dropped(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(form_->GroupBox3, &dropped);
            form_->waitForListing();
        };
        dialogs_->answerConfirm(false);
        drop();
        expectQuestion();
        QVERIFY(captions(*form_) != listed);
        dialogs_->answerConfirm(true);
        drop();
        QCOMPARE(captions(*form_), listed);
        QVERIFY(form_->close());
    }

    // 4. Closing the real window with an unsaved order: the box asks with 是/否, 否 being the
    // default; No keeps the window open, Yes closes it.
    void closingAsksWithNoAsTheDefault() {
        QVERIFY(cuiyu::installQtTranslations());
        cuiyu::QtDialogs real;
        makeForm(real);
        read();
        arrange();
        for (const bool yes : {false, true}) {
            QString text;
            QStringList buttons;
            QString defaultButton;
            QTimer::singleShot(0, [&] {
                auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                if (box == nullptr) {
                    return;
                }
                text = box->text();
                for (QAbstractButton* button : box->buttons()) {
                    buttons << button->text();
                }
                buttons.sort();
                defaultButton =
                    box->defaultButton() != nullptr ? box->defaultButton()->text() : QString();
                box->button(yes ? QMessageBox::Yes : QMessageBox::No)->click();
            });
            QCOMPARE(form_->close(), yes);
            QCOMPARE(text, kQuestion);
            QCOMPARE(buttons, (QStringList{QStringLiteral("否(&N)"), QStringLiteral("是(&Y)")}));
            QCOMPARE(defaultButton, QStringLiteral("否(&N)"));
            QCOMPARE(form_->isVisible(), !yes);
            if (!yes) {
                QCOMPARE(captions(*form_), arranged());
            }
        }
        form_.reset();
    }

    // 5. A read that cannot be made keeps the list shown, its card and the commands.
    void aReadThatFailsKeepsTheList() {
        read();
        arrange();
        card_->out = true;  // unnoticed yet: the box still names the card
        // The question comes first, as the read could work.
        dialogs_->answerConfirm(true);
        QTest::mouseClick(form_->Button2, Qt::LeftButton);
        form_->waitForListing();
        QCOMPARE(dialogs_->shown().size(), std::size_t{2});
        QCOMPARE(dialogs_->shown()[0].text, kQuestion);
        QCOMPARE(dialogs_->shown()[1].kind, ScriptedDialogs::Kind::Error);
        QVERIFY2(dialogs_->shown()[1].text.contains(QStringLiteral("内存卡已拔出")),
                 qPrintable(dialogs_->shown()[1].text));
        QVERIFY(dialogs_->shown()[1].text.contains(cardRoot()));
        QCOMPARE(captions(*form_), arranged());
        QCOMPARE(QString::fromStdU16String(form_->localpath), cardRoot());
        QVERIFY(form_->BitBtn1->isEnabled());
        QVERIFY(form_->Button6->isEnabled());
        QCOMPARE(status(), QStringLiteral("共3首曲目（排列未保存）"));
    }

    // 6. The card taken out while its list is shown: the window says so and holds the save;
    // the same card back, the arrangement is saved onto it.
    void aCardTakenOutHoldsTheSaveUntilItIsBack() {
        read();
        arrange();
        card_->out = true;
        watcher_->poll();
        QCOMPARE(dialogs_->shown().size(), std::size_t{1});
        QCOMPARE(dialogs_->shown()[0].kind, ScriptedDialogs::Kind::Information);
        QVERIFY(dialogs_->shown()[0].text.startsWith(QStringLiteral("内存卡已拔出")));
        QCOMPARE(captions(*form_), arranged());
        QVERIFY(!form_->BitBtn1->isEnabled());
        QCOMPARE(status(), QStringLiteral("共3首曲目（排列未保存，内存卡已拔出）"));
        // The bar shows its whole text (kept as a picture where the test output goes).
        const QFontMetrics metrics(form_->ProgressBar1->font());
        QVERIFY(metrics.horizontalAdvance(status()) < form_->ProgressBar1->width() - 8);
        if (const QString folder = qEnvironmentVariable("CUIYU_TEST_OUTPUT"); !folder.isEmpty()) {
            QVERIFY(QDir().mkpath(folder));
            QVERIFY(form_->grab().save(folder + QStringLiteral("/card_taken_out.png")));
        }
        watcher_->poll();  // said once
        QCOMPARE(dialogs_->shown().size(), std::size_t{1});

        // Ctrl+S does nothing, the save itself refuses, nothing is asked.
        press(Qt::Key_S, Qt::ControlModifier);
        form_->BitBtn1Click();
        QCOMPARE(dialogs_->shown().size(), std::size_t{2});
        QCOMPARE(dialogs_->shown()[1].kind, ScriptedDialogs::Kind::Error);
        QVERIFY(dialogs_->shown()[1].text.startsWith(QStringLiteral("内存卡已拔出")));
        QVERIFY(!form_->saving());

        card_->out = false;  // the same card
        watcher_->poll();
        QCOMPARE(dialogs_->shown().size(), std::size_t{2});
        QVERIFY(form_->BitBtn1->isEnabled());
        QCOMPARE(captions(*form_), arranged());
        QCOMPARE(status(), QStringLiteral("共3首曲目（排列未保存）"));
        dialogs_->answerConfirm(true);
        QTest::mouseClick(form_->BitBtn1, Qt::LeftButton);
        form_->waitForSave();
        QCOMPARE(memory_->order(u"/card/"),
                 (std::vector<std::u16string>{u"1画眉.wav", u"2竹鸡.mp3", u"3毛鸡.mp3"}));
        QCOMPARE(status(), QStringLiteral("共3首曲目"));
    }

    // 7. Another card in its place is read only after the question; declined, the save waits
    // for the card the list came from.
    void anotherCardInItsPlaceIsReadAfterTheQuestion() {
        read();
        arrange();
        card_->out = true;
        watcher_->poll();
        memory_->addFile(u"/card/别的卡.wav", "another card");
        card_->volume = u"serial:0002-OTHER";
        card_->out = false;
        dialogs_->clear();
        dialogs_->answerConfirm(false);
        watcher_->poll();
        form_->waitForListing();
        QCOMPARE(dialogs_->shown().size(), std::size_t{1});
        expectQuestion();
        QCOMPARE(captions(*form_), arranged());
        QVERIFY(!form_->BitBtn1->isEnabled());
        QCOMPARE(status(), QStringLiteral("共3首曲目（排列未保存，已换了另一张内存卡）"));
        watcher_->poll();  // asked once
        QCOMPARE(dialogs_->shown().size(), std::size_t{1});
        form_->BitBtn1Click();
        QCOMPARE(dialogs_->shown().back().kind, ScriptedDialogs::Kind::Error);
        QVERIFY(!form_->saving());

        // F5 asks again; Yes reads the card that is there.
        dialogs_->clear();
        dialogs_->answerConfirm(true);
        press(Qt::Key_F5);
        form_->waitForListing();
        expectQuestion();
        QCOMPARE(form_->ListView1->rowCount(), 4);
        QVERIFY(form_->BitBtn1->isEnabled());
        QCOMPARE(status(), QStringLiteral("共4首曲目"));

        // Without an arrangement of its own, a new card in the reader is simply read.
        dialogs_->clear();
        card_->volume = u"serial:0003-THIRD";
        watcher_->poll();
        form_->waitForListing();
        QCOMPARE(dialogs_->shown().size(), std::size_t{0});
        QCOMPARE(form_->ListView1->rowCount(), 4);
        QVERIFY(form_->BitBtn1->isEnabled());
    }

    // 7b. A save that was made holds the card's order, also when the card is gone before the
    // window could list it again.
    void aSavedOrderIsTheCardsEvenUnlistedAfterwards() {
        read();
        arrange();
        card_->pullAfterSave = true;
        dialogs_->answerConfirm(true);
        QTest::mouseClick(form_->BitBtn1, Qt::LeftButton);
        form_->waitForSave();
        QCOMPARE(dialogs_->shown().size(), std::size_t{3});
        QCOMPARE(dialogs_->shown()[1].kind, ScriptedDialogs::Kind::Information);
        QCOMPARE(dialogs_->shown()[2].kind, ScriptedDialogs::Kind::Error);  // the listing
        QVERIFY(dialogs_->shown()[2].text.contains(QStringLiteral("内存卡已拔出")));
        QCOMPARE(captions(*form_), arranged());
        QCOMPARE(status(), QStringLiteral("共3首曲目"));
        QVERIFY(form_->close());  // nothing asked
    }

    // 8. A save the card refuses changes nothing on it and keeps the arrangement.
    void aRefusedSaveKeepsTheArrangement() {
        read();
        arrange();
        memory_->addFile(u"/card/cytempfile", "a file where the temporary folder goes");
        dialogs_->answerConfirm(true);
        QTest::mouseClick(form_->BitBtn1, Qt::LeftButton);
        form_->waitForSave();
        QCOMPARE(dialogs_->shown().size(), std::size_t{2});
        QCOMPARE(dialogs_->shown()[1].kind, ScriptedDialogs::Kind::Error);
        QVERIFY(dialogs_->shown()[1].text.contains(QStringLiteral("内存卡上没有任何改动")));
        QVERIFY(dialogs_->shown()[1].text.contains(QStringLiteral("排列仍然保留")));
        QCOMPARE(captions(*form_), arranged());
        QCOMPARE(status(), QStringLiteral("共3首曲目（排列未保存）"));
        QCOMPARE(
            memory_->order(u"/card/"),
            (std::vector<std::u16string>{u"竹鸡.mp3", u"02毛鸡.mp3", u"画眉.wav", u"cytempfile"}));

        // Once the cause is gone, the same arrangement is saved.
        QVERIFY(memory_->deleteFile(u"/card/cytempfile"));
        dialogs_->clear();
        dialogs_->answerConfirm(true);
        QTest::mouseClick(form_->BitBtn1, Qt::LeftButton);
        form_->waitForSave();
        QCOMPARE(dialogs_->shown().back().kind, ScriptedDialogs::Kind::Information);
        QCOMPARE(captions(*form_),
                 (QStringList{QStringLiteral("1画眉.wav"), QStringLiteral("2竹鸡.mp3"),
                              QStringLiteral("3毛鸡.mp3")}));
    }

    // 8b. Files left in the temporary folder without a save log, not moved back: the user is
    // told how many wait there.
    void strayFilesNotMovedBackAreCounted() {
        memory_->addFile(u"/card/cytempfile/白鹇.mp3", "left behind");
        memory_->addFile(u"/card/cytempfile/八哥.wav", "left behind");
        dialogs_->answerConfirm(false);
        QTest::mouseClick(form_->Button1, Qt::LeftButton);
        QTest::mouseClick(form_->Button2, Qt::LeftButton);
        form_->waitForListing();
        QCOMPARE(dialogs_->shown().size(), std::size_t{2});
        QCOMPARE(dialogs_->shown()[1].kind, ScriptedDialogs::Kind::Information);
        QVERIFY2(dialogs_->shown()[1].text.contains(QStringLiteral("还有2个文件在等待")),
                 qPrintable(dialogs_->shown()[1].text));
        QCOMPARE(captions(*form_), kCard);
    }

    // 9. While the recovery questions are shown the list is empty; declined, the user learns how
    // many tracks wait and that the next read asks again.
    void theRecoveryQuestionsShowNoOldTracks() {
        read();
        std::vector<cuiyu::TrackRow> rows;
        for (auto it = kCard.rbegin(); it != kCard.rend(); ++it) {
            rows.push_back({it->toStdU16String(), u"", u""});
        }
        // A save pulled from the card while its first tracks wait in the temporary folder: the
        // first stop, on a card of the same tracks, that leaves such a save.
        const auto pullSave = [&](cuiyu::test::MemoryFileSystem& card, int stop) {
            cuiyu::test::FaultPlanFileSystem pulled(card);
            pulled.plan.crashAfter = stop;
            cuiyu::SaveJob job(pulled);
            job.setDeviceRoot(u"/card/");
            job.setRows(rows);
            (void)job.start();
        };
        int stop = 1;
        for (;; ++stop) {
            QVERIFY(stop < 500);
            cuiyu::test::MemoryFileSystem trial;
            trial.addFolder(u"/card/");
            for (const QString& name : kCard) {
                trial.addFile(u"/card/" + name.toStdU16String(), "audio of " + name.toStdString());
            }
            pullSave(trial, stop);
            if (cuiyu::hasUnfinishedSave(u"/card/", trial) && trial.order(u"/card/").size() < 3) {
                break;
            }
        }
        pullSave(*memory_, stop);
        QVERIFY(cuiyu::hasUnfinishedSave(u"/card/", *memory_));
        std::size_t waiting = 0;
        for (const auto& name : memory_->order(u"/card/cytempfile/")) {
            waiting += cuiyu::isScratchName(name) ? 1 : 0;
        }
        QVERIFY(waiting > 0);
        int rowsWhileAsked = -1;
        dialogs_->onShown = [&](const ScriptedDialogs::Shown& box) {
            if (box.kind == ScriptedDialogs::Kind::Confirm) {
                rowsWhileAsked = form_->ListView1->rowCount();
            }
        };
        dialogs_->answerConfirm(false);  // not now
        press(Qt::Key_F5);
        form_->waitForListing();
        dialogs_->onShown = nullptr;
        QCOMPARE(dialogs_->shown().size(), std::size_t{2});
        QCOMPARE(dialogs_->shown()[0].kind, ScriptedDialogs::Kind::Confirm);
        QCOMPARE(rowsWhileAsked, 0);
        QCOMPARE(dialogs_->shown()[1].kind, ScriptedDialogs::Kind::Information);
        QVERIFY2(
            dialogs_->shown()[1].text.contains(QStringLiteral("还有%1首曲目在等待").arg(waiting)),
            qPrintable(dialogs_->shown()[1].text));
        QVERIFY(dialogs_->shown()[1].text.contains(QStringLiteral("下次读取这张卡时会再次询问")));
        QVERIFY(cuiyu::hasUnfinishedSave(u"/card/", *memory_));

        dialogs_->clear();
        dialogs_->answerConfirm(true);   // asked again: recover
        dialogs_->answerConfirm(false);  // undo it
        press(Qt::Key_F5);
        form_->waitForListing();
        QVERIFY(!cuiyu::hasUnfinishedSave(u"/card/", *memory_));
        QCOMPARE(captions(*form_), kCard);
    }
};

int main(int argc, char** argv) {
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    // The system's language as a Chinese user's desktop sets it, for the real box's buttons.
    qputenv("LC_ALL", "zh_CN.UTF-8");
    qputenv("LANG", "zh_CN.UTF-8");
    qputenv("LANGUAGE", "zh_CN");
    QApplication app(argc, argv);
    ArrangementGuardTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "arrangement_guard_test.moc"
