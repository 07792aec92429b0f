// The main window driven through its buttons, header and list on a temporary card folder: the
// boxes are answered by a script, the drive list is faked and the open actions are recorded.

#include <unistd.h>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QTextDocumentFragment>
#include <QWindow>
#include <QtTest>

#include <cstdio>
#include <functional>
#include <memory>
#include <set>

#include "../online/LoopbackServer.h"
#include "app/Dialogs.h"
#include "app/DriveWatcher.h"
#include "app/ListView.h"
#include "app/Shell.h"
#include "app/StatusBar.h"
#include "app/Unit1.h"
#include "online/BannerView.h"
#include "online/Site.h"
#include "platform/CodePage.h"
#include "platform/FileSystem.h"
#include "tests/support/qt/ListRows.h"
#include "tests/support/qt/RecordingShell.h"
#include "tests/support/qt/ScriptedDialogs.h"

using cuiyu::test::captions;
using cuiyu::test::column;
using cuiyu::test::ScriptedDialogs;

namespace {

// The data folder comes from the build as a quoted macro, so the compiler joins it to "/demo" as
// adjacent string literals. The macro must therefore expand to a literal, not to a bare path.
const QString kDemoDir = QStringLiteral(CUIYU_TEST_DATA_DIR "/demo");
// Written in this order, as make-demo-card.sh does.
const QStringList kDemoTracks = {QStringLiteral("野鸡-清晨.mp3"), QStringLiteral("鹧鸪.wma"),
                                 QStringLiteral("画眉.wav"), QStringLiteral("02毛鸡.mp3"),
                                 QStringLiteral("竹鸡叫声.mp3")};

// The machine's file services with a drive list of the test's choosing.
class FakeDrives final : public cuiyu::FileSystem {
  public:
    // The order here is the order the drive box is expected to show: detectDrives lists the card
    // before /media/b/ and finds them in that order. A test changes this list directly and then
    // clicks detect again.
    std::vector<std::u16string> drives;
    // Roots are matched by exact text, so an entry must be spelled as it is in drives, including
    // its closing separator. A root without the separator would count as fixed.
    std::set<std::u16string> removable;

    std::vector<std::u16string> logicalDrives() override { return drives; }
    // A root that is missing from removable is reported as fixed, even if it is not in drives at
    // all. Clearing the set is thus enough to fake a machine with no card in it.
    cuiyu::DriveType driveType(const std::u16string& root) override {
        return removable.count(root) != 0 ? cuiyu::DriveType::Removable : cuiyu::DriveType::Fixed;
    }
    // From here on the calls go straight to the machine's own file services, so listings, renames
    // and deletes really act on the temporary card folder and the tests can check the result on
    // disk.
    cuiyu::VolumeFormat volumeFormat(const std::u16string& path) override {
        return real_.volumeFormat(path);
    }
    std::optional<std::vector<std::u16string>> findFiles(const std::u16string& folder) override {
        return real_.findFiles(folder);
    }
    std::optional<std::vector<cuiyu::DirectoryEntry>> listFolder(
        const std::u16string& folder) override {
        return real_.listFolder(folder);
    }
    bool fileExists(const std::u16string& path) override { return real_.fileExists(path); }
    bool moveFile(const std::u16string& from, const std::u16string& to) override {
        return real_.moveFile(from, to);
    }
    bool replaceFile(const std::u16string& from, const std::u16string& to) override {
        return real_.replaceFile(from, to);
    }
    bool deleteFile(const std::u16string& path) override { return real_.deleteFile(path); }
    bool copyAttributes(const std::u16string& from, const std::u16string& to) override {
        return real_.copyAttributes(from, to);
    }
    bool folderExists(const std::u16string& path) override { return real_.folderExists(path); }
    bool createFolder(const std::u16string& path) override { return real_.createFolder(path); }
    bool removeFolder(const std::u16string& path) override { return real_.removeFolder(path); }
    bool flushFolder(const std::u16string& folder) override { return real_.flushFolder(folder); }
    std::unique_ptr<cuiyu::FileStream> openFile(const std::u16string& path,
                                                cuiyu::OpenMode mode) override {
        return real_.openFile(path, mode);
    }
    // Error codes and their texts are taken from the same object that carried out the file
    // operation. If they were answered here instead, a box could name a reason that has nothing to
    // do with the failed call.
    int lastError() const override { return real_.lastError(); }
    void setLastError(int code) override { real_.setLastError(code); }
    std::u16string errorText(int code) const override { return real_.errorText(code); }
    cuiyu::ErrorKind errorKind(int code) const override { return real_.errorKind(code); }

  private:
    // A reference, not an owned object: the tests' FakeDrives instances come and go while the
    // service behind them is shared.
    cuiyu::FileSystem& real_ = cuiyu::nativeFileSystem();
};

// The row the view shows selected, or -1.
int selectedRow(const TForm1& form) {
    // Selected items are cells, not rows. With the single selection that listColumns checks, the
    // row of the first item is enough.
    const QList<QTableWidgetItem*> items = form.ListView1->selectedItems();
    return items.isEmpty() ? -1 : items.first()->row();
}

// The press and release are delivered before this returns, so a test can look at a command's
// direct results on its next line. A disabled button ignores the click, which then shows up as a
// missing result.
void click(QPushButton* button) {
    QTest::mouseClick(button, Qt::LeftButton);
}

// The row must exist, because its cell gives the point to click. The click goes to the viewport,
// since that is the widget of a table that receives the mouse, and its coordinates are the ones
// visualItemRect uses.
void clickRow(TForm1& form, int row) {
    const QRect cell = form.ListView1->visualItemRect(form.ListView1->item(row, 0));
    QTest::mouseClick(form.ListView1->viewport(), Qt::LeftButton, {}, cell.center());
}

void clickHeader(TForm1& form, int section) {
    QHeaderView* header = form.ListView1->horizontalHeader();
    // The middle of the section keeps clear of the dividers, where a press would begin a resize
    // instead of a sort. With the widths 290 and 300 and no scrolling, section 1 is clicked at 290
    // + 150 = 440. A section of zero width cannot be hit this way.
    const int x = header->sectionViewportPosition(section) + header->sectionSize(section) / 2;
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(x, header->height() / 2));
}

// Drags `data` into the list and drops it at `point` (viewport coordinates); the action the
// list took, or IgnoreAction when it refused the drop.
Qt::DropAction dropAt(TForm1& form, QMimeData* data, QPoint point) {
    QWidget* viewport = form.ListView1->viewport();
    // Both actions are offered, so the result tells which one the list chose. The events live on
    // the stack and are sent synchronously. The mime data stays the caller's and must outlive this
    // call.
    const Qt::DropActions actions = Qt::MoveAction | Qt::CopyAction;
    QDragEnterEvent enter(point, actions, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &enter);
    // The move has to come between enter and drop as in a real drag, because an item view works
    // out from it where the drop indicator stands.
    QDragMoveEvent move(point, actions, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &move);
    QDropEvent drop(QPointF(point), actions, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &drop);
    // An event that was not accepted still carries a drop action, so acceptance is tested first
    // and a refusal is turned into IgnoreAction.
    return drop.isAccepted() ? drop.dropAction() : Qt::IgnoreAction;
}

// The list is taken by value, so the caller's copy stays as it was. The target index counts in the
// finished list: moving 1 to 4 turns A B C D E into A C D E B, and moving 2 to 1 gives A C B D E.
QStringList moved(QStringList list, int from, int to) {
    list.move(from, to);
    return list;
}

}  // namespace

// Qt Test runs the private slots in turn, with init before and cleanup after each test. A test
// therefore gets a fresh card folder, script, shell and window, and may rename or delete what it
// likes. The settings folder and the program's globals last for the whole run.
class MainWindowTest : public QObject {
    Q_OBJECT

  private:
    // The program's settings live here for the run, so that the window's site probe never reads
    // the user's settings file (and never probes the site it names).
    QTemporaryDir settingsDir_;
    std::unique_ptr<QTemporaryDir> card_;
    std::unique_ptr<ScriptedDialogs> dialogs_;
    std::unique_ptr<cuiyu::test::RecordingShell> shell_;
    std::unique_ptr<FakeDrives> fileSystem_;
    // The window works with the dialogs, shell and file services above, so it must go before them.
    // Being declared last it is destroyed first, and between tests cleanup resets it before init
    // replaces the others.
    std::unique_ptr<TForm1> form_;

    // The card's device root as the system writes paths (backslashes on Windows).
    QString root() const { return QDir::toNativeSeparators(card_->path()) + QDir::separator(); }
    // A file of the card as Qt writes paths, as the desktop's open actions are given them.
    QString qtPath(const QString& name) const { return card_->path() + QLatin1Char('/') + name; }

    // A failing check in this helper, as in the other helpers, returns from the helper only. The
    // test function that called it goes on, so one failure here can be followed by others.
    void makeForm() {
        form_ = std::make_unique<TForm1>(*dialogs_, *shell_, *fileSystem_);
        // The tests take the card away themselves; a look of the watcher between two steps would
        // tell it in a box they do not wait for.
        auto* watcher = form_->findChild<cuiyu::DriveWatcher*>();
        // The watcher is found as a child of the window, so this can be done only once the window
        // is built. A missing watcher is a failure here rather than a null call on the next line.
        QVERIFY(watcher != nullptr);
        // The interval is in milliseconds: 24 * 3600 * 1000 is 86,400,000, one day, which is far
        // longer than a test and still fits an int.
        watcher->setInterval(24 * 3600 * 1000);
        form_->show();
        // The mouse helpers click at positions taken from the laid-out widgets and one test grabs
        // the screen, so the window must really be up before a test begins.
        QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
    }

    // The three buttons whose state changes; every other control must be enabled throughout.
    void expectEnabled(bool button2, bool button6, bool bitBtn1) {
        // The tests expect three states in turn: all three off in a new window, only Button2 on
        // after a detection, and all three on once a folder has been read. None of them goes off
        // again afterwards, not even after an empty or failed read.
        QCOMPARE(form_->Button2->isEnabled(), button2);
        QCOMPARE(form_->Button6->isEnabled(), button6);
        QCOMPARE(form_->BitBtn1->isEnabled(), bitBtn1);
        for (QWidget* always : std::initializer_list<QWidget*>{
                 form_->Button1, form_->ComboBox1, form_->BitBtn2, form_->ListView1, form_->Button3,
                 form_->Button4, form_->Button5, form_->Button8, form_->Button7, form_->Edit1,
                 form_->Button9, form_->BitBtn3, form_->CheckBox1}) {
            QVERIFY2(always->isEnabled(), qPrintable(always->objectName()));
        }
    }

    // Detect (the card is the one removable drive) and read it.
    void detectAndRead() {
        // This relies on init having made the card the one removable root, so that detection
        // leaves it chosen in the box. If a test changes the drive list first, the comparison of
        // the box's text fails.
        click(form_->Button1);
        QCOMPARE(form_->ComboBox1->currentText(), root());
        click(form_->Button2);
        // The rows may be looked at only after this wait, because the click on the read button
        // just starts the listing.
        form_->waitForListing();
        QCOMPARE(form_->ListView1->rowCount(), kDemoTracks.size());
    }

    void selectCaption(const QString& caption) {
        // The whole caption must match, extension included. A name that is not listed gives -1,
        // which has to be caught before it is used as a row.
        const int row = static_cast<int>(captions(*form_).indexOf(caption));
        QVERIFY2(row >= 0, qPrintable(caption));
        clickRow(*form_, row);
        QCOMPARE(selectedRow(*form_), row);
    }

    void expectNoBoxes() {
        // The script keeps the boxes it has shown until clear() is called, so this covers the time
        // since the last clear, or since the test began. A test that expected a box must clear it
        // before calling this.
        QCOMPARE(dialogs_->shown().size(), std::size_t{0});
        QCOMPARE(dialogs_->unanswered(), 0);
    }

  private slots:
    void initTestCase() {
        QVERIFY(settingsDir_.isValid());
        // The path has to be redirected before any settings object is opened, because setPath does
        // not affect objects that already exist. For the same reason this stands in the run's
        // set-up and not in init.
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settingsDir_.path());
        // The site is set to a port on this machine where nothing listens, so a probe fails at
        // once without reaching the network. Reading the address back proves that the redirected
        // settings are the ones in use.
        const QString site = QStringLiteral("http://127.0.0.1:%1").arg(closedPort());
        pointSiteAt(site);
        QCOMPARE(cuiyu::online::siteAddress(), site);
    }

    void init() {
        card_ = std::make_unique<QTemporaryDir>();
        QVERIFY(card_->isValid());
        for (const QString& name : kDemoTracks) {
            // The copies are made in the order of kDemoTracks, but the order in which the folder
            // lists them is up to the file system. Tests therefore find rows by caption or compare
            // against the captions they read first.
            QVERIFY(QFile::copy(kDemoDir + QLatin1Char('/') + name, card_->filePath(name)));
        }
        dialogs_ = std::make_unique<ScriptedDialogs>();
        shell_ = std::make_unique<cuiyu::test::RecordingShell>();
        fileSystem_ = std::make_unique<FakeDrives>();
        // The fixed root stands first on purpose: detection has to pass over it to arrive at the
        // card. Both lists use root(), so the spellings agree. They are filled before the window
        // exists, in case it looks at the drives while it starts.
        fileSystem_->drives = {u"/", root().toStdU16String()};
        fileSystem_->removable = {root().toStdU16String()};
        makeForm();
    }

    void cleanup() {
        // The check runs only when a window is left: closeReleasesTagObjects destroys its own, and
        // an init that failed early has made none.
        if (form_) {
            // The script must come out even: no box without a prepared answer, and no prepared
            // answer left over. The second check catches a question that a test expected but the
            // window did not ask.
            QCOMPARE(dialogs_->unanswered(), 0);
            QCOMPARE(dialogs_->pendingAnswers(), std::size_t{0});
        }
        // The window goes first, so that nothing of it is still using the folder when the
        // temporary directory is removed.
        form_.reset();
        card_.reset();
    }

    void windowFrame() {
        QCOMPARE(form_->windowTitle(), QStringLiteral("翠羽电媒排序软件 V1.1"));
        // This name is set by main below, not by the window, and differs from the title in its
        // version number. The general error box in setPosition carries it as its caption, so the
        // two must not be mixed up.
        QCOMPARE(QApplication::applicationName(),
                 QStringLiteral("翠羽电媒排序软件 V1.0 (青枫社制造)"));
        QCOMPARE(form_->size(), QSize(725, 588));
        // Minimum and maximum are both equal to the size, which is what makes the window fixed.
        // The geometry table in controls_data relies on this size.
        QCOMPARE(form_->minimumSize(), QSize(725, 588));
        QCOMPARE(form_->maximumSize(), QSize(725, 588));
        QVERIFY(!(form_->windowFlags() & Qt::WindowMaximizeButtonHint));
        QVERIFY(form_->windowFlags() & Qt::WindowMinimizeButtonHint);
        QCOMPARE(form_->font().pixelSize(), 11);
        QVERIFY(form_->font().families().contains(QStringLiteral("Tahoma")));
        QCOMPARE(Form1, nullptr);  // the program's Form1 is made by start-up only
        // A new window has both tag objects ready. closeReleasesTagObjects checks the other end of
        // their life: closing the window sets these pointers back to null.
        QVERIFY(ID3v1Tag != nullptr);
        QVERIFY(WMATag != nullptr);
        // The flag belongs to the program and not to the window, so it is named without form_. It
        // must be false before the first header click, because that click is expected to set it
        // and sort descending.
        QVERIFY(!m_bSort);
    }

    void controls_data() {
        QTest::addColumn<QString>("parent");
        QTest::addColumn<QRect>("geometry");
        QTest::addColumn<QString>("text");
        // The control's name serves twice: as the row's tag and as the object name by which
        // controls() looks the control up. Left and top are relative to the parent, so the second
        // column decides what the numbers mean.
        const auto row = [](const char* name, const char* parent, int l, int t, int w, int h,
                            const QString& text) {
            QTest::newRow(name) << QString::fromLatin1(parent) << QRect(l, t, w, h) << text;
        };
        // An empty text is expected for controls that show none. In controls() such a control
        // either passes through no branch or, like the drive box, starts empty.
        row("WebBrowser1", "Form1", 0, 0, 721, 105, {});
        row("GroupBox1", "Form1", 8, 111, 709, 58,
            QStringLiteral("媒音存储介质选择：TF卡、SD卡、U盘"));
        row("Button1", "GroupBox1", 16, 21, 105, 25, QStringLiteral("检测可移动磁盘"));
        row("ComboBox1", "GroupBox1", 127, 24, 145, 21, {});
        row("Button2", "GroupBox1", 281, 21, 131, 25, QStringLiteral("读取该磁盘曲目列表"));
        // A doubled ampersand is Qt's way to show a single one without making a shortcut. text()
        // gives back the doubled form, so that is what is compared.
        row("BitBtn2", "GroupBox1", 461, 21, 209, 25, QStringLiteral("关于翠羽&&软件使用帮助"));
        row("GroupBox2", "Form1", 8, 175, 709, 299, QStringLiteral("磁盘曲目顺序编辑列表"));
        row("ListView1", "GroupBox2", 7, 16, 618, 280, {});
        row("Button3", "GroupBox2", 635, 38, 65, 25, QStringLiteral("曲目向上"));
        row("Button4", "GroupBox2", 635, 83, 65, 25, QStringLiteral("曲目向下"));
        row("Button8", "GroupBox2", 635, 124, 65, 25, QStringLiteral("改文件名"));
        row("Button5", "GroupBox2", 635, 166, 66, 25, QStringLiteral("设置序号"));
        row("Label2", "GroupBox2", 645, 195, 50, 42, QStringLiteral("可按您想要的曲目序号设定"));
        row("Button7", "GroupBox2", 635, 250, 65, 25, QStringLiteral("删除文件"));
        row("GroupBox3", "Form1", 8, 480, 709, 57, QStringLiteral("根据关键词进行先后排序"));
        row("Label1", "GroupBox3", 16, 24, 48, 13, QStringLiteral("关键词："));
        row("Edit1", "GroupBox3", 70, 24, 507, 21, QStringLiteral("竹鸡，毛鸡，野鸡"));
        row("Button6", "GroupBox3", 585, 20, 103, 25, QStringLiteral("按关键词排列"));
        row("Button9", "Form1", 206, 542, 138, 25, QStringLiteral("打印曲目顺序表"));
        row("BitBtn1", "Form1", 509, 541, 155, 25, QStringLiteral("保存当前曲目列表"));
        row("BitBtn3", "Form1", 26, 543, 135, 25, QStringLiteral("软件升级"));
        row("CheckBox1", "Form1", 375, 546, 112, 17, QStringLiteral("清除MP3标签内容"));
        row("CheckBox2", "Form1", 668, 537, 57, 32, QStringLiteral("保留原\n文件名"));
        row("StatusBar1", "Form1", 0, 569, 725, 19, {});
    }

    void controls() {
        QFETCH(QString, parent);
        QFETCH(QRect, geometry);
        QFETCH(QString, text);
        const QString name = QString::fromLatin1(QTest::currentDataTag());
        // The search goes through the whole tree below the window, so a control is found in
        // whichever group it lies. The parent is then compared separately, which catches a control
        // placed in the wrong group.
        auto* control = form_->findChild<QWidget*>(name);
        QVERIFY(control != nullptr);
        QCOMPARE(control->parentWidget()->objectName(), parent);
        QCOMPARE(control->geometry(), geometry);
        QString shown;
        // Check boxes and push buttons both derive from QAbstractButton, so this one branch reads
        // the text of either kind.
        if (auto* button = qobject_cast<QAbstractButton*>(control)) {
            shown = button->text();
        } else if (auto* box = qobject_cast<QGroupBox*>(control)) {
            shown = box->title();
        } else if (auto* label = qobject_cast<QLabel*>(control)) {
            // The label may hold rich text. Passing it through an HTML fragment removes the markup
            // and leaves the words the user reads, which is what the table lists.
            shown = QTextDocumentFragment::fromHtml(label->text()).toPlainText();
        } else if (auto* edit = qobject_cast<QLineEdit*>(control)) {
            shown = edit->text();
        } else if (auto* combo = qobject_cast<QComboBox*>(control)) {
            shown = combo->currentText();
            // The box starts without items and fills on detection. It must be editable, because a
            // folder can be typed into it, as readTypedFolder does.
            QCOMPARE(combo->count(), 0);
            QVERIFY(combo->isEditable());
        }
        QCOMPARE(shown, text);
    }

    void controlsInDeclarationOrder() {
        // The members are the controls the window made, under their own names.
        const std::vector<std::pair<QWidget*, const char*>> members = {
            {form_->WebBrowser1, "WebBrowser1"},
            {form_->GroupBox1, "GroupBox1"},
            {form_->Button1, "Button1"},
            {form_->ComboBox1, "ComboBox1"},
            {form_->Button2, "Button2"},
            {form_->GroupBox2, "GroupBox2"},
            {form_->ListView1, "ListView1"},
            {form_->Button3, "Button3"},
            {form_->Button4, "Button4"},
            {form_->Button5, "Button5"},
            {form_->GroupBox3, "GroupBox3"},
            {form_->Label1, "Label1"},
            {form_->Edit1, "Edit1"},
            {form_->Button6, "Button6"},
            {form_->StatusBar1, "StatusBar1"},
            {form_->ProgressBar1, "ProgressBar1"},
            {form_->Label2, "Label2"},
            {form_->Button8, "Button8"},
            {form_->Button9, "Button9"},
            {form_->BitBtn1, "BitBtn1"},
            {form_->BitBtn2, "BitBtn2"},
            {form_->BitBtn3, "BitBtn3"},
            {form_->CheckBox1, "CheckBox1"},
            {form_->Button7, "Button7"}};
        // The count guards the table itself: an entry lost while editing it would otherwise just
        // go unchecked. A new member in the table needs this number raised too.
        QCOMPARE(members.size(), std::size_t{24});
        for (const auto& [widget, name] : members) {
            QCOMPARE(widget->objectName(), QString::fromLatin1(name));
        }
        QVERIFY(form_->Label2->wordWrap());
        QVERIFY(!form_->CheckBox1->isChecked());
        QCOMPARE(form_->ProgressBar1->value(), 0);
        QCOMPARE(form_->BitBtn1->iconSize(), QSize(20, 20));
    }

    void tabOrder() {
        // The banner first, then the controls as they stand, top left to bottom right.
        const QStringList expected = {
            QStringLiteral("WebBrowser1"), QStringLiteral("Button1"), QStringLiteral("ComboBox1"),
            QStringLiteral("Button2"),     QStringLiteral("BitBtn2"), QStringLiteral("ListView1"),
            QStringLiteral("Button3"),     QStringLiteral("Button4"), QStringLiteral("Button8"),
            QStringLiteral("Button5"),     QStringLiteral("Button7"), QStringLiteral("Edit1"),
            QStringLiteral("Button6"),     QStringLiteral("BitBtn3"), QStringLiteral("Button9"),
            QStringLiteral("CheckBox1"),   QStringLiteral("BitBtn1"), QStringLiteral("CheckBox2")};
        QStringList order;
        QWidget* widget = form_->WebBrowser1;
        // The focus chain is a ring that also runs through inner widgets such as a combo box's
        // line edit. The walk keeps just the expected names, each at its first appearance, and
        // ends when all are found or the ring closes. A control missing from the chain makes the
        // final comparison fail instead of looping for ever.
        do {
            if (expected.contains(widget->objectName()) && !order.contains(widget->objectName())) {
                order << widget->objectName();
            }
            widget = widget->nextInFocusChain();
        } while (widget != form_->WebBrowser1 && order.size() < expected.size());
        QCOMPARE(order, expected);
    }

    void listColumns() {
        QHeaderView* header = form_->ListView1->horizontalHeader();
        QCOMPARE(form_->ListView1->columnCount(), 3);
        QCOMPARE(form_->ListView1->horizontalHeaderItem(0)->text(),
                 QStringLiteral("文件名(点击排序)"));
        QCOMPARE(form_->ListView1->horizontalHeaderItem(1)->text(), QStringLiteral("曲目标题"));
        QCOMPARE(form_->ListView1->horizontalHeaderItem(2)->text(), QString());
        QCOMPARE(header->sectionSize(0), 290);
        QCOMPARE(header->sectionSize(1), 300);
        QCOMPARE(header->sectionSize(2), 0);
        // The artist column has no width but is not hidden, and the difference matters: a hidden
        // section could not be dragged open, as is done below.
        QVERIFY(!header->isSectionHidden(2));
        QVERIFY(form_->ListView1->showGrid());
        QCOMPARE(form_->ListView1->selectionMode(), QAbstractItemView::SingleSelection);
        QCOMPARE(form_->ListView1->rowCount(), 0);

        // Pressing just right of the divider after the title column drags the artist column
        // open.
        detectAndRead();
        // With the widths above, and no scrolling, this is 290 + 300 + 1 = 591, one pixel into the
        // empty artist section. That is why the drag widens section 2 and leaves section 1 at 300.
        const int divider = header->sectionViewportPosition(1) + header->sectionSize(1) + 1;
        const int y = header->height() / 2;
        QTest::mousePress(header->viewport(), Qt::LeftButton, {}, QPoint(divider, y));
        // The move is built by hand so that it carries the left button as held down. A header
        // takes a move without buttons as the end of a resize, and the column would stay shut.
        // Dragging 80 pixels gives the width 80 compared below.
        QMouseEvent move(QEvent::MouseMove, QPointF(divider + 80, y),
                         header->viewport()->mapToGlobal(QPointF(divider + 80, y)), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(header->viewport(), &move);
        QTest::mouseRelease(header->viewport(), Qt::LeftButton, {}, QPoint(divider + 80, y));
        QCOMPARE(header->sectionSize(1), 300);
        QCOMPARE(header->sectionSize(2), 80);
        const QStringList artists = column(*form_, 2);
        // The artist is looked up through the caption's index, since the order of the listed rows
        // is not fixed.
        QCOMPARE(artists.at(captions(*form_).indexOf(QStringLiteral("竹鸡叫声.mp3"))),
                 QStringLiteral("山野录音"));
        QCOMPARE(artists.at(captions(*form_).indexOf(QStringLiteral("鹧鸪.wma"))),
                 QStringLiteral("林间"));
        expectNoBoxes();
    }

    void statusBar() {
        QCOMPARE(form_->StatusBar1->panelCount(), 2);
        QCOMPARE(form_->StatusBar1->panel(0).text, QStringLiteral(" 翠羽软件CUIYU"));
        QCOMPARE(form_->StatusBar1->panel(0).width, 100);
        QVERIFY(!form_->StatusBar1->panel(0).ownerDraw);
        QVERIFY(form_->StatusBar1->panel(1).ownerDraw);
        QCOMPARE(form_->StatusBar1->panel(1).width, 50);

        // The bar sits in panel 1, 15 pixels short of its right edge, and follows the panel.
        const auto expectInPanel = [this] {
            // The rectangle is asked for anew on each call, so the same check holds after a
            // resize. The right edge of a QRect is its left plus width minus one, which is why the
            // panel must end at width() - 1.
            const QRect panel = form_->StatusBar1->panelRect(1);
            QCOMPARE(form_->ProgressBar1->parentWidget(), form_->StatusBar1);
            QCOMPARE(form_->ProgressBar1->geometry(),
                     QRect(panel.left(), panel.top(), panel.width() - 15, panel.height()));
            QCOMPARE(panel.right(), form_->StatusBar1->width() - 1);
            QVERIFY(panel.left() >= 100);
        };
        expectInPanel();
        form_->StatusBar1->resize(600, 19);
        expectInPanel();
        // Worked out for a bar 600 wide: the panel's last pixel is 599 and the progress bar stops
        // 15 before it, at 584.
        QCOMPARE(form_->ProgressBar1->geometry().right(), 600 - 1 - 15);
        form_->StatusBar1->resize(725, 19);
        form_->StatusBar1->repaint();
        expectInPanel();

        // Another panel or another bar leaves the progress bar where it is.
        const QRect before = form_->ProgressBar1->geometry();
        // The handler is called directly with a rectangle unlike the panel's. If it tested just
        // the panel number or just the sender, one of these two calls would move the progress bar
        // to it.
        form_->StatusBar1DrawPanel(form_->StatusBar1, 0, QRect(1, 1, 50, 10));
        TStatusBar other;
        form_->StatusBar1DrawPanel(&other, 1, QRect(1, 1, 50, 10));
        QCOMPARE(form_->ProgressBar1->geometry(), before);
    }

    void screenshot() {
        const QString folder = qEnvironmentVariable("CUIYU_TEST_OUTPUT");
        // The picture is made on request: without the variable the test is skipped, not failed.
        // The folder is created if needed, and saving is checked by its result and by the file's
        // size.
        if (folder.isEmpty()) {
            QSKIP("CUIYU_TEST_OUTPUT is not set");
        }
        detectAndRead();
        clickRow(*form_, 1);
        QVERIFY(QDir().mkpath(folder));
        const QString path = folder + QStringLiteral("/main_window.png");
        // From the screen: the banner's page is a window of its own over the banner's place.
        QVERIFY(form_->screen()->grabWindow(form_->winId()).save(path));
        QVERIFY(QFileInfo(path).size() > 0);
    }

    void bannerPageLiesOverTheBanner() {
        QWidget* page = nullptr;
        for (QWidget* child :
             form_->WebBrowser1->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            // The page is a child of the banner in the object tree and yet a window of its own, so
            // isWindow() tells it from the banner's ordinary children. The pointer stays null when
            // there is no such child, which is checked only after the text view case has been
            // skipped.
            if (child->isWindow()) {
                page = child;
            }
        }
        if (form_->WebBrowser1->findChild<QTextBrowser*>() != nullptr) {
            QSKIP("this build's banner is a text view that draws itself among the controls");
        }
        QVERIFY(page != nullptr);
        // The page loads in its own time, so its title is polled for up to 30 seconds. The
        // comparisons that follow need a loaded page.
        QTRY_COMPARE_WITH_TIMEOUT(form_->WebBrowser1->title(), QStringLiteral("翠羽排序软件默认页"),
                                  30000);
        // The browser composites through OpenGL; the window around it does not, so a change
        // of the list repaints only the controls that changed.
        QCOMPARE(form_->windowHandle()->surfaceType(), QSurface::RasterSurface);
        QCOMPARE(page->windowHandle()->parent(), form_->windowHandle());
        // The two geometries can be compared directly because they share an origin: the page's
        // native window is parented to the form's, and the banner is a direct child of the form.
        QCOMPARE(page->geometry(), form_->WebBrowser1->geometry());
        QVERIFY(page->isVisible());
        // The screen shows the page there: white text on black.
        const QRect place = form_->WebBrowser1->geometry();
        // The pixel is taken 4 in from the lower right corner, clear of the text. For the banner's
        // 721 by 105 at the origin that is (716, 100). The grab is repeated until the page has
        // been painted, since a loaded title does not mean that it is on the screen yet.
        QTRY_COMPARE_WITH_TIMEOUT(form_->screen()
                                      ->grabWindow(form_->winId())
                                      .toImage()
                                      .pixelColor(place.right() - 4, place.bottom() - 4),
                                  QColor(Qt::black), 30000);
        // It goes and comes with the banner.
        form_->WebBrowser1->hide();
        // Hiding and showing must carry over at once, without an event loop in between. A page
        // window left behind would cover the place where the banner was.
        QVERIFY(!page->isVisible());
        form_->WebBrowser1->show();
        QVERIFY(page->isVisible());
        QCOMPARE(page->geometry(), place);
    }

    void detectDrives() {
        expectEnabled(false, false, false);

        // No removable drive: the placeholder item. The read button follows the box's text, so
        // that a folder typed over the placeholder can be read (pressed on the placeholder, it
        // says to type one).
        fileSystem_->removable.clear();
        click(form_->Button1);
        QCOMPARE(form_->ComboBox1->count(), 1);
        // The placeholder is an ordinary item of the box and chosen like a drive, so the read
        // button cannot tell it from a path by its presence. Reading it has to be refused by the
        // read itself, as the end of this test checks.
        QCOMPARE(form_->ComboBox1->itemText(0), QStringLiteral("没有发现移动磁盘"));
        QCOMPARE(form_->ComboBox1->currentIndex(), 0);
        expectEnabled(true, false, false);

        // Four roots, two of them removable: the two fixed ones must be left out and the rest keep
        // the order of this list, so the card comes before /media/b/.
        fileSystem_->drives = {u"/", u"/media/a/", root().toStdU16String(), u"/media/b/"};
        fileSystem_->removable = {u"/media/b/", root().toStdU16String()};
        click(form_->Button1);
        QCOMPARE(form_->ComboBox1->count(), 2);
        QCOMPARE(form_->ComboBox1->itemText(0), root());
        QCOMPARE(form_->ComboBox1->itemText(1), QStringLiteral("/media/b/"));
        QCOMPARE(form_->ComboBox1->currentIndex(), 0);
        expectEnabled(true, false, false);

        // A later detection that finds nothing leaves the read button enabled; reading the
        // placeholder after a card says why and reads nothing: the card's list, its device root
        // and the commands stay.
        click(form_->Button2);
        form_->waitForListing();
        expectEnabled(true, true, true);
        fileSystem_->removable.clear();
        click(form_->Button1);
        expectEnabled(true, true, true);
        // The box now shows the placeholder while the list still shows the card. Had the read
        // taken the placeholder as a path, the rows, localpath or the enabled commands would have
        // changed.
        click(form_->Button2);
        form_->waitForListing();
        QCOMPARE(form_->ListView1->rowCount(), kDemoTracks.size());
        QCOMPARE(dialogs_->shown().size(), std::size_t{1});
        QCOMPARE(dialogs_->shown()[0].kind, ScriptedDialogs::Kind::Error);
        QVERIFY(dialogs_->shown()[0].text.contains(QStringLiteral("没有发现移动磁盘")));
        QCOMPARE(form_->localpath, root().toStdU16String());
        expectEnabled(true, true, true);
    }

    void readCard() {
        detectAndRead();
        expectEnabled(true, true, true);
        QCOMPARE(form_->localpath, root().toStdU16String());
        QCOMPARE(form_->localfilenum, 5);
        QStringList shown = captions(*form_);
        // Both sides are sorted before they are compared, because a folder hands out its names in
        // an order that depends on the file system.
        shown.sort();
        QStringList expected = kDemoTracks;
        expected.sort();
        QCOMPARE(shown, expected);

        // Titles and artists from the ID3v1 tags and the WMA attributes; a WAV row and an MP3
        // file without a tag show empty texts.
        const QStringList names = captions(*form_);
        const QStringList titles = column(*form_, 1);
        const QStringList artists = column(*form_, 2);
        // The lookups depend on the comparison of the names above: a name that was not listed
        // would give the index -1, which at() does not allow.
        const auto titleOf = [&](const char16_t* name) {
            return titles.at(names.indexOf(QString::fromUtf16(name)));
        };
        const auto artistOf = [&](const char16_t* name) {
            return artists.at(names.indexOf(QString::fromUtf16(name)));
        };
        QCOMPARE(titleOf(u"竹鸡叫声.mp3"), QStringLiteral("竹鸡叫声"));
        QCOMPARE(titleOf(u"02毛鸡.mp3"), QStringLiteral("毛鸡求偶"));
        QCOMPARE(artistOf(u"02毛鸡.mp3"), QStringLiteral("山野录音"));
        QCOMPARE(titleOf(u"野鸡-清晨.mp3"), QString());
        QCOMPARE(artistOf(u"野鸡-清晨.mp3"), QString());
        QCOMPARE(titleOf(u"鹧鸪.wma"), QStringLiteral("鹧鸪叫声"));
        QCOMPARE(artistOf(u"鹧鸪.wma"), QStringLiteral("林间"));
        QCOMPARE(titleOf(u"画眉.wav"), QString());
        QCOMPARE(artistOf(u"画眉.wav"), QString());
        QCOMPARE(selectedRow(*form_), -1);

        // The view mirrors the model row for row.
        const auto& rows = form_->trackList().rows();
        // The window keeps its rows in a model beside the widget, and the commands work on that
        // model. A view in another order would make a command hit a different track from the one
        // the user sees selected.
        QCOMPARE(rows.size(), std::size_t{5});
        for (std::size_t i = 0; i < rows.size(); ++i) {
            QCOMPARE(names.at(static_cast<int>(i)), QString::fromStdU16String(rows[i].caption));
        }

        // Reading a folder with one track keeps the keyword button enabled.
        for (const QString& name : kDemoTracks.mid(1)) {
            QVERIFY(QFile::remove(card_->filePath(name)));
        }
        // The list was not rearranged, so reading again asks nothing, as expectNoBoxes confirms at
        // the end. After a move the same click brings up a question, as exportOrderList shows.
        click(form_->Button2);
        form_->waitForListing();
        QCOMPARE(form_->ListView1->rowCount(), 1);
        QCOMPARE(form_->localfilenum, 1);
        expectEnabled(true, true, true);
        expectNoBoxes();
    }

    // A root without any ordinary file leaves the count of the last listing, and with it the
    // keyword button; a root with files but no track counts zero.
    void emptyRootKeepsTheCount() {
        detectAndRead();
        for (const QString& name : kDemoTracks) {
            QVERIFY(QFile::remove(card_->filePath(name)));
        }
        click(form_->Button2);
        form_->waitForListing();
        QCOMPARE(form_->ListView1->rowCount(), 0);
        // The rows are gone but the count is still 5 from the read before, so localfilenum must
        // not be taken for the number of rows.
        QCOMPARE(form_->localfilenum, 5);
        expectEnabled(true, true, true);

        // One ordinary file that is no track is enough to make the root count as listed, and the
        // stale 5 becomes 0. The file can be empty, since it is there just for its name.
        QFile notes(card_->filePath(QStringLiteral("notes.txt")));
        QVERIFY(notes.open(QIODevice::WriteOnly));
        notes.close();
        click(form_->Button2);
        form_->waitForListing();
        QCOMPARE(form_->ListView1->rowCount(), 0);
        QCOMPARE(form_->localfilenum, 0);
        expectEnabled(true, true, true);
        expectNoBoxes();
    }

    void readTypedFolder() {
        // A typed folder is the device root, with or without its separator.
        QTemporaryDir other;
        QVERIFY(QFile::copy(kDemoDir + QStringLiteral("/画眉.wav"),
                            other.filePath(QStringLiteral("画眉.wav"))));
        QVERIFY(QFile::copy(kDemoDir + QStringLiteral("/02毛鸡.mp3"),
                            other.filePath(QStringLiteral("02毛鸡.mp3"))));
        click(form_->Button1);
        form_->ComboBox1->lineEdit()->clear();
        // Clearing and inserting changes the text in the line edit as typing does, without
        // choosing an item. The count of 1 on the next line shows that the typed folder was not
        // added to the list either.
        form_->ComboBox1->lineEdit()->insert(other.path());
        QCOMPARE(form_->ComboBox1->count(), 1);
        click(form_->Button2);
        form_->waitForListing();
        // The temporary path has no closing separator, yet localpath must end with one, because
        // file names are put directly behind it.
        QCOMPARE(form_->localpath,
                 (QDir::toNativeSeparators(other.path()) + QDir::separator()).toStdU16String());
        QCOMPARE(form_->ListView1->rowCount(), 2);
        QCOMPARE(form_->localfilenum, 2);
        expectEnabled(true, true, true);
        expectNoBoxes();

        // A typed text that names no folder, or a file, reads nothing and says why: the list,
        // its device root, the count and the commands stay as they were.
        const QString otherRoot = QDir::toNativeSeparators(other.path()) + QDir::separator();
        struct Case {
            QString typed;
            QString says;
        };
        for (const Case& c :
             {Case{other.path() + QStringLiteral("/没有"), QStringLiteral("不存在")},
              Case{other.filePath(QStringLiteral("画眉.wav")),
                   QStringLiteral("是文件，不是文件夹")}}) {
            // The boxes of the round before are dropped, so that the size of 1 and the index 0
            // below speak of this case alone.
            dialogs_->clear();
            form_->ComboBox1->setEditText(c.typed);
            click(form_->Button2);
            form_->waitForListing();
            QCOMPARE(form_->ListView1->rowCount(), 2);
            QCOMPARE(form_->localpath, otherRoot.toStdU16String());
            QCOMPARE(form_->localfilenum, 2);
            QCOMPARE(dialogs_->shown().size(), std::size_t{1});
            QCOMPARE(dialogs_->shown()[0].kind, ScriptedDialogs::Kind::Error);
            QVERIFY(dialogs_->shown()[0].text.contains(QDir::toNativeSeparators(c.typed)));
            QVERIFY2(dialogs_->shown()[0].text.contains(c.says),
                     qPrintable(dialogs_->shown()[0].text));
            // The message must give its own reason and not the other one. A text naming both would
            // pass the check above and still leave the user guessing.
            QVERIFY(!dialogs_->shown()[0].text.contains(c.says == QStringLiteral("不存在")
                                                            ? QStringLiteral("是文件")
                                                            : QStringLiteral("不存在")));
            expectEnabled(true, true, true);
        }

        // The export after it writes the list of the folder still shown, into that folder.
        const QString orderList = other.filePath(QStringLiteral("翠羽电媒曲目顺序表.txt"));
        // After two failed reads the box still shows a bad path, while localpath is that of the
        // last good folder. The export has to go by localpath, or the file would not turn up
        // there.
        click(form_->Button9);
        QVERIFY(QFile::exists(orderList));
    }

    void openFolderFromCommandLine() {
        // No detection comes first: the path goes in directly, without a closing separator. The
        // box is expected to show it as it is, while localpath gets the separator.
        form_->openDeviceRoot(card_->path());
        form_->waitForListing();
        // Shown and used as the system writes paths.
        QCOMPARE(form_->ComboBox1->currentText(), QDir::toNativeSeparators(card_->path()));
        QCOMPARE(form_->localpath,
                 (QDir::toNativeSeparators(card_->path()) + QDir::separator()).toStdU16String());
        QCOMPARE(form_->ListView1->rowCount(), 5);
        expectEnabled(true, true, true);
        expectNoBoxes();
    }

    void moveUpAndDown() {
        detectAndRead();
        const QStringList start = captions(*form_);

        // With the rows A B C D E, row 2 is C. One step up gives A C B D E, the next C A B D E,
        // and a third changes nothing. The selection follows the row, so the button can be pressed
        // repeatedly without choosing again.
        clickRow(*form_, 2);
        click(form_->Button3);
        QCOMPARE(captions(*form_), moved(start, 2, 1));
        QCOMPARE(selectedRow(*form_), 1);
        click(form_->Button3);
        QCOMPARE(captions(*form_), moved(start, 2, 0));
        QCOMPARE(selectedRow(*form_), 0);
        click(form_->Button3);  // first row: nothing moves
        QCOMPARE(captions(*form_), moved(start, 2, 0));
        QCOMPARE(selectedRow(*form_), 0);

        // One step down from the top gives A C B D E again, which is the same order as after the
        // first step up.
        click(form_->Button4);
        QCOMPARE(captions(*form_), moved(start, 2, 1));
        QCOMPARE(selectedRow(*form_), 1);

        const QStringList before = captions(*form_);
        clickRow(*form_, 4);
        click(form_->Button4);  // last row: nothing moves
        QCOMPARE(captions(*form_), before);
        QCOMPARE(selectedRow(*form_), 4);
        click(form_->Button3);
        QCOMPARE(captions(*form_), moved(before, 4, 3));

        // Sub-items travel with their row.
        const int row = static_cast<int>(captions(*form_).indexOf(QStringLiteral("02毛鸡.mp3")));
        QCOMPARE(column(*form_, 1).at(row), QStringLiteral("毛鸡求偶"));
        expectEnabled(true, true, true);
        expectNoBoxes();
    }

    void moveWithoutSelection() {
        detectAndRead();
        const QStringList start = captions(*form_);
        // Five commands and a double click are run with nothing selected. They must do nothing at
        // all: a question or an input box would be recorded by the script, and an open action by
        // the shell.
        click(form_->Button3);
        click(form_->Button4);
        click(form_->Button5);
        click(form_->Button8);
        click(form_->Button7);
        form_->ListView1DblClick();
        QCOMPARE(captions(*form_), start);
        expectNoBoxes();
        QVERIFY(shell_->calls().empty());
    }

    void setPosition() {
        detectAndRead();
        const QStringList start = captions(*form_);

        // Cancel gives back the default, the row's own position: it stays, unselected.
        clickRow(*form_, 1);
        // Row 1 is offered as position 2, since positions count from 1. A cancelled box answers
        // with that default, so it runs through as a move onto its own place. This is why the
        // selection is lost as after a real move, while the refused inputs below keep it.
        dialogs_->cancelInput();
        click(form_->Button5);
        QCOMPARE(dialogs_->shown().back().kind, ScriptedDialogs::Kind::Input);
        QCOMPARE(dialogs_->shown().back().caption, QStringLiteral("更换当前选择的曲目序号"));
        QCOMPARE(dialogs_->shown().back().text, QStringLiteral("请输入你要设定的新曲目序号："));
        QCOMPARE(dialogs_->shown().back().defaultText, QStringLiteral("2"));
        QCOMPARE(captions(*form_), start);
        QCOMPARE(selectedRow(*form_), -1);

        // Positions outside the list and texts that are no number change nothing, silently.
        for (const QString& typed : {QStringLiteral("0"), QStringLiteral("-3"), QStringLiteral("6"),
                                     QStringLiteral("abc")}) {
            clickRow(*form_, 1);
            dialogs_->answerInput(typed);
            click(form_->Button5);
            QCOMPARE(captions(*form_), start);
            QCOMPARE(selectedRow(*form_), 1);
        }
        // One cancelled box and four refused inputs make five. A message about a refused input
        // would raise the number.
        QCOMPARE(dialogs_->shown().size(), std::size_t{5});

        // A number that is not whole: the general error box.
        dialogs_->answerInput(QStringLiteral("2.5"));
        click(form_->Button5);
        QCOMPARE(dialogs_->shown().back().kind, ScriptedDialogs::Kind::ApplicationError);
        QCOMPARE(dialogs_->shown().back().caption, QApplication::applicationName());
        QCOMPARE(dialogs_->shown().back().text,
                 QStringLiteral("'2.5' is not a valid integer value"));
        QCOMPARE(captions(*form_), start);

        // Down to the end, then up to the top.
        dialogs_->answerInput(QStringLiteral("5"));
        click(form_->Button5);
        QCOMPARE(captions(*form_), moved(start, 1, 4));
        QCOMPARE(selectedRow(*form_), -1);
        clickRow(*form_, 3);
        dialogs_->answerInput(QStringLiteral("1"));
        click(form_->Button5);
        QCOMPARE(captions(*form_), moved(moved(start, 1, 4), 3, 0));
        QCOMPARE(selectedRow(*form_), -1);
        expectEnabled(true, true, true);
    }

    void dragAndDrop() {
        detectAndRead();
        const QStringList start = captions(*form_);
        clickRow(*form_, 0);
        QCOMPARE(selectedRow(*form_), 0);

        // Dropping row 0 onto row 3 is a set position to 4.
        cuiyu::TrackList expected = form_->trackList();
        QVERIFY(expected.moveSelectedToPosition(4));
        const QModelIndex source = form_->ListView1->model()->index(0, 0);
        // The model hands over the mime data to its caller, hence the unique_ptr. It must stay
        // alive until dropAt has returned.
        std::unique_ptr<QMimeData> data(form_->ListView1->model()->mimeData({source}));
        const QPoint target =
            form_->ListView1->visualItemRect(form_->ListView1->item(3, 0)).center();
        // The list must answer with a copy although a move is offered. For a move, Qt's item view
        // would remove the dragged rows itself after the drag, and the track that has just been
        // placed would be lost.
        QCOMPARE(dropAt(*form_, data.get(), target), Qt::CopyAction);

        QCOMPARE(captions(*form_), moved(start, 0, 3));
        for (std::size_t i = 0; i < expected.size(); ++i) {
            // Whole rows are compared and not just captions, so a title or artist left behind
            // would be noticed.
            QCOMPARE(form_->trackList().row(i), expected.row(i));
        }
        QCOMPARE(form_->ListView1->rowCount(), 5);
        // After a drop the moved row stays selected at its new place, unlike after the position
        // command, which clears the selection.
        QCOMPARE(selectedRow(*form_), 3);

        // Below the last row: to the end.
        std::unique_ptr<QMimeData> again(
            form_->ListView1->model()->mimeData({form_->ListView1->model()->index(3, 0)}));
        const QPoint below(target.x(), form_->ListView1->viewport()->height() - 2);
        // This makes sure that the point really lies below the last row. If the rows filled the
        // view, the test would quietly drop onto a row instead.
        QVERIFY(form_->ListView1->rowAt(below.y()) < 0);
        QCOMPARE(dropAt(*form_, again.get(), below), Qt::CopyAction);
        QCOMPARE(captions(*form_), moved(start, 0, 4));
        expectNoBoxes();
    }

    void sortByColumn() {
        detectAndRead();
        // The first click sorts descending, the next one (on any column) ascending.
        clickHeader(*form_, 1);
        // The two tracks without a title come last when descending, and their order between
        // themselves is not tested. The three titles agree with the code points of their first
        // characters: 9E67, 7AF9, 6BDB.
        QCOMPARE(column(*form_, 1).mid(0, 3),
                 (QStringList{QStringLiteral("鹧鸪叫声"), QStringLiteral("竹鸡叫声"),
                              QStringLiteral("毛鸡求偶")}));
        QCOMPARE(column(*form_, 1).mid(3), (QStringList{QString(), QString()}));
        QVERIFY(m_bSort);
        // The direction is shared by the columns: this is the first click on the name column, but
        // the second in all, so it sorts ascending. The expected names follow the code points of
        // their first characters: 0030, 753B, 7AF9, 91CE, 9E67.
        clickHeader(*form_, 0);
        QCOMPARE(captions(*form_),
                 (QStringList{QStringLiteral("02毛鸡.mp3"), QStringLiteral("画眉.wav"),
                              QStringLiteral("竹鸡叫声.mp3"), QStringLiteral("野鸡-清晨.mp3"),
                              QStringLiteral("鹧鸪.wma")}));
        QVERIFY(!m_bSort);

        // The artist column: empty artists last when descending.
        form_->ListView1ColumnClick(2);
        const QStringList artists = column(*form_, 2);
        QCOMPARE(artists.at(0), QStringLiteral("林间"));
        QCOMPARE(artists.mid(1, 2),
                 (QStringList{QStringLiteral("山野录音"), QStringLiteral("山野录音")}));
        QCOMPARE(artists.mid(3), (QStringList{QString(), QString()}));
        expectEnabled(true, true, true);
        expectNoBoxes();
    }

    void sortKeepsSelectedRow() {
        detectAndRead();
        const QString chosen = QStringLiteral("画眉.wav");
        selectCaption(chosen);
        clickHeader(*form_, 0);
        // The row number may change in the sort. What has to stay is the track, so the caption at
        // the new selected row is compared.
        QCOMPARE(captions(*form_).at(selectedRow(*form_)), chosen);
    }

    void keywordArrangement() {
        detectAndRead();
        const QStringList listed = captions(*form_);
        QStringList others;
        // The two tracks that match no keyword are gathered in their listed order. The comparison
        // below thus also shows that the arrangement keeps the order of rows within a group.
        for (const QString& name : listed) {
            if (name == QStringLiteral("画眉.wav") || name == QStringLiteral("鹧鸪.wma")) {
                others << name;
            }
        }
        click(form_->Button6);
        QCOMPARE(captions(*form_),
                 (QStringList{QStringLiteral("竹鸡叫声.mp3"), QStringLiteral("02毛鸡.mp3"),
                              QStringLiteral("野鸡-清晨.mp3")} +
                  others));
        // The rows are made afresh, their texts read again.
        const int wma = static_cast<int>(captions(*form_).indexOf(QStringLiteral("鹧鸪.wma")));
        QCOMPARE(column(*form_, 1).at(wma), QStringLiteral("鹧鸪叫声"));
        QCOMPARE(column(*form_, 2).at(wma), QStringLiteral("林间"));
        QCOMPARE(column(*form_, 1).at(0), QStringLiteral("竹鸡叫声"));
        expectEnabled(true, true, true);
        expectNoBoxes();
        // keystr and keyquery of the window: the name before the title for each keyword, but
        // keyword order first; no keyword is the catch-all group.
        QCOMPARE(form_->keystr, (std::vector<std::u16string>{u"竹鸡", u"毛鸡", u"野鸡", u"其它"}));
        // The name holds keyword 1 and the title keyword 0, and the answer is 0. A later keyword
        // is tried only after an earlier one has failed on both name and title.
        QCOMPARE(form_->keyquery(u"02毛鸡.mp3", u"竹鸡叫声"), 0);
        QCOMPARE(form_->keyquery(u"野鸡-清晨.mp3", u""), 2);
        QCOMPARE(form_->keyquery(u"画眉.wav", u""), 3);

        // Keywords in another order; a blank separates keywords too.
        form_->Edit1->setText(QStringLiteral("画眉 鹧鸪，毛鸡"));
        click(form_->Button6);
        QCOMPARE(captions(*form_).mid(0, 3),
                 (QStringList{QStringLiteral("画眉.wav"), QStringLiteral("鹧鸪.wma"),
                              QStringLiteral("02毛鸡.mp3")}));
        expectNoBoxes();

        // No keyword: an error box, the list unchanged.
        const QStringList before = captions(*form_);
        form_->Edit1->clear();
        click(form_->Button6);
        QCOMPARE(dialogs_->shown().size(), std::size_t{1});
        QCOMPARE(dialogs_->shown()[0].kind, ScriptedDialogs::Kind::Error);
        QCOMPARE(dialogs_->shown()[0].text, QStringLiteral("您还没有填写要排序的关键词！"));
        QCOMPARE(captions(*form_), before);
    }

    void renameFile() {
        detectAndRead();
        selectCaption(QStringLiteral("竹鸡叫声.mp3"));

        // Three characters or fewer: nothing happens.
        dialogs_->answerInput(QStringLiteral("竹鸡叫"));
        click(form_->Button8);
        QCOMPARE(dialogs_->shown().back().caption, QStringLiteral("修改当前选择的文件名"));
        QCOMPARE(dialogs_->shown().back().text, QStringLiteral("请输入你要设定的新文件名："));
        QCOMPARE(dialogs_->shown().back().defaultText, QStringLiteral("竹鸡叫声"));
        QVERIFY(captions(*form_).contains(QStringLiteral("竹鸡叫声.mp3")));

        // A name that would leave the card's root, or that FAT refuses: refused with a reason,
        // nothing renamed.
        for (const QString& unsafe : {QStringLiteral("../../逃出去了"),
                                      QStringLiteral("子目录/竹鸡"), QStringLiteral("竹鸡\\叫声"),
                                      QStringLiteral("竹鸡\t叫声"), QStringLiteral("竹鸡?叫声")}) {
            dialogs_->clear();
            dialogs_->answerInput(unsafe);
            click(form_->Button8);
            // The input box and the refusal make two. Both the row and the file are looked at
            // afterwards, since either could have changed without the other.
            QCOMPARE(dialogs_->shown().size(), std::size_t{2});
            QCOMPARE(dialogs_->shown()[1].kind, ScriptedDialogs::Kind::Error);
            QVERIFY(!dialogs_->shown()[1].text.isEmpty());
            QVERIFY(captions(*form_).contains(QStringLiteral("竹鸡叫声.mp3")));
            QVERIFY(QFile::exists(card_->filePath(QStringLiteral("竹鸡叫声.mp3"))));
        }
        // The number of files on the card is unchanged, so no attempt has left a file under a
        // partly accepted name.
        QCOMPARE(QDir(card_->path()).entryList(QDir::Files).size(), kDemoTracks.size());
        QVERIFY(!QFile::exists(card_->path() + QStringLiteral("/../逃出去了.mp3")));

        // A name another file has: the move fails, the caption stays, the user is told.
        dialogs_->clear();
        dialogs_->answerInput(QStringLiteral("02毛鸡"));
        click(form_->Button8);
        QCOMPARE(dialogs_->shown().size(), std::size_t{2});
        QCOMPARE(dialogs_->shown()[1].kind, ScriptedDialogs::Kind::Error);
        QVERIFY(dialogs_->shown()[1].text.contains(QStringLiteral("02毛鸡.mp3")));
        QVERIFY(captions(*form_).contains(QStringLiteral("竹鸡叫声.mp3")));
        QCOMPARE(captions(*form_).count(QStringLiteral("02毛鸡.mp3")), 1);
        // The size is that of the demo file, which shows that the existing track was not
        // overwritten by the refused rename.
        QCOMPARE(QFileInfo(card_->filePath(QStringLiteral("02毛鸡.mp3"))).size(), 1541);

        // A good name: file and caption change, title and selection stay.
        dialogs_->clear();
        const int row = selectedRow(*form_);
        dialogs_->answerInput(QStringLiteral("01竹鸡清晨"));
        click(form_->Button8);
        QCOMPARE(dialogs_->shown().size(), std::size_t{1});
        QCOMPARE(captions(*form_).at(row), QStringLiteral("01竹鸡清晨.mp3"));
        // The title comes from the tag inside the file, so it keeps the old text when the name
        // changes. The extension, which was not typed, has been put back on.
        QCOMPARE(column(*form_, 1).at(row), QStringLiteral("竹鸡叫声"));
        QCOMPARE(selectedRow(*form_), row);
        QVERIFY(QFile::exists(card_->filePath(QStringLiteral("01竹鸡清晨.mp3"))));
        QVERIFY(!QFile::exists(card_->filePath(QStringLiteral("竹鸡叫声.mp3"))));
        expectEnabled(true, true, true);
    }

    void editCaptionInPlace() {
        detectAndRead();
        selectCaption(QStringLiteral("画眉.wav"));
        const int row = selectedRow(*form_);
        form_->ListView1->editItem(form_->ListView1->item(row, 0));
        // The editor is a line edit that the view creates inside its viewport while a cell is
        // being edited. It must be looked up after editItem, and it may be gone once Return has
        // ended the edit.
        auto* editor = form_->ListView1->viewport()->findChild<QLineEdit*>();
        QVERIFY(editor != nullptr);
        editor->setText(QStringLiteral("画眉鸟叫.wav"));
        QTest::keyClick(editor, Qt::Key_Return);
        // The edit renames the file as the rename command does (the editor hands its text over
        // through the event loop), so the save finds the track under its new caption.
        QTRY_COMPARE(captions(*form_).at(row), QStringLiteral("画眉鸟叫.wav"));
        // The widget's cell has changed through the edit itself, so the model is checked
        // separately: the later commands take the caption from there.
        QCOMPARE(form_->trackList().row(static_cast<std::size_t>(row)).caption,
                 std::u16string(u"画眉鸟叫.wav"));
        QVERIFY(!QFile::exists(card_->filePath(QStringLiteral("画眉.wav"))));
        QVERIFY(QFile::exists(card_->filePath(QStringLiteral("画眉鸟叫.wav"))));
        // Titles are not editable.
        QVERIFY(!(form_->ListView1->item(row, 1)->flags() & Qt::ItemIsEditable));
        expectNoBoxes();
    }

    void deleteFile() {
        detectAndRead();
        selectCaption(QStringLiteral("画眉.wav"));

        // A refused question must leave both the row and the file. The selection stays as well,
        // which is why the second click below needs no new choice.
        dialogs_->answerConfirm(false);
        click(form_->Button7);
        QCOMPARE(dialogs_->shown().back().kind, ScriptedDialogs::Kind::Confirm);
        QCOMPARE(dialogs_->shown().back().text,
                 cuiyu::test::deleteQuestion(QStringLiteral("画眉.wav")));
        QCOMPARE(form_->ListView1->rowCount(), 5);
        QVERIFY(QFile::exists(card_->filePath(QStringLiteral("画眉.wav"))));

        dialogs_->answerConfirm(true);
        click(form_->Button7);
        QCOMPARE(form_->ListView1->rowCount(), 4);
        QVERIFY(!captions(*form_).contains(QStringLiteral("画眉.wav")));
        QVERIFY(!QFile::exists(card_->filePath(QStringLiteral("画眉.wav"))));
        QCOMPARE(selectedRow(*form_), -1);
        QCOMPARE(dialogs_->shown().size(), std::size_t{2});

        // A read-only file stays, so does its row, and the user learns why.
        const QString locked = card_->filePath(QStringLiteral("野鸡-清晨.mp3"));
        // On Unix a file's own permissions do not stop its deletion, since that depends on the
        // folder. The refusal expected here must therefore be made above the system call, not left
        // to it.
        QVERIFY(QFile::setPermissions(locked, QFile::ReadOwner | QFile::ReadGroup));
        selectCaption(QStringLiteral("野鸡-清晨.mp3"));
        dialogs_->answerConfirm(true);
        click(form_->Button7);
        // Two questions from before, the new question and the error make four.
        QCOMPARE(dialogs_->shown().size(), std::size_t{4});
        QCOMPARE(dialogs_->shown().back().kind, ScriptedDialogs::Kind::Error);
        QVERIFY(dialogs_->shown().back().text.contains(QStringLiteral("野鸡-清晨.mp3")));
        QVERIFY(QFile::exists(locked));
        QVERIFY(captions(*form_).contains(QStringLiteral("野鸡-清晨.mp3")));
        QCOMPARE(form_->ListView1->rowCount(), 4);
        // The file is made writable again so that the temporary folder can be removed on systems
        // where a read-only file resists deletion, such as Windows.
        QVERIFY(QFile::setPermissions(locked, QFile::ReadOwner | QFile::WriteOwner));
        expectEnabled(true, true, true);
    }

    void openTrack() {
        detectAndRead();
        const QRect cell = form_->ListView1->visualItemRect(form_->ListView1->item(2, 0));
        QTest::mouseDClick(form_->ListView1->viewport(), Qt::LeftButton, {}, cell.center());
        QCOMPARE(selectedRow(*form_), 2);
        QCOMPARE(shell_->calls().size(), std::size_t{1});
        QCOMPARE(shell_->calls()[0].kind, cuiyu::test::RecordingShell::Kind::File);
        QCOMPARE(shell_->calls()[0].target, qtPath(captions(*form_).at(2)));

        // The handler opens the selected row's file wherever the double click was; a double
        // click beside the rows reaches it too.
        shell_->clear();
        QSignalSpy doubleClicks(form_->ListView1, &TListView::listDoubleClicked);
        // The point is 3 pixels above the lower edge of the view, below the five rows. The spy
        // counts the signal alone, so this says nothing about whether a file was opened.
        QTest::mouseDClick(form_->ListView1->viewport(), Qt::LeftButton, {},
                           QPoint(10, form_->ListView1->viewport()->height() - 3));
        QCOMPARE(doubleClicks.count(), 1);
        selectCaption(QStringLiteral("鹧鸪.wma"));
        // Calls recorded by the clicks so far are dropped, so that the size of 1 counts this call
        // of the handler alone.
        shell_->clear();
        form_->ListView1DblClick();
        QCOMPARE(shell_->calls().size(), std::size_t{1});
        QCOMPARE(shell_->calls()[0].target, qtPath(QStringLiteral("鹧鸪.wma")));
        expectNoBoxes();

        // A listed name that is no audio file is not handed to the shell: an error box instead.
        const QString program = QStringLiteral("鸟叫.mp3.exe");
        QVERIFY(QFile::copy(kDemoDir + QStringLiteral("/竹鸡叫声.mp3"), card_->filePath(program)));
        click(form_->Button2);
        form_->waitForListing();
        selectCaption(program);
        shell_->clear();
        QTest::mouseDClick(
            form_->ListView1->viewport(), Qt::LeftButton, {},
            form_->ListView1->visualItemRect(form_->ListView1->currentItem()).center());
        QVERIFY(shell_->calls().empty());
        QCOMPARE(dialogs_->shown().size(), std::size_t{1});
        QCOMPARE(dialogs_->shown()[0].kind, ScriptedDialogs::Kind::Error);
        QVERIFY(dialogs_->shown()[0].text.contains(program));
        QVERIFY(dialogs_->shown()[0].text.contains(QStringLiteral("不是音频文件")));
    }

    // A name written in GBK by another system shows with replacement characters, and the row's
    // file can still be deleted. (Windows keeps names in UTF-16: no name there is foreign bytes.)
    void nameInGbk() {
#ifdef Q_OS_WIN
        QSKIP("file names are UTF-16 on Windows");
#endif
        const QByteArray name = QByteArray("\xD6\xF1\xBC\xA6.mp3");  // 竹鸡 in GBK
        // The path is put together as bytes and opened with the C library, because the name is not
        // valid UTF-8 and would not survive a QString.
        const std::string path =
            QFile::encodeName(card_->path()).toStdString() + '/' + name.toStdString();
        FILE* file = std::fopen(path.c_str(), "wb");
        QVERIFY(file != nullptr);
        std::fclose(file);
        click(form_->Button1);
        click(form_->Button2);
        form_->waitForListing();
        QCOMPARE(form_->ListView1->rowCount(), kDemoTracks.size() + 1);
        // Four bytes that cannot be read give four replacement characters, one for each byte, and
        // the extension stays legible.
        const QString shown = QStringLiteral("\uFFFD\uFFFD\uFFFD\uFFFD.mp3");
        QVERIFY(captions(*form_).contains(shown));

        selectCaption(shown);
        dialogs_->answerConfirm(true);
        click(form_->Button7);
        QCOMPARE(dialogs_->shown().size(), std::size_t{1});
        QCOMPARE(dialogs_->shown()[0].text, cuiyu::test::deleteQuestion(shown));
        QVERIFY(!captions(*form_).contains(shown));
        QCOMPARE(form_->ListView1->rowCount(), kDemoTracks.size());
        // The system is asked with the original bytes. A look by the shown name would prove
        // nothing, because no file has the replacement characters in its name.
        QVERIFY(::access(path.c_str(), F_OK) != 0);
    }

    void exportOrderList() {
        detectAndRead();
        // The last row is moved up first, so that the exported order differs from the one that was
        // read. An export that listed the folder again instead of the window's rows would fail.
        clickRow(*form_, 4);
        click(form_->Button3);
        const QStringList order = captions(*form_);

        click(form_->Button9);
        const QString path = qtPath(QStringLiteral("翠羽电媒曲目顺序表.txt"));
        QCOMPARE(shell_->calls().size(), std::size_t{1});
        QCOMPARE(shell_->calls()[0].kind, cuiyu::test::RecordingShell::Kind::TextEditor);
        QCOMPARE(shell_->calls()[0].target, path);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        file.close();  // Windows deletes no open file, and the card goes below
        // The view is given its length instead of relying on a closing zero, and the bytes are
        // decoded as GBK, the encoding the list is expected to be written in.
        const QString text = QString::fromStdU16String(cuiyu::decodeCodePage(
            std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())),
            cuiyu::kCodePageGbk));
        QStringList lines = {QStringLiteral("翠羽电媒排序软件生成曲目顺序TXT文件列表："),
                             QString(41, QLatin1Char('-'))};
        lines += order;
        // Two heading lines and five names, with CR LF after each line including the last. The
        // join supplies six of the breaks and the text added behind it the seventh.
        QCOMPARE(text, lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
        // The list itself is not part of the file's folder listing next time round. The moved
        // row is not on the card: the read asks first.
        dialogs_->answerConfirm(true);
        click(form_->Button2);
        form_->waitForListing();
        QCOMPARE(dialogs_->shown().size(), std::size_t{1});
        QCOMPARE(dialogs_->shown()[0].text, QStringLiteral("当前排列还没有保存到卡上，是否放弃？"));
        dialogs_->clear();
        QCOMPARE(form_->ListView1->rowCount(), 5);

        // A card that went away: the general error box names the file; no editor.
        shell_->clear();
        // The whole folder is removed while the window still shows its tracks, so the export has
        // nowhere to write. No editor may then be started for a file that was not made.
        QVERIFY(QDir(card_->path()).removeRecursively());
        click(form_->Button9);
        QVERIFY(shell_->calls().empty());
        QCOMPARE(dialogs_->shown().size(), std::size_t{1});
        QCOMPARE(dialogs_->shown()[0].kind, ScriptedDialogs::Kind::ApplicationError);
        QVERIFY(dialogs_->shown()[0].text.contains(QStringLiteral("翠羽电媒曲目顺序表.txt")));
        expectEnabled(true, true, true);
    }

    // An open action the system cannot carry out is told, with what was to be opened.
    void openActionsThatFailSayWhy() {
        detectAndRead();
        // The recording shell still notes each call but now reports failure, so a case can check
        // both that the action was tried and that the user was told.
        shell_->opens = false;
        struct Case {
            const char* what;
            std::function<void()> act;
            ScriptedDialogs::Kind kind;
            QString names;
        };
        // The actions are kept as callables so that one loop can check them alike. The kind
        // differs between them: the order list is told as information, the other two as errors.
        const Case cases[] = {
            {"the order list", [&] { click(form_->Button9); }, ScriptedDialogs::Kind::Information,
             QDir::toNativeSeparators(qtPath(QStringLiteral("翠羽电媒曲目顺序表.txt")))},
            {"a track",
             [&] {
                 selectCaption(QStringLiteral("画眉.wav"));
                 form_->ListView1DblClick();
             },
             ScriptedDialogs::Kind::Error,
             QDir::toNativeSeparators(qtPath(QStringLiteral("画眉.wav")))},
            {"the upgrade page", [&] { click(form_->BitBtn3); }, ScriptedDialogs::Kind::Error,
             cuiyu::online::upgradePage()},
        };
        for (const Case& c : cases) {
            dialogs_->clear();
            shell_->clear();
            c.act();
            // One call and one box for each case: the window must not try again, and must not tell
            // the failure twice.
            QCOMPARE(shell_->calls().size(), std::size_t{1});
            QCOMPARE(dialogs_->shown().size(), std::size_t{1});
            QCOMPARE(dialogs_->shown()[0].kind, c.kind);
            QVERIFY2(dialogs_->shown()[0].text.contains(c.names),
                     qPrintable(QString::fromLatin1(c.what) + ": " + dialogs_->shown()[0].text));
        }
        // When the system opens them, nothing is said.
        shell_->opens = true;
        dialogs_->clear();
        click(form_->Button9);
        // The row chosen in the second case is still selected, so the double click handler has a
        // track to open here.
        form_->ListView1DblClick();
        click(form_->BitBtn3);
        expectNoBoxes();
    }

    void saveAsksFirstAndNoChangesNothing() {
        detectAndRead();
        const QStringList before = captions(*form_);
        // The names are taken unsorted, in the order the folder gives them, because that order
        // matters to a card. The comparison below thus notices files that were taken out and put
        // back, not just renamed ones.
        const QStringList onDisk = QDir(card_->path()).entryList(QDir::Files, QDir::Unsorted);
        dialogs_->answerConfirm(false);
        click(form_->BitBtn1);
        QCOMPARE(dialogs_->shown().size(), std::size_t{1});
        QCOMPARE(dialogs_->shown()[0].kind, ScriptedDialogs::Kind::Confirm);
        QCOMPARE(dialogs_->shown()[0].text,
                 QStringLiteral("是否确认保存排序结果？此过程中请勿插拔USB设备！\n"
                                "保存方式：按新的顺序给文件名编号。"));
        // After a refusal no save may be running. Otherwise the folder could still change after it
        // has been compared.
        QVERIFY(!form_->saving());
        QCOMPARE(captions(*form_), before);
        QCOMPARE(QDir(card_->path()).entryList(QDir::Files, QDir::Unsorted), onDisk);
        expectEnabled(true, true, true);
    }

    void closeReleasesTagObjects() {
        QVERIFY(ID3v1Tag != nullptr);
        QVERIFY(WMATag != nullptr);
        QVERIFY(form_->close());
        // The release belongs to closing and not to the destructor: the window object still exists
        // here.
        QCOMPARE(WMATag, nullptr);
        QCOMPARE(ID3v1Tag, nullptr);
        // Destroying the closed window must leave the pointers null and not release the objects a
        // second time. The reset also tells cleanup that there is nothing left to check.
        form_.reset();
        QCOMPARE(WMATag, nullptr);
        QCOMPARE(ID3v1Tag, nullptr);
    }
};

int main(int argc, char** argv) {
    // This attribute works only if it is set before the application object is made. Qt's web
    // engine needs it for the banner's page.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    // The name has to be set before a window is made, as the tests compare it with the caption of
    // the general error box.
    QApplication::setApplicationName(QStringLiteral("翠羽电媒排序软件 V1.0 (青枫社制造)"));
    // The test object is declared after the application and so destroyed before it, together with
    // a window that a failed test may have left behind.
    MainWindowTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "main_window_test.moc"
