// The save from the main window: it runs on a worker thread while the window stays responsive,
// the bar moves, the commands are held and given back, and the completion step lists the card
// again; a card with an unfinished save is offered its recovery on the next read.

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTimer>
#include <QtTest>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "app/Dialogs.h"
#include "app/ListView.h"
#include "app/Shell.h"
#include "app/StatusBar.h"
#include "app/Unit1.h"
#include "orderwriter/Journal.h"
#include "orderwriter/Messages.h"
#include "orderwriter/Recovery.h"
#include "orderwriter/SaveJob.h"
#include "tests/support/FaultPlanFileSystem.h"
#include "tests/support/MemoryFileSystem.h"
#include "tests/support/qt/ListRows.h"
#include "tests/support/qt/PrivateSettings.h"
#include "tests/support/qt/RecordingShell.h"
#include "tests/support/qt/ScriptedDialogs.h"
#include "tests/support/qt/SlowCard.h"
#include "tests/support/qt/WindowDriver.h"

using cuiyu::test::captions;
using cuiyu::test::ScriptedDialogs;
using cuiyu::test::SlowCard;

namespace {

// The order here is the order the files are put on the card. One name already starts with digits,
// 02毛鸡.mp3, so the renaming has an old number to replace as well as names to put one in front of.
// With eight names, the two steps per track that the first test expects come to 16.
const std::vector<std::u16string> kNames = {u"竹鸡.mp3", u"02毛鸡.mp3", u"画眉.wav", u"野鸡.wav",
                                            u"鹧鸪.wav", u"a.wav",      u"b.wav",    u"c.wav"};

}  // namespace

class SaveWindowTest : public QObject {
    Q_OBJECT

  private:
    std::unique_ptr<cuiyu::test::MemoryFileSystem> memory_;
    std::unique_ptr<SlowCard> card_;
    std::unique_ptr<ScriptedDialogs> dialogs_;
    std::unique_ptr<cuiyu::test::RecordingShell> shell_;
    std::unique_ptr<TForm1> form_;
    // The drive box remembers the folders read: in settings of each test's own.
    std::unique_ptr<cuiyu::test::PrivateSettings> settings_;

    // The tracks in the card's root, in their list order.
    void addTracks() {
        memory_->addFolder(u"/card/");
        for (const auto& name : kNames) {
            memory_->addFile(u"/card/" + name,
                             "audio of " + QString::fromStdU16String(name).toStdString());
        }
    }

    void makeCard() {
        memory_ = std::make_unique<cuiyu::test::MemoryFileSystem>();
        addTracks();
        card_ = std::make_unique<SlowCard>(*memory_);
        card_->moveDelay = std::chrono::milliseconds(25);  // slow enough for a window to notice
    }

    // In place of the window and its card: a card whose driver lists from its memory, newest first.
    void makeNewestFirstCard() {
        form_.reset();
        card_.reset();
        memory_ = std::make_unique<cuiyu::test::MemoryFileSystem>(
            cuiyu::test::Placement::FirstFitListedNewestFirst);
        addTracks();
        memory_->remount();
    }

    void makeForm() {
        form_ = std::make_unique<TForm1>(*dialogs_, *shell_, *card_);
        form_->show();
        QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
    }

    // The card's tracks last to first: an order a save has to move tracks for.
    static std::vector<cuiyu::TrackRow> reversedRows() {
        std::vector<cuiyu::TrackRow> rows;
        for (auto it = kNames.rbegin(); it != kNames.rend(); ++it) {
            rows.push_back({*it, u"", u""});
        }
        return rows;
    }

    // A save of `rows` the card is pulled from after the third track left the root; false when
    // that save did not stop.
    bool pullCardMidSave(const std::vector<cuiyu::TrackRow>& rows) {
        cuiyu::test::FaultPlanFileSystem pulled(*memory_);
        pulled.plan.crashAfter = 18;
        cuiyu::SaveJob job(pulled);
        job.setDeviceRoot(u"/card/");
        job.setRows(rows);
        return !job.start();
    }

    // Button1 fills the drive box and Button2 starts the listing, which runs on after the click;
    // without the wait a test would look at a list that is not there yet. Questions about an
    // unfinished save come up in here, so their answers must be queued before the call.
    void read() {
        QTest::mouseClick(form_->Button1, Qt::LeftButton);
        QCOMPARE(form_->ComboBox1->currentText(), QStringLiteral("/card/"));
        QTest::mouseClick(form_->Button2, Qt::LeftButton);
        form_->waitForListing();
    }

  private slots:
    void init() {
        settings_ = std::make_unique<cuiyu::test::PrivateSettings>();
        QVERIFY(settings_->valid());
        makeCard();
        dialogs_ = std::make_unique<ScriptedDialogs>();
        shell_ = std::make_unique<cuiyu::test::RecordingShell>();
        makeForm();
    }

    void cleanup() {
        cuiyu::test::finishWindow(form_.get(), *dialogs_);
        form_.reset();
        card_.reset();
        memory_.reset();
    }

    void saveRunsOnAWorkerAndRelists() {
        read();
        QCOMPARE(captions(*form_).size(), static_cast<int>(kNames.size()));
        form_->ListView1ColumnClick(0);  // descending by name: some order other than the card's
        const QStringList listed = captions(*form_);

        int ticks = 0;
        QTimer timer;
        connect(&timer, &QTimer::timeout, [&] { ++ticks; });
        timer.start(5);
        int highest = 0;
        connect(form_->ProgressBar1, &QProgressBar::valueChanged,
                [&](int value) { highest = std::max(highest, value); });

        dialogs_->answerConfirm(true);
        QTest::mouseClick(form_->BitBtn1, Qt::LeftButton);
        QVERIFY(form_->saving());
        // Everything that touches the list or the card waits; help and upgrade do not.
        for (QWidget* held : std::initializer_list<QWidget*>{
                 form_->Button1, form_->Button2, form_->ComboBox1, form_->ListView1, form_->Button3,
                 form_->Button4, form_->Button5, form_->Button6, form_->Button7, form_->Button8,
                 form_->Button9, form_->BitBtn1, form_->CheckBox1}) {
            QVERIFY2(!held->isEnabled(), qPrintable(held->objectName()));
        }
        QVERIFY(form_->BitBtn2->isEnabled());
        QVERIFY(form_->BitBtn3->isEnabled());
        const int ticksAtStart = ticks;
        QTRY_VERIFY_WITH_TIMEOUT(!form_->saving(), 20000);
        form_->waitForListing();  // the card listed again after the save
        qInfo() << "window timer ticks during the save:" << ticks - ticksAtStart
                << "moves:" << card_->movesOffWindowThread.load();
        QVERIFY2(ticks - ticksAtStart >= 3, "the window thread was blocked during the save");
        QCOMPARE(card_->movesOnWindowThread.load(), 0);
        QVERIFY(card_->movesOffWindowThread.load() >= 2 * static_cast<int>(kNames.size()));
        QCOMPARE(highest, 2 * static_cast<int>(kNames.size()));
        QCOMPARE(form_->ProgressBar1->value(), 0);

        QCOMPARE(dialogs_->shown().size(), std::size_t{2});
        QCOMPARE(dialogs_->shown()[1].kind, ScriptedDialogs::Kind::Information);
        QCOMPARE(dialogs_->shown()[1].text,
                 QStringLiteral("曲目排序已经完成，如果次序出现不正确情况请重新再排一次！\n"
                                "保存方式：按新的顺序给文件名编号。"));
        // Listed again: the new names in list order.
        QStringList expected;
        for (int i = 0; i < listed.size(); ++i) {
            QString name = listed[i];
            int digits = 0;
            while (digits < name.size() && name[digits].isDigit() && name[digits].unicode() < 128) {
                ++digits;
            }
            expected << QString::number(i + 1) + name.mid(digits);
        }
        QCOMPARE(captions(*form_), expected);
        for (QWidget* given : std::initializer_list<QWidget*>{
                 form_->Button1, form_->Button2, form_->ComboBox1, form_->ListView1, form_->Button3,
                 form_->Button6, form_->Button9, form_->BitBtn1, form_->CheckBox1}) {
            QVERIFY2(given->isEnabled(), qPrintable(given->objectName()));
        }
        QVERIFY(!memory_->exists(u"/card/cytempfile"));
    }

    // "保留原文件名": the confirmation and the end say so, every track keeps its name in the
    // order listed, and the choice is there again in the next window, until it is untaken.
    void keptNamesChangeOnlyTheOrderAndAreRemembered() {
        QVERIFY(!form_->CheckBox2->isChecked());
        QCOMPARE(form_->CheckBox2->accessibleName(), QStringLiteral("保留原文件名"));
        // Its two lines fit the room it has beside the save button, inside the window.
        QStyleOptionButton option;
        option.initFrom(form_->CheckBox2);
        option.text = form_->CheckBox2->text();
        const QRect label = form_->CheckBox2->style()->subElementRect(QStyle::SE_CheckBoxContents,
                                                                      &option, form_->CheckBox2);
        const QRect text = form_->CheckBox2->fontMetrics().boundingRect(
            label, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextShowMnemonic, option.text);
        QVERIFY2(form_->CheckBox2->rect().contains(text), qPrintable(QStringLiteral("%1,%2 %3x%4")
                                                                         .arg(text.x())
                                                                         .arg(text.y())
                                                                         .arg(text.width())
                                                                         .arg(text.height())));
        QVERIFY(form_->rect().contains(form_->CheckBox2->geometry()));
        QVERIFY(!form_->CheckBox2->geometry().intersects(form_->BitBtn1->geometry()));
        QVERIFY(!form_->CheckBox2->geometry().intersects(form_->StatusBar1->geometry()));

        read();
        form_->ListView1ColumnClick(0);  // descending by name: some order other than the card's
        const QStringList listed = captions(*form_);
        QTest::mouseClick(form_->CheckBox2, Qt::LeftButton);
        QVERIFY(form_->CheckBox2->isChecked());
        dialogs_->answerConfirm(true);
        QTest::mouseClick(form_->BitBtn1, Qt::LeftButton);
        QVERIFY(form_->saving());
        QVERIFY(!form_->CheckBox2->isEnabled());  // held with the other commands
        QTRY_VERIFY_WITH_TIMEOUT(!form_->saving(), 20000);
        form_->waitForListing();

        QCOMPARE(dialogs_->shown().size(), std::size_t{2});
        QCOMPARE(dialogs_->shown()[0].text,
                 QStringLiteral("是否确认保存排序结果？此过程中请勿插拔USB设备！\n"
                                "保存方式：保留原文件名，只改变播放顺序。"));
        QCOMPARE(dialogs_->shown()[1].kind, ScriptedDialogs::Kind::Information);
        QCOMPARE(dialogs_->shown()[1].text,
                 QStringLiteral("曲目排序已经完成，如果次序出现不正确情况请重新再排一次！\n"
                                "保存方式：保留原文件名，只改变播放顺序。"));
        QCOMPARE(captions(*form_), listed);  // listed again: the same names, in the list's order
        std::vector<std::u16string> root;
        for (const QString& name : listed) {
            root.push_back(name.toStdU16String());
        }
        QCOMPARE(memory_->order(u"/card/"), root);
        for (const auto& name : kNames) {
            QCOMPARE(memory_->bytes(u"/card/" + name),
                     "audio of " + QString::fromStdU16String(name).toStdString());
        }
        QVERIFY(form_->CheckBox2->isEnabled());

        // A new window starts with the choice ticked; untaken, the next starts without.
        form_.reset();
        makeForm();
        QVERIFY(form_->CheckBox2->isChecked());
        form_->CheckBox2->setChecked(false);
        form_.reset();
        makeForm();
        QVERIFY(!form_->CheckBox2->isChecked());
        const QSettings settings(QSettings::IniFormat, QSettings::UserScope,
                                 QStringLiteral("Cuiyu"), QStringLiteral("cuiyu-sorter"));
        QVERIFY(settings.contains(QStringLiteral("Save/KeepNames")));
        QVERIFY(!settings.value(QStringLiteral("Save/KeepNames")).toBool());
    }

    void aSaveTheListingCannotShowKeepsTheOrderItWrote() {
        // A card whose driver lists from its memory, newest first: the listing after the save
        // runs backwards, and the list must not take that for the card's order.
        makeNewestFirstCard();
        card_ = std::make_unique<SlowCard>(*memory_);
        makeForm();
        read();
        form_->ListView1ColumnClick(0);
        const QStringList listed = captions(*form_);
        dialogs_->answerConfirm(true);
        QTest::mouseClick(form_->BitBtn1, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!form_->saving(), 20000);
        form_->waitForListing();
        QCOMPARE(dialogs_->shown().size(), std::size_t{2});
        QCOMPARE(dialogs_->shown()[1].kind, ScriptedDialogs::Kind::Warning);
        QStringList expected;
        std::vector<std::u16string> onCard;
        for (int i = 0; i < listed.size(); ++i) {
            QString name = listed[i];
            while (!name.isEmpty() && name[0].isDigit() && name[0].unicode() < 128) {
                name.remove(0, 1);
            }
            expected << QString::number(i + 1) + name;
            onCard.push_back(expected.back().toStdU16String());
        }
        QCOMPARE(captions(*form_), expected);
        QCOMPARE(memory_->order(u"/card/"), onCard);  // the order the card holds
        // That order is the card's: nothing of it is left unsaved.
        QVERIFY2(!form_->ProgressBar1->text().contains(QStringLiteral("排列未保存")),
                 qPrintable(form_->ProgressBar1->text()));
    }

    void aRecoveryTheListingCannotShowKeepsTheOrderItPlaced() {
        makeNewestFirstCard();
        const std::vector<cuiyu::TrackRow> rows = reversedRows();
        QVERIFY(pullCardMidSave(rows));
        card_ = std::make_unique<SlowCard>(*memory_);
        makeForm();
        dialogs_->answerConfirm(true);  // recover now
        dialogs_->answerConfirm(true);  // finish it
        read();
        QCOMPARE(dialogs_->shown().size(), std::size_t{3});
        QCOMPARE(dialogs_->shown()[2].kind, ScriptedDialogs::Kind::Warning);
        QStringList expected;
        std::vector<std::u16string> onCard;
        for (const auto& track : cuiyu::planSave(rows)) {
            expected << QString::fromStdU16String(track.newfile);
            onCard.push_back(track.newfile);
        }
        QCOMPARE(captions(*form_), expected);
        QCOMPARE(memory_->order(u"/card/"), onCard);
        QVERIFY2(!form_->ProgressBar1->text().contains(QStringLiteral("排列未保存")),
                 qPrintable(form_->ProgressBar1->text()));
    }

    void anEmptyListIsNotSaved() {
        dialogs_->clear();
        form_->BitBtn1Click();  // nothing read yet (the button itself is still disabled)
        // A single box means the save was refused before its confirmation, so no answer is queued.
        QCOMPARE(dialogs_->shown().size(), std::size_t{1});
        QCOMPARE(dialogs_->shown()[0].kind, ScriptedDialogs::Kind::Error);
        QVERIFY(!form_->saving());
    }

    void anInterruptedSaveIsOfferedOnTheNextRead() {
        // A save the card was pulled from half-way.
        const std::vector<cuiyu::TrackRow> rows = reversedRows();
        QVERIFY(pullCardMidSave(rows));
        QVERIFY(cuiyu::hasUnfinishedSave(u"/card/", *memory_));

        dialogs_->answerConfirm(true);  // recover now
        dialogs_->answerConfirm(true);  // finish it
        read();
        QCOMPARE(dialogs_->shown().size(), std::size_t{3});
        QCOMPARE(dialogs_->shown()[2].kind, ScriptedDialogs::Kind::Information);
        QVERIFY(!cuiyu::hasUnfinishedSave(u"/card/", *memory_));
        QStringList expected;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            expected << QString::number(i + 1) +
                            QString::fromStdU16String(rows[i].caption)
                                .remove(QRegularExpression(QStringLiteral("^[0-9]+")));
        }
        QCOMPARE(captions(*form_), expected);
    }

    void anUndoOfAnOldOrderReadNewestFirstSaysSoBeforeAndAfter() {
        // A save stopped half-way whose journal says its old order came from a listing that ran
        // newest first (a driver that lists from memory).
        QVERIFY(pullCardMidSave(reversedRows()));
        const std::u16string temporary = u"/card/cytempfile";
        auto journal = cuiyu::readJournal(*memory_, temporary);
        QVERIFY(journal.has_value());
        journal->oldOrderListedNewestFirst = true;
        for (const char16_t* name : {cuiyu::kJournalFileName, cuiyu::kJournalCopyName}) {
            QVERIFY(memory_->deleteFile(temporary + u"/" + name));
        }
        QVERIFY(cuiyu::writeJournal(*memory_, temporary, *journal));

        dialogs_->answerConfirm(true);   // recover now
        dialogs_->answerConfirm(false);  // undo it
        read();
        QCOMPARE(dialogs_->shown().size(), std::size_t{3});
        QVERIFY2(dialogs_->shown()[1].text.contains(QStringLiteral("不一定是卡上原来的顺序")),
                 qPrintable(dialogs_->shown()[1].text));
        QCOMPARE(dialogs_->shown()[2].kind, ScriptedDialogs::Kind::Warning);
        QVERIFY2(dialogs_->shown()[2].text.contains(
                     QString::fromStdU16String(cuiyu::kOldOrderUnknownText)),
                 qPrintable(dialogs_->shown()[2].text));
        QVERIFY(!cuiyu::hasUnfinishedSave(u"/card/", *memory_));
        QCOMPARE(captions(*form_).size(), static_cast<int>(kNames.size()));
    }

    void aDamagedSaveLogMovesNothingWithoutASecondYes() {
        QVERIFY(pullCardMidSave(reversedRows()));
        const std::u16string temporary = u"/card/cytempfile/";
        // The log cut short (a second copy, where there is one, as well).
        for (const auto& name : memory_->order(temporary)) {
            if (cuiyu::isScratchName(name) || cuiyu::isLockFile(name) ||
                name == cuiyu::kNewNamesMarkerName) {
                continue;
            }
            std::string bytes = memory_->bytes(temporary + name);
            bytes.resize(bytes.size() > 5 ? bytes.size() - 5 : 0);
            auto stream = memory_->openFile(temporary + name, cuiyu::OpenMode::Create);
            QVERIFY(stream && stream->write(bytes.data(), bytes.size()));
        }
        const auto waiting = memory_->order(temporary);
        const auto root = memory_->order(u"/card/");

        dialogs_->answerConfirm(false);  // no scratch names
        read();
        QCOMPARE(dialogs_->shown().size(), std::size_t{3});
        QCOMPARE(dialogs_->shown()[0].kind, ScriptedDialogs::Kind::Error);
        QVERIFY(dialogs_->shown()[0].text.startsWith(QStringLiteral("保存日志已损坏")));
        QVERIFY(dialogs_->shown()[0].text.contains(QStringLiteral("CY000001.TRK")));
        QCOMPARE(dialogs_->shown()[1].kind, ScriptedDialogs::Kind::Confirm);
        // Declined: the files that wait, and that the next read asks again.
        QCOMPARE(dialogs_->shown()[2].kind, ScriptedDialogs::Kind::Information);
        const auto scratch = std::count_if(waiting.begin(), waiting.end(), [](const auto& name) {
            return cuiyu::isScratchName(name);
        });
        QVERIFY(scratch > 0);
        QVERIFY2(
            dialogs_->shown()[2].text.contains(QStringLiteral("还有%1个文件在等待").arg(scratch)),
            qPrintable(dialogs_->shown()[2].text));
        QVERIFY(dialogs_->shown()[2].text.contains(QStringLiteral("下次读取这张卡时会再次询问")));
        QCOMPARE(memory_->order(temporary), waiting);
        QCOMPARE(memory_->order(u"/card/"), root);

        dialogs_->clear();
        dialogs_->answerConfirm(true);  // now: back under the scratch names
        read();
        QVERIFY(!memory_->exists(u"/card/cytempfile"));
        QVERIFY(memory_->exists(u"/card/CY000001.TRK"));
    }

    void closingWaitsForTheSave() {
        read();
        dialogs_->answerConfirm(true);
        QTest::mouseClick(form_->BitBtn1, Qt::LeftButton);
        QVERIFY(form_->saving());
        QVERIFY(form_->close());
        QVERIFY(!form_->saving() || !memory_->exists(u"/card/cytempfile"));
        // The completion message is already the last box when close() returns, so closing let the
        // save run to its end.
        QCOMPARE(dialogs_->shown().back().kind, ScriptedDialogs::Kind::Information);
        form_.reset();
        QVERIFY(!memory_->exists(u"/card/cytempfile"));
        // As many entries as at the start: no track was lost, and nothing of the save's own is
        // left in the root.
        QCOMPARE(memory_->order(u"/card/").size(), kNames.size());
        dialogs_->clear();
    }
};

int main(int argc, char** argv) {
    // Qt wants this attribute set before the application object exists, hence a main() of its own
    // instead of QTEST_MAIN.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    SaveWindowTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "save_window_test.moc"
