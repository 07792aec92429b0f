// The window as a user drives it with keyboard and mouse on a real display: Tab through the
// controls, the keys of the commands, a folder typed, chosen or dropped as the card, a caption
// edited in place, the looks of held controls, the reads off the window thread, the drive box
// that follows the cards, and an order list applied to the next card.

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QStyleOptionButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "app/DriveWatcher.h"
#include "app/ListView.h"
#include "app/Logging.h"
#include "app/Style.h"
#include "app/Unit1.h"
#include "online/BannerView.h"
#include "orderwriter/Messages.h"
#include "orderwriter/Recovery.h"
#include "orderwriter/SaveJob.h"
#include "platform/CodePage.h"
#include "tests/support/FaultPlanFileSystem.h"
#include "tests/support/ForwardingFileSystem.h"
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
using cuiyu::test::SlowCard;

namespace {

// Drops `data` at `point` of `target` as a drag from another program would.
bool dropOnto(QObject* target, QMimeData* data, QPoint point) {
    const Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;
    QDragEnterEvent enter(point, actions, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    if (!enter.isAccepted()) {
        return false;
    }
    QDropEvent drop(QPointF(point), actions, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    return drop.isAccepted();
}

QImage picture(QWidget* widget) {
    return widget->grab().toImage();
}

// Counts the paints a widget gets.
class PaintCounter final : public QObject {
  public:
    explicit PaintCounter(QWidget* widget) { widget->installEventFilter(this); }
    int count = 0;

  protected:
    bool eventFilter(QObject*, QEvent* event) override {
        count += event->type() == QEvent::Paint;
        return false;
    }
};

}  // namespace

class WindowUseTest : public QObject {
    Q_OBJECT

  private:
    std::unique_ptr<cuiyu::test::MemoryFileSystem> memory_;
    std::unique_ptr<SlowCard> card_;
    std::unique_ptr<ScriptedDialogs> dialogs_;
    std::unique_ptr<cuiyu::test::RecordingShell> shell_;
    std::unique_ptr<TForm1> form_;
    // The drive box remembers the folders read: in settings of each test's own.
    std::unique_ptr<cuiyu::test::PrivateSettings> settings_;

    void addTracks(const QStringList& names) {
        for (const QString& name : names) {
            memory_->addFile(u"/card/" + name.toStdU16String(), "audio of " + name.toStdString());
        }
    }

    void makeForm(cuiyu::FileSystem& fs) {
        form_.reset();  // the shared tag objects are one pair: the old window releases them
        form_ = std::make_unique<TForm1>(*dialogs_, *shell_, fs);
        QVERIFY(cuiyu::test::showActive(*form_));
    }

    void read() { cuiyu::test::readDetected(*form_); }

    // The control of the focus chain that holds the focus (a combo box for its line edit).
    QString focused() const {
        QWidget* widget = QApplication::focusWidget();
        while (widget != nullptr && widget->parentWidget() != form_->GroupBox1 &&
               widget->parentWidget() != form_->GroupBox2 &&
               widget->parentWidget() != form_->GroupBox3 &&
               widget->parentWidget() != form_.get()) {
            widget = widget->parentWidget();
        }
        return widget != nullptr ? widget->objectName() : QStringLiteral("<none>");
    }

    void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QWidget* target = QApplication::focusWidget();
        QVERIFY(target != nullptr);
        QTest::keyClick(target, static_cast<Qt::Key>(key), modifiers);
    }

    void select(int row) { QVERIFY(cuiyu::test::selectRow(*form_, row)); }

  private slots:
    void initTestCase() { cuiyu::TrySetStyle(QString::fromLatin1(cuiyu::kAmethystKamri), false); }

    void init() {
        settings_ = std::make_unique<cuiyu::test::PrivateSettings>();
        QVERIFY(settings_->valid());
        memory_ = std::make_unique<cuiyu::test::MemoryFileSystem>();
        memory_->addFolder(u"/card/");
        addTracks(
            {QStringLiteral("竹鸡.mp3"), QStringLiteral("02毛鸡.mp3"), QStringLiteral("画眉.wav")});
        card_ = std::make_unique<SlowCard>(*memory_);
        dialogs_ = std::make_unique<ScriptedDialogs>();
        shell_ = std::make_unique<cuiyu::test::RecordingShell>();
        makeForm(*card_);
    }

    void cleanup() {
        cuiyu::test::finishWindow(form_.get(), *dialogs_);
        form_.reset();
        card_.reset();
        memory_.reset();
    }

    // 1. Tab goes through the controls as they stand and never stays in the list.
    void tabFollowsTheWindowAndLeavesTheList() {
        read();
        const QStringList order = {
            QStringLiteral("Button1"), QStringLiteral("ComboBox1"), QStringLiteral("Button2"),
            QStringLiteral("BitBtn2"), QStringLiteral("ListView1"), QStringLiteral("Button3"),
            QStringLiteral("Button4"), QStringLiteral("Button8"),   QStringLiteral("Button5"),
            QStringLiteral("Button7"), QStringLiteral("Edit1"),     QStringLiteral("Button6"),
            QStringLiteral("BitBtn3"), QStringLiteral("Button9"),   QStringLiteral("CheckBox1"),
            QStringLiteral("BitBtn1"), QStringLiteral("CheckBox2")};
        form_->Button1->setFocus(Qt::TabFocusReason);
        QStringList forward{focused()};
        for (int i = 0; i < order.size(); ++i) {
            press(Qt::Key_Tab);
            forward << focused();
        }
        QCOMPARE(forward, order + QStringList{order.first()});  // and round again

        QStringList backward{focused()};
        for (int i = 0; i < order.size(); ++i) {
            press(Qt::Key_Backtab, Qt::ShiftModifier);
            backward << focused();
        }
        QStringList reversed(order.rbegin(), order.rend());
        QCOMPARE(backward, QStringList{order.first()} + reversed);

        // From a row of the list, Tab, Shift+Tab and Ctrl+Tab all leave it.
        struct Step {
            int key;
            Qt::KeyboardModifiers modifiers;
            const char* to;
        };
        for (const Step& step :
             {Step{Qt::Key_Tab, Qt::NoModifier, "Button3"},
              Step{Qt::Key_Backtab, Qt::ShiftModifier, "BitBtn2"},
              Step{Qt::Key_Tab, Qt::ControlModifier, "Button3"},
              Step{Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier, "BitBtn2"}}) {
            select(1);
            press(step.key, step.modifiers);
            QCOMPARE(focused(), QString::fromLatin1(step.to));
        }

        // A disabled control is passed by.
        form_->BitBtn1->setEnabled(false);
        form_->CheckBox1->setFocus(Qt::TabFocusReason);
        press(Qt::Key_Tab);
        QCOMPARE(focused(), QStringLiteral("CheckBox2"));
    }

    void keysRunTheCommandsAndTheTooltipsNameThem() {
        read();
        QCOMPARE(captions(*form_),
                 (QStringList{QStringLiteral("竹鸡.mp3"), QStringLiteral("02毛鸡.mp3"),
                              QStringLiteral("画眉.wav")}));
        select(1);
        press(Qt::Key_Up, Qt::ControlModifier);
        QCOMPARE(captions(*form_).first(), QStringLiteral("02毛鸡.mp3"));
        press(Qt::Key_Down, Qt::ControlModifier);
        press(Qt::Key_Down, Qt::ControlModifier);
        QCOMPARE(captions(*form_).last(), QStringLiteral("02毛鸡.mp3"));

        dialogs_->cancelInput();
        press(Qt::Key_F2);  // rename: the input box, cancelled
        QCOMPARE(dialogs_->shown().back().kind, ScriptedDialogs::Kind::Input);
        QCOMPARE(dialogs_->shown().back().defaultText, QStringLiteral("02毛鸡"));

        form_->ListView1->setFocus();
        press(Qt::Key_Return);  // open
        QCOMPARE(shell_->calls().size(), std::size_t{1});
        QVERIFY(shell_->calls()[0].target.endsWith(QStringLiteral("02毛鸡.mp3")));

        dialogs_->answerConfirm(false);
        press(Qt::Key_Delete);  // delete: asks first
        QCOMPARE(dialogs_->shown().back().text,
                 cuiyu::test::deleteQuestion(QStringLiteral("02毛鸡.mp3")));

        // In a text box Delete deletes a character, not a track.
        form_->Edit1->setFocus();
        form_->Edit1->setCursorPosition(0);
        const std::size_t boxes = dialogs_->shown().size();
        press(Qt::Key_Delete);
        QCOMPARE(dialogs_->shown().size(), boxes);
        QVERIFY(!form_->Edit1->text().startsWith(QStringLiteral("竹鸡")));

        dialogs_->answerConfirm(false);
        press(Qt::Key_S, Qt::ControlModifier);  // save: asks first
        QCOMPARE(dialogs_->shown().back().text,
                 QStringLiteral("是否确认保存排序结果？此过程中请勿插拔USB设备！\n"
                                "保存方式：按新的顺序给文件名编号。"));

        memory_->addFile(u"/card/新.wav", "new");
        dialogs_->answerConfirm(true);  // the moved rows may go
        press(Qt::Key_F5);              // read again
        QCOMPARE(dialogs_->shown().back().text,
                 QStringLiteral("当前排列还没有保存到卡上，是否放弃？"));
        form_->waitForListing();
        QCOMPARE(form_->ListView1->rowCount(), 4);

        const std::pair<QPushButton*, const char*> named[] = {
            {form_->Button3, "Ctrl+↑"}, {form_->Button4, "Ctrl+↓"}, {form_->Button8, "F2"},
            {form_->Button7, "Delete"}, {form_->Button2, "F5"},     {form_->BitBtn1, "Ctrl+S"}};
        for (const auto& [button, key] : named) {
            QVERIFY2(button->toolTip().contains(QString::fromUtf8(key)),
                     qPrintable(button->objectName()));
        }
        QCOMPARE(form_->Button3->text(), QStringLiteral("曲目向上"));  // captions stay

        // Held buttons' keys do nothing.
        form_->BitBtn1->setEnabled(false);
        press(Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(dialogs_->unanswered(), 0);
    }

    // 2. A card detection does not find: typed, chosen in the folder dialog, or dropped.
    void aFolderCanBeTypedChosenOrDropped() {
        QVERIFY(!form_->Button2->isEnabled());  // nothing in the box yet
        memory_->setLogicalDrives({});
        QTest::mouseClick(form_->Button1, Qt::LeftButton);
        QCOMPARE(form_->ComboBox1->currentText(), QStringLiteral("没有发现移动磁盘"));
        QVERIFY(form_->Button2->isEnabled());

        // Typed over the placeholder, then Enter.
        QLineEdit* edit = form_->ComboBox1->lineEdit();
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, QStringLiteral("/card"));
        QVERIFY(form_->Button2->isEnabled());
        QTest::keyClick(edit, Qt::Key_Return);
        form_->waitForListing();
        // Used as the system writes paths (backslashes on Windows).
        QCOMPARE(QString::fromStdU16String(form_->localpath),
                 QDir::toNativeSeparators(QStringLiteral("/card/")));
        QCOMPARE(form_->ListView1->rowCount(), 3);
        QVERIFY(form_->BitBtn1->isEnabled());
        edit->clear();
        QVERIFY(!form_->Button2->isEnabled());

        // The drive box's menu and Ctrl+O open the folder dialog.
        // An absolute path as the folder dialog gives it; on Windows a share's, since the memory
        // card has no drive letters.
#ifdef Q_OS_WIN
        const QString stick = QStringLiteral("//reader/stick");
#else
        const QString stick = QStringLiteral("/stick");
#endif
        const std::u16string stickRoot =
            (QDir::toNativeSeparators(stick) + QDir::separator()).toStdU16String();
        memory_->addFolder((stick + QLatin1Char('/')).toStdU16String());
        std::unique_ptr<QMenu> menu(form_->makeDriveBoxMenu());
        auto* choose = menu->findChild<QAction*>(QStringLiteral("chooseFolder"));
        QVERIFY(choose != nullptr);
        QCOMPARE(menu->actions().first(), choose);
        QVERIFY(menu->actions().size() > 3);  // the edit menu is still there
        dialogs_->answerPath(stick);
        choose->trigger();
        form_->waitForListing();
        QCOMPARE(dialogs_->shown().back().kind, ScriptedDialogs::Kind::Folder);
        QCOMPARE(form_->localpath, stickRoot);
        QCOMPARE(form_->ListView1->rowCount(), 0);

        dialogs_->answerPath(QString());  // cancelled: nothing read
        press(Qt::Key_O, Qt::ControlModifier);
        QCOMPARE(dialogs_->shown().back().kind, ScriptedDialogs::Kind::Folder);
        QCOMPARE(form_->localpath, stickRoot);
    }

    void aDroppedFolderIsReadAsTheCard() {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        for (const char* name : {"a.mp3", "b.wav"}) {
            QFile file(folder.filePath(QString::fromLatin1(name)));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("audio");
        }
        makeForm(cuiyu::nativeFileSystem());

        // A file is no card.
        auto fileDrag = std::make_unique<QMimeData>();
        fileDrag->setUrls({QUrl::fromLocalFile(folder.filePath(QStringLiteral("a.mp3")))});
        QVERIFY(!dropOnto(form_->ListView1->viewport(), fileDrag.get(), QPoint(20, 20)));

        // Dropped on the list, on a group box or on the banner alike.
        for (QWidget* target :
             {static_cast<QWidget*>(form_->ListView1->viewport()),
              static_cast<QWidget*>(form_->GroupBox3), static_cast<QWidget*>(form_->WebBrowser1)}) {
            form_->ListView1->setRowCount(0);
            auto drag = std::make_unique<QMimeData>();
            drag->setUrls({QUrl::fromLocalFile(folder.path())});
            QVERIFY2(dropOnto(target, drag.get(), QPoint(10, 10)),
                     qPrintable(target->objectName()));
            form_->waitForListing();
            QCOMPARE(form_->ListView1->rowCount(), 2);
            QCOMPARE(
                QString::fromStdU16String(form_->localpath),
                QDir::toNativeSeparators(QDir(folder.path()).absolutePath()) + QDir::separator());
            QCOMPARE(form_->ComboBox1->currentText(), QDir::toNativeSeparators(folder.path()));
        }
        // Where the banner's page is a window of its own over the banner, a drop there too.
        for (QWidget* page :
             form_->WebBrowser1->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (!page->isWindow()) {
                continue;
            }
            form_->ListView1->setRowCount(0);
            auto drag = std::make_unique<QMimeData>();
            drag->setUrls({QUrl::fromLocalFile(folder.path())});
            QVERIFY(dropOnto(page->windowHandle(), drag.get(), QPoint(10, 10)));
            form_->waitForListing();
            QCOMPARE(form_->ListView1->rowCount(), 2);
            QVERIFY(!dropOnto(page->windowHandle(), fileDrag.get(), QPoint(10, 10)));
        }
        QCOMPARE(dialogs_->shown().size(), std::size_t{0});
    }

    // 3. An edit in place renames the file; a refused one puts the caption back.
    void anEditInPlaceRenamesTheFile() {
        struct Case {
            int row;
            QString typed;
            QString caption;  // afterwards
            bool error;
        };
        const Case cases[] = {
            {0, QStringLiteral("山竹鸡叫声.mp3"), QStringLiteral("山竹鸡叫声.mp3"), false},
            {0, QStringLiteral("竹鸡叫声"), QStringLiteral("竹鸡叫声.mp3"), false},  // ext. kept
            {0, QStringLiteral("竹鸡"), QStringLiteral("竹鸡.mp3"), false},  // too short: kept
            {2, QStringLiteral("画眉鸟叫声.wav"), QStringLiteral("画眉.wav"), true},  // name taken
            {2, QStringLiteral("a|bcd.wav"), QStringLiteral("画眉.wav"), true},       // refused
        };
        for (const Case& c : cases) {
            cleanup();  // a fresh card and window for each edit
            init();
            read();
            memory_->addFile(u"/card/画眉鸟叫声.wav", "taken");
            const QString before = form_->ListView1->item(c.row, 0)->text();
            select(c.row);
            form_->ListView1->editItem(form_->ListView1->item(c.row, 0));
            QPointer<QLineEdit> editor = qobject_cast<QLineEdit*>(
                form_->ListView1->indexWidget(form_->ListView1->model()->index(c.row, 0)));
            QVERIFY(editor != nullptr);
            QTRY_COMPARE(editor->selectedText(), before.section(QLatin1Char('.'), 0, -2));
            editor->setText(c.typed);
            QTest::keyClick(editor, Qt::Key_Return);
            // The rename runs once the editor has closed.
            QTRY_COMPARE(dialogs_->shown().size(), std::size_t{c.error ? 1u : 0u});
            QTRY_COMPARE(form_->ListView1->item(c.row, 0)->text(), c.caption);
            QCOMPARE(QString::fromStdU16String(form_->trackList().row(c.row).caption), c.caption);
            QVERIFY(memory_->exists(u"/card/" + c.caption.toStdU16String()));
            QCOMPARE(memory_->exists(u"/card/" + before.toStdU16String()), before == c.caption);
            if (c.error) {
                QCOMPARE(dialogs_->shown()[0].kind, ScriptedDialogs::Kind::Error);
                // A taken name: the box names it, as taken.
                const QString said = dialogs_->shown()[0].text;
                const bool taken = memory_->exists(u"/card/" + c.typed.toStdU16String());
                QCOMPARE(said.contains(c.typed) && said.contains(QStringLiteral("已存在")), taken);
            }
        }
    }

    // 5. The window keeps running while a long listing and a recovery run.
    void aLongListingLeavesTheWindowRunning() {
        QStringList many;
        for (int i = 0; i < 5000; ++i) {
            many << QStringLiteral("%1鸟.mp3").arg(i, 4, 10, QLatin1Char('0'));
        }
        addTracks(many);
        card_->openDelay = std::chrono::microseconds(100);
        int ticks = 0;
        QTimer timer;
        connect(&timer, &QTimer::timeout, [&] { ++ticks; });
        timer.start(5);
        QTest::mouseClick(form_->Button1, Qt::LeftButton);
        card_->opensOnWindowThread = 0;
        QTest::mouseClick(form_->Button2, Qt::LeftButton);
        QVERIFY(form_->reading());
        QVERIFY(!form_->ListView1->isEnabled());
        QVERIFY(!form_->Button2->isEnabled());
        QCOMPARE(form_->ProgressBar1->maximum(), 0);  // busy
        QTRY_VERIFY_WITH_TIMEOUT(!form_->reading(), 60000);
        qInfo() << "window timer ticks during the listing:" << ticks;
        QVERIFY2(ticks >= 20, "the window thread was blocked during the listing");
        QCOMPARE(card_->opensOnWindowThread.load(), 0);
        QCOMPARE(form_->ListView1->rowCount(), 5003);
        QVERIFY(form_->ListView1->isEnabled());
        QVERIFY(form_->BitBtn1->isEnabled());
        QVERIFY(form_->Button6->isEnabled());
        // The busy bar's animation ended with the listing: once the bar shows the track count,
        // the idle window repaints it no more (the animation would, many times a second).
        QTest::qWait(100);
        PaintCounter barPaints(form_->ProgressBar1);
        QTest::qWait(500);
        QVERIFY2(barPaints.count <= 1, qPrintable(QString::number(barPaints.count)));
    }

    void aRecoveryLeavesTheWindowRunning() {
        QStringList names;
        for (int i = 0; i < 300; ++i) {
            names << QStringLiteral("鸟%1.wav").arg(i);
        }
        addTracks(names);
        std::vector<cuiyu::TrackRow> rows;
        for (const auto& name : memory_->order(u"/card/")) {
            rows.insert(rows.begin(), {name, u"", u""});
        }
        {
            cuiyu::test::FaultPlanFileSystem pulled(*memory_);
            pulled.plan.crashAfter = 400;  // half-way through the moves
            cuiyu::SaveJob job(pulled);
            job.setDeviceRoot(u"/card/");
            job.setRows(rows);
            QVERIFY(!job.start());
        }
        QVERIFY(cuiyu::hasUnfinishedSave(u"/card/", *memory_));
        card_->moveDelay = std::chrono::microseconds(1000);
        int ticks = 0;
        QTimer timer;
        connect(&timer, &QTimer::timeout, [&] { ++ticks; });
        timer.start(5);
        dialogs_->answerConfirm(true);  // recover now
        dialogs_->answerConfirm(true);  // finish it
        QTest::mouseClick(form_->Button1, Qt::LeftButton);
        card_->movesOnWindowThread = 0;
        QTest::mouseClick(form_->Button2, Qt::LeftButton);
        QVERIFY(form_->reading());
        QTRY_VERIFY_WITH_TIMEOUT(!form_->reading(), 60000);
        qInfo() << "window timer ticks during the recovery:" << ticks;
        QVERIFY2(ticks >= 20, "the window thread was blocked during the recovery");
        QCOMPARE(card_->movesOnWindowThread.load(), 0);
        QVERIFY(!cuiyu::hasUnfinishedSave(u"/card/", *memory_));
        QCOMPARE(dialogs_->shown().back().kind, ScriptedDialogs::Kind::Information);
        QCOMPARE(form_->ListView1->rowCount(), static_cast<int>(rows.size()));
    }

    // 6. Held controls look held; the tick, the sort and the count show.
    void theWindowShowsWhatIsGoingOn() {
        read();
        QCOMPARE(form_->ProgressBar1->text(), QStringLiteral("共3首曲目"));

        QHeaderView* header = form_->ListView1->horizontalHeader();
        QVERIFY(!header->isSortIndicatorShown());
        form_->ListView1ColumnClick(0);  // the first click sorts descending
        QVERIFY(header->isSortIndicatorShown());
        QCOMPARE(header->sortIndicatorSection(), 0);
        QCOMPARE(header->sortIndicatorOrder(), Qt::DescendingOrder);
        form_->ListView1ColumnClick(1);
        QCOMPARE(header->sortIndicatorSection(), 1);
        QCOMPARE(header->sortIndicatorOrder(), Qt::AscendingOrder);
        select(1);
        form_->Button3Click();  // a move ends the sort
        QVERIFY(!header->isSortIndicatorShown());

        // The memory card's volumes sit right under its root.
        const QString path = QStringLiteral("/A-VERY-LONG-CARD-LABEL-FOR-THE-BIRD-CALLS-2026/");
        memory_->addFolder(path.toStdU16String());
        memory_->setLogicalDrives({u"/card/", path.toStdU16String()});
        QTest::mouseClick(form_->Button1, Qt::LeftButton);
        form_->ComboBox1->setCurrentIndex(1);
        QVERIFY(form_->ComboBox1->toolTip().contains(QDir::toNativeSeparators(path)));
        QVERIFY(form_->ComboBox1->view()->minimumWidth() >
                form_->ComboBox1->fontMetrics().horizontalAdvance(path));
        QCOMPARE(form_->ComboBox1->width(), 145);  // the box itself keeps its place and size

        for (QWidget* control : std::initializer_list<QWidget*>{form_->ListView1, form_->ComboBox1,
                                                                form_->Edit1, form_->CheckBox1}) {
            const QImage enabled = picture(control);
            control->setEnabled(false);
            const QImage held = picture(control);
            control->setEnabled(true);
            QVERIFY2(enabled != held, qPrintable(control->objectName()));
        }

        // A ticked box shows a tick: light pixels inside the dark filled indicator.
        form_->CheckBox1->setChecked(true);
        QStyleOptionButton option;
        option.initFrom(form_->CheckBox1);
        const QRect box = form_->CheckBox1->style()->subElementRect(QStyle::SE_CheckBoxIndicator,
                                                                    &option, form_->CheckBox1);
        const QImage ticked = picture(form_->CheckBox1);
        int light = 0;
        for (int y = box.top() + 2; y < box.bottom() - 1; ++y) {
            for (int x = box.left() + 2; x < box.right() - 1; ++x) {
                light += qGray(ticked.pixel(x, y)) > 200 ? 1 : 0;
            }
        }
        QVERIFY2(light >= 4, "no tick in the ticked box");
    }

    // Started from a terminal, the web engine's start-up page stays quiet; other categories
    // and the engine's warnings still speak.
    void theWebEnginesStartUpPageIsQuiet() {
        cuiyu::quietWebEngineStartupLog();
        const QLoggingCategory context("qt.webenginecontext");
        QVERIFY(!context.isInfoEnabled());
        QVERIFY(!context.isDebugEnabled());
        QVERIFY(context.isWarningEnabled());
        QVERIFY(QLoggingCategory("qt.webengine.other").isInfoEnabled());
        QLoggingCategory::setFilterRules(QString());
    }

    // 7. A folder that keeps no order: the names are written, a warning says why.
    void anOrdinaryFolderIsAWarning() {
        memory_ =
            std::make_unique<cuiyu::test::MemoryFileSystem>(cuiyu::test::Placement::NewestFirst);
        memory_->addFolder(u"/card/");
        addTracks({QStringLiteral("a.wav"), QStringLiteral("b.wav"), QStringLiteral("c.wav")});
        memory_->setVolumeFormat(u"/card/", cuiyu::VolumeFormat::Other);
        card_ = std::make_unique<SlowCard>(*memory_);
        makeForm(*card_);
        read();
        dialogs_->answerConfirm(true);
        form_->BitBtn1Click();
        form_->waitForSave();
        QCOMPARE(dialogs_->shown().size(), std::size_t{2});
        QCOMPARE(dialogs_->shown()[1].kind, ScriptedDialogs::Kind::Warning);
        QVERIFY(dialogs_->shown()[1].text.contains(QStringLiteral("不在FAT或exFAT格式的内存卡上")));
        QVERIFY(dialogs_->shown()[1].text.contains(QStringLiteral("曲目已全部改为新文件名")));
    }

    // 7b. A card whose driver lists newest first (exfat-fuse): written in order, but the order
    // cannot be read back here; a warning, neither done nor "order not kept".
    void aListingThatRunsNewestFirstIsAWarningToReadTheCardAgain() {
        memory_ = std::make_unique<cuiyu::test::MemoryFileSystem>(
            cuiyu::test::Placement::FirstFitListedNewestFirst);
        memory_->addFolder(u"/card/");
        addTracks({QStringLiteral("a.wav"), QStringLiteral("b.wav"), QStringLiteral("c.wav")});
        memory_->remount();
        card_ = std::make_unique<SlowCard>(*memory_);
        makeForm(*card_);
        read();
        dialogs_->answerConfirm(true);
        form_->BitBtn1Click();
        form_->waitForSave();
        QCOMPARE(dialogs_->shown().size(), std::size_t{2});
        QCOMPARE(dialogs_->shown()[1].kind, ScriptedDialogs::Kind::Warning);
        QVERIFY2(dialogs_->shown()[1].text.contains(
                     QString::fromStdU16String(cuiyu::kListingDistrustedText)),
                 qPrintable(dialogs_->shown()[1].text));
        QVERIFY(!dialogs_->shown()[1].text.contains(QStringLiteral("不能保持")));
        QCOMPARE(memory_->order(u"/card/"),
                 (std::vector<std::u16string>{u"1a.wav", u"2b.wav", u"3c.wav"}));
    }

    // 8. The drive box follows the cards.
    void theDriveBoxFollowsTheCards() {
        auto* watcher = form_->findChild<cuiyu::DriveWatcher*>();
        QVERIFY(watcher != nullptr);
        memory_->addFolder(u"/stick/");
        memory_->setLogicalDrives({});
        watcher->poll();
        QCOMPARE(form_->ComboBox1->currentText(), QStringLiteral("没有发现移动磁盘"));
        memory_->setLogicalDrives({u"/card/"});
        watcher->poll();
        QCOMPARE(form_->ComboBox1->currentText(), QStringLiteral("/card/"));  // chosen at once
        QVERIFY(form_->Button2->isEnabled());

        memory_->setLogicalDrives({u"/card/", u"/stick/"});
        watcher->poll();
        QCOMPARE(form_->ComboBox1->count(), 2);
        QCOMPARE(form_->ComboBox1->currentText(), QStringLiteral("/stick/"));  // none read yet

        form_->ComboBox1->setCurrentIndex(0);
        QTest::mouseClick(form_->Button2, Qt::LeftButton);
        form_->waitForListing();
        memory_->addFolder(u"/phone/");
        memory_->setLogicalDrives({u"/card/", u"/stick/", u"/phone/"});
        watcher->poll();
        QCOMPARE(form_->ComboBox1->count(), 3);
        QCOMPARE(form_->ComboBox1->currentText(), QStringLiteral("/card/"));  // a card was read

        memory_->setLogicalDrives({});
        watcher->poll();
        QCOMPARE(form_->ComboBox1->itemText(0), QStringLiteral("没有发现移动磁盘"));
        QCOMPARE(form_->ComboBox1->currentText(), QStringLiteral("/card/"));  // the text stays
        QCOMPARE(form_->ListView1->rowCount(), 3);
    }

    // 9. Another card's export arranges this card's list.
    void anOrderListArrangesTheList() {
        read();
        std::unique_ptr<QMenu> menu(form_->makeListMenu());
        QStringList entries;
        for (QAction* action : menu->actions()) {
            if (!action->isSeparator()) {
                entries << action->text();
            }
        }
        QCOMPARE(entries,
                 (QStringList{QStringLiteral("撤销"), QStringLiteral("重做"),
                              QStringLiteral("曲目向上"), QStringLiteral("曲目向下"),
                              QStringLiteral("改文件名"), QStringLiteral("设置序号"),
                              QStringLiteral("删除文件"), QStringLiteral("打开"),
                              QStringLiteral("按顺序表排列…"), QStringLiteral("按拼音排序")}));

        const QString file = QStringLiteral("/card/order.txt");
        cuiyu::TrackList saved;
        for (const char16_t* name : {u"1画眉.wav", u"2竹鸡.mp3", u"3白鹇.mp3"}) {
            saved.append({name, u"", u""});
        }
        memory_->addFile(file.toStdU16String(), cuiyu::orderListBytes(saved, cuiyu::kCodePageGbk));
        dialogs_->answerPath(file);
        menu->findChild<QAction*>(QStringLiteral("applyOrderList"))->trigger();
        QCOMPARE(captions(*form_),
                 (QStringList{QStringLiteral("画眉.wav"), QStringLiteral("竹鸡.mp3"),
                              QStringLiteral("02毛鸡.mp3")}));
        QCOMPARE(dialogs_->shown().back().kind, ScriptedDialogs::Kind::Information);
        QVERIFY(dialogs_->shown().back().text.contains(QStringLiteral("3白鹇.mp3")));
        QVERIFY(dialogs_->shown().back().text.contains(QStringLiteral("02毛鸡.mp3")));
    }
};

int main(int argc, char** argv) {
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    WindowUseTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "window_use_test.moc"
