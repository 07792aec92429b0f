// The list's "按拼音排序" menu: each column in pinyin order, the header's arrow on it, the column
// click's own order untouched, and nothing to sort before a card is read.

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QMenu>
#include <QPushButton>
#include <QtTest>
#include <memory>

#include "app/ListView.h"
#include "app/Unit1.h"
#include "tests/support/MemoryFileSystem.h"
#include "tests/support/qt/ListRows.h"
#include "tests/support/qt/RecordingShell.h"
#include "tests/support/qt/ScriptedDialogs.h"
#include "tests/support/qt/WindowDriver.h"

using cuiyu::test::captions;
using cuiyu::test::ScriptedDialogs;

// Drives a real TForm1 over an in-memory card and checks the order that the pinyin menu entries
// and the column click give the rows. Qt Test calls init before each test slot and cleanup after
// it, so each test starts with a new window and an unread card. A test that needs rows calls read
// first, then makes its menu and compares the captions shown.
class PinyinMenuTest : public QObject {
    Q_OBJECT

  private:
    std::unique_ptr<cuiyu::test::MemoryFileSystem> memory_;
    std::unique_ptr<ScriptedDialogs> dialogs_;
    std::unique_ptr<cuiyu::test::RecordingShell> shell_;
    std::unique_ptr<TForm1> form_;

    // Clicks Button1, checks that the drive box is on the card, then clicks Button2 and waits for
    // the listing, so callers can compare rows as soon as this returns.
    void read() {
        QTest::mouseClick(form_->Button1, Qt::LeftButton);
        QCOMPARE(form_->ComboBox1->currentText(), QStringLiteral("/card/"));
        QTest::mouseClick(form_->Button2, Qt::LeftButton);
        form_->waitForListing();
    }

    // The pinyin sub-menu of a fresh list menu; `menu` keeps it alive.
    static QMenu* pinyinMenu(QMenu& menu) {
        auto* pinyin = menu.findChild<QMenu*>(QStringLiteral("pinyinMenu"));
        return pinyin;
    }

  private slots:
    void init() {
        memory_ = std::make_unique<cuiyu::test::MemoryFileSystem>();
        memory_->addFolder(u"/card/");
        // Names with and without leading digits, in Latin and Chinese, added in an order that
        // matches neither expected result, so a sort that did nothing would fail.
        for (const char16_t* name :
             {u"03画眉.mp3", u"10号竹鸡.wav", u"zebra finch.wav", u"01八哥.mp3", u"红嘴蓝鹊.wav",
              u"2号竹鸡.wav", u"斑鸠.wav", u"白头鹎.mp3"}) {
            memory_->addFile(u"/card/" + std::u16string(name), "audio");
        }
        dialogs_ = std::make_unique<ScriptedDialogs>();
        shell_ = std::make_unique<cuiyu::test::RecordingShell>();
        form_ = std::make_unique<TForm1>(*dialogs_, *shell_, *memory_);
        form_->show();
        QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
    }

    void cleanup() {
        cuiyu::test::finishWindow(form_.get(), *dialogs_);
        // The window goes before the file system it was built on.
        form_.reset();
        memory_.reset();
    }

    void theMenuOffersEachColumnOnceAListIsRead() {
        {
            std::unique_ptr<QMenu> menu(form_->makeListMenu());
            QMenu* pinyin = pinyinMenu(*menu);
            QVERIFY(pinyin != nullptr);
            QVERIFY(!pinyin->isEnabled());  // nothing read, nothing to sort
        }
        read();
        std::unique_ptr<QMenu> menu(form_->makeListMenu());
        QMenu* pinyin = pinyinMenu(*menu);
        QVERIFY(pinyin != nullptr);
        QVERIFY(pinyin->isEnabled());
        QCOMPARE(pinyin->menuAction()->text(), QStringLiteral("按拼音排序"));
        QStringList entries;
        // The whole list is compared, so an extra, missing or moved entry fails; a separator would
        // show up as an empty text.
        for (QAction* action : pinyin->actions()) {
            entries << action->text();
        }
        QCOMPARE(entries, (QStringList{QStringLiteral("按文件名"), QStringLiteral("按曲目标题"),
                                       QStringLiteral("按艺术家")}));
    }

    void fileNamesSortByPinyinAndTheColumnClickKeepsItsOrder() {
        read();
        std::unique_ptr<QMenu> menu(form_->makeListMenu());
        pinyinMenu(*menu)->findChild<QAction*>(QStringLiteral("sortByPinyin0"))->trigger();
        // Leading digits don't decide the place: 01八哥 sorts as ba, before bai and ban, and 03画眉 as
        // hua, after hong. They count between equal names, by value, so 2号竹鸡 comes before 10号竹鸡.
        // The Latin name precedes the Chinese ones.
        const QStringList pinyinOrder = {
            QStringLiteral("zebra finch.wav"), QStringLiteral("01八哥.mp3"),
            QStringLiteral("白头鹎.mp3"),      QStringLiteral("斑鸠.wav"),
            QStringLiteral("2号竹鸡.wav"),     QStringLiteral("10号竹鸡.wav"),
            QStringLiteral("红嘴蓝鹊.wav"),    QStringLiteral("03画眉.mp3")};
        QCOMPARE(captions(*form_), pinyinOrder);
        QHeaderView* header = form_->ListView1->horizontalHeader();
        QVERIFY(header->isSortIndicatorShown());
        QCOMPARE(header->sortIndicatorSection(), 0);
        QCOMPARE(header->sortIndicatorOrder(), Qt::AscendingOrder);

        // The header click: the plain order of character codes, descending first.
        form_->ListView1ColumnClick(0);
        // The second click turns the order ascending. Codes are compared one by one, so "10"
        // precedes "2" because 1 is less than 2, and 斑 (U+6591) precedes 白 (U+767D).
        form_->ListView1ColumnClick(0);
        QCOMPARE(captions(*form_),
                 (QStringList{QStringLiteral("01八哥.mp3"), QStringLiteral("03画眉.mp3"),
                              QStringLiteral("10号竹鸡.wav"), QStringLiteral("2号竹鸡.wav"),
                              QStringLiteral("zebra finch.wav"), QStringLiteral("斑鸠.wav"),
                              QStringLiteral("白头鹎.mp3"), QStringLiteral("红嘴蓝鹊.wav")}));
        // Neither the read nor the sorts may open a box.
        QCOMPARE(dialogs_->shown().size(), std::size_t{0});
    }
};

int main(int argc, char** argv) {
    // Qt requires this attribute to be set before the application object exists.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    PinyinMenuTest test;
    // The result counts failed tests, so the process exits with zero only when none failed.
    return QTest::qExec(&test, argc, argv);
}

#include "pinyin_menu_test.moc"
