/*
 * Builds the main window and wires it together, leaving the work itself to controllers. A button,
 * key or list event reaches a thin handler, which passes it to the DriveBox, the
 * ListCommandController or the SaveController; these work with the window's device root, and a
 * read or a save holds the commands while it runs. Signals from the presenter, the reader and the
 * save come back to showTrackCount(), which chooses what the progress bar shows. The tag objects
 * are globals that live from FormCreate() to FormClose(), and closeEvent() waits for a running
 * read before it lets them go.
 */
#include "app/Unit1.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QUrl>
#include <optional>

#include "app/CardReader.h"
#include "app/CommandHold.h"
#include "app/DriveBox.h"
#include "app/FormControls.h"
#include "app/ListCommandController.h"
#include "app/ListPresenter.h"
#include "app/ListView.h"
#include "app/ProgressPanel.h"
#include "app/QtText.h"
#include "app/SaveController.h"
#include "app/StatusBar.h"
#include "app/Style.h"
#include "app/Unit2.h"
#include "app/UnsavedGuard.h"
#include "app/WindowServices.h"
#include "online/Banner.h"
#include "online/BannerView.h"
#include "online/Site.h"
#include "orderwriter/SequenceNames.h"
#include "tags/id3v1/ID3v1Library.h"
#include "tags/wma/WMATagLibrary.h"
#include "tracklist/KeywordArrangement.h"
#include "tracklist/TagReader.h"

using cuiyu::makeBitBtn;
using cuiyu::makeButton;
using cuiyu::makeGroupBox;
using cuiyu::id3v1::TID3v1Tag;
using cuiyu::wma::TWMATag;

TForm1* Form1 = nullptr;
// Both tag objects exist only between FormCreate() and FormClose() and are null otherwise. There
// is one pair for the whole program, not one per window.
TID3v1Tag* ID3v1Tag = nullptr;
TWMATag* WMATag = nullptr;
bool m_bSort = false;

namespace {

cuiyu::QtDialogs& realDialogs() {
    // Made at the first call and kept until the program ends, so the reference outlives a window
    // that was built with it.
    static cuiyu::QtDialogs dialogs;
    return dialogs;
}

cuiyu::DesktopShell& realShell() {
    static cuiyu::DesktopShell shell;
    return shell;
}

}  // namespace

TForm1::TForm1(QWidget* parent)
    : TForm1(realDialogs(), realShell(), cuiyu::nativeFileSystem(), parent) {}

// The window keeps using the dialogs, shell and file system it is given here and does not own
// them, so they must outlive it.
TForm1::TForm1(cuiyu::Dialogs& dialogs, cuiyu::Shell& shell, cuiyu::FileSystem& fileSystem,
               QWidget* parent)
    : QWidget(parent), dialogs_(dialogs), shell_(shell), fileSystem_(fileSystem) {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("翠羽电媒排序软件 V1.1"));
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    // Every geometry in createControls() is a fixed pixel position within this size, so a change
    // of either number means placing the controls again.
    setFixedSize(725, 588);
    setFont(cuiyu::windowFont());
    setBackgroundRole(QPalette::Button);
    setAutoFillBackground(true);
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        // The size is set before this, since rect() is half of the sum. With 1920 x 1080 pixels
        // available from (0, 0), the centres are (959, 539) and (362, 293), so the window goes to
        // (597, 246).
        move(screen->availableGeometry().center() - rect().center());
    }
    // The order matters: the controllers take pointers to the controls, the handlers connect to
    // signals of the controllers, and FormCreate() already draws through the progress panel.
    createControls();
    createControllers();
    connectHandlers();
    addShortcuts();
    FormCreate();
}

TForm1::~TForm1() {
    // A window destroyed without having been closed still has to release the tag objects. The
    // controllers can be reached here, because the children of a widget are deleted in the base
    // class destructor, after this body.
    if (!closed_) {
        FormClose();
    }
    if (Form1 == this) {
        Form1 = nullptr;
    }
}

void TForm1::createControls() {
    WebBrowser1 = new cuiyu::online::TBannerView(this);
    WebBrowser1->setObjectName(QStringLiteral("WebBrowser1"));
    WebBrowser1->setGeometry(0, 0, 721, 105);

    GroupBox1 = makeGroupBox(this, "GroupBox1", QStringLiteral("媒音存储介质选择：TF卡、SD卡、U盘"),
                             8, 111, 709, 58);
    Button1 = makeButton(GroupBox1, "Button1", QStringLiteral("检测可移动磁盘"), 16, 21, 105, 25);
    ComboBox1 = new QComboBox(GroupBox1);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->setEditable(true);
    // A path typed into the editable box and confirmed with Enter is not added to the entries of
    // the box.
    ComboBox1->setInsertPolicy(QComboBox::NoInsert);
    ComboBox1->setGeometry(127, 24, 145, 21);
    Button2 =
        makeButton(GroupBox1, "Button2", QStringLiteral("读取该磁盘曲目列表"), 281, 21, 131, 25);
    // Starts disabled, as Button6 and BitBtn1 do below; createControllers() hands all three to the
    // DriveBox.
    Button2->setEnabled(false);
    // The doubled ampersand shows as one; a single one would be taken as the mark of a shortcut
    // letter.
    BitBtn2 = makeBitBtn(GroupBox1, "BitBtn2", QStringLiteral("关于翠羽&&软件使用帮助"), 461, 21,
                         209, 25);

    GroupBox2 =
        makeGroupBox(this, "GroupBox2", QStringLiteral("磁盘曲目顺序编辑列表"), 8, 175, 709, 299);
    ListView1 = new TListView(GroupBox2);
    ListView1->setObjectName(QStringLiteral("ListView1"));
    ListView1->setGeometry(7, 16, 618, 280);
    ListView1->setLayoutDirection(Qt::LeftToRight);
    ListView1->setFrameStyle(QFrame::Panel | QFrame::Raised);
    ListView1->setHorizontalHeaderLabels(
        {QStringLiteral("文件名(点击排序)"), QStringLiteral("曲目标题"), QString()});
    // The two titled columns ask for 590 of the list's 618 pixels, which leaves 28 for the frame
    // and a vertical scroll bar. The third column has no title and is asked to take no width.
    ListView1->horizontalHeader()->resizeSection(0, 290);
    ListView1->horizontalHeader()->resizeSection(1, 300);
    ListView1->horizontalHeader()->resizeSection(2, 0);
    Button3 = makeButton(GroupBox2, "Button3", QStringLiteral("曲目向上"), 635, 38, 65, 25);
    Button4 = makeButton(GroupBox2, "Button4", QStringLiteral("曲目向下"), 635, 83, 65, 25);
    Button8 = makeButton(GroupBox2, "Button8", QStringLiteral("改文件名"), 635, 124, 65, 25);
    Button5 = makeButton(GroupBox2, "Button5", QStringLiteral("设置序号"), 635, 166, 66, 25);
    // Three wrapped lines must fit 42 pixels: lines as high as Tahoma's (13 pixels), since the
    // CJK fallback fonts have a much larger leading.
    Label2 = new QLabel(GroupBox2);
    // The line height is given as markup, so the label has to be rich text, and the caption is
    // escaped so that none of it is read as markup. Three lines of 13 pixels take 39 of the 42.
    Label2->setTextFormat(Qt::RichText);
    Label2->setText(QStringLiteral("<div style=\"line-height:13px; -qt-line-height-type:fixed\">") +
                    QStringLiteral("可按您想要的曲目序号设定").toHtmlEscaped() +
                    QStringLiteral("</div>"));
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setGeometry(645, 195, 50, 42);
    Label2->setWordWrap(true);
    Label2->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Button7 = makeButton(GroupBox2, "Button7", QStringLiteral("删除文件"), 635, 250, 65, 25);

    GroupBox3 =
        makeGroupBox(this, "GroupBox3", QStringLiteral("根据关键词进行先后排序"), 8, 480, 709, 57);
    Label1 = new QLabel(QStringLiteral("关键词："), GroupBox3);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(16, 24, 48, 13);
    Edit1 = new QLineEdit(cuiyu::qText(cuiyu::kDefaultKeywords), GroupBox3);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setGeometry(70, 24, 507, 21);
    Button6 = makeButton(GroupBox3, "Button6", QStringLiteral("按关键词排列"), 585, 20, 103, 25);
    Button6->setEnabled(false);

    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    // A provisional place: FormCreate() moves the bar into the status bar, where the rectangle of
    // panel 1 decides.
    ProgressBar1->setGeometry(101, 572, 595, 16);
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    // The bar shows the track count while no save runs, and the save's progress during one.
    ProgressBar1->setTextVisible(true);
    ProgressBar1->setAlignment(Qt::AlignCenter);

    Button9 = makeButton(this, "Button9", QStringLiteral("打印曲目顺序表"), 206, 542, 138, 25);
    BitBtn1 = makeBitBtn(this, "BitBtn1", QStringLiteral("保存当前曲目列表"), 509, 541, 155, 25);
    BitBtn1->setEnabled(false);
    BitBtn3 = makeBitBtn(this, "BitBtn3", QStringLiteral("软件升级"), 26, 543, 135, 25);
    CheckBox1 = new QCheckBox(QStringLiteral("清除MP3标签内容"), this);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    CheckBox1->setGeometry(375, 546, 112, 17);
    CheckBox1->setChecked(false);
    // The one room the bottom row has is right of the save button: two short lines.
    CheckBox2 = new QCheckBox(QStringLiteral("保留原\n文件名"), this);
    CheckBox2->setObjectName(QStringLiteral("CheckBox2"));
    CheckBox2->setAccessibleName(QStringLiteral("保留原文件名"));
    CheckBox2->setGeometry(668, 537, 57, 32);

    StatusBar1 = new TStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    // Ends at 569 + 19 = 588, the bottom edge of the window; it is placed by hand because no
    // layout manages these controls.
    StatusBar1->setGeometry(0, 569, 725, 19);
    StatusBar1->addPanel({QStringLiteral(" 翠羽软件CUIYU"), 100, false});
    // This has to stay the second panel, index 1, which FormCreate() and StatusBar1DrawPanel()
    // address by number. As the last panel it reaches the right end of the bar, whatever width is
    // given here.
    StatusBar1->addPanel({QString(), 50, true});

    ListView1->horizontalHeader()->setSortIndicatorShown(false);
    // The banner is looked at, not worked in: a click may focus it, Tab passes it by, and a
    // folder dropped on it goes to the window rather than into the page.
    WebBrowser1->setFocusPolicy(Qt::ClickFocus);
    WebBrowser1->setAcceptDrops(false);

    // Tab order: the banner, then the controls as they stand, top left to bottom right.
    cuiyu::setTabChain(WebBrowser1, focusOrder());
}

void TForm1::createControllers() {
    // The same bundle goes to each controller that needs the outside world. Its last callable
    // tells whether a save or a read is running, asked anew at each call.
    const cuiyu::WindowServices services{this,
                                         dialogs_,
                                         shell_,
                                         fileSystem_,
                                         [this]() -> std::unique_ptr<cuiyu::TrackTagReader> {
                                             // The globals are dereferenced when a reader is asked
                                             // for, not when this function object is made. That is
                                             // why the controllers can be built before
                                             // FormCreate() makes the tag objects, but no reader
                                             // may be requested before that or after FormClose().
                                             return std::make_unique<cuiyu::SharedTagReader>(
                                                 *ID3v1Tag, *WMATag, fileSystem_);
                                         },
                                         [this] { return saving() || reading(); }};
    // Everything that edits the list or writes to the card waits while a save or a read runs.
    commandHold_ = std::make_unique<cuiyu::CommandHold>(std::vector<QWidget*>{
        Button1, ComboBox1, Button2, ListView1, Button3, Button4, Button5, Button8, Button7, Edit1,
        Button6, Button9, BitBtn1, CheckBox1, CheckBox2});
    progressPanel_ = std::make_unique<cuiyu::ProgressPanel>(ProgressBar1);
    // From here on each controller takes those made before it: the reader needs the presenter, and
    // the save controller and the drive box need the reader. As children of the window they are
    // deleted with it.
    presenter_ = new cuiyu::ListPresenter(list_, ListView1, this);
    cardReader_ = new cuiyu::CardReader(list_, localfilenum, *presenter_, *commandHold_,
                                        *progressPanel_, services, this);
    saveController_ =
        new cuiyu::SaveController(list_, localpath, {CheckBox1, CheckBox2, Button6}, *cardReader_,
                                  *commandHold_, *progressPanel_, services, this);
    // The controller gets the window's own list_, the same one the reader fills and the save
    // writes out, so an edit needs no copying before a save.
    listCommands_ = new cuiyu::ListCommandController(
        list_, *presenter_, {ListView1, Edit1, Button3, Button4, Button8, Button5, Button7},
        {localpath, keystr, m_bSort}, services, this);
    driveBox_ = new cuiyu::DriveBox({ComboBox1, Button2, Button6, BitBtn1},
                                    {localpath, localfilenum}, *cardReader_, services, this);
}

// The single source of the Tab order: createControls() builds the chain from it and
// focusNextPrevChild() walks it. A new control that takes the focus belongs here, and the list may
// be asked for only once all the controls exist.
std::vector<QWidget*> TForm1::focusOrder() const {
    return {Button1, ComboBox1, Button2, BitBtn2, ListView1, Button3,   Button4, Button8,  Button5,
            Button7, Edit1,     Button6, BitBtn3, Button9,   CheckBox1, BitBtn1, CheckBox2};
}

bool TForm1::focusNextPrevChild(bool next) {
    // An empty result means that the order has no answer for this move, and Qt's own handling
    // takes over. A result of false is an answer too and is returned as it is, so the test is for
    // a value, not for true.
    if (const std::optional<bool> moved = cuiyu::focusNextInOrder(focusOrder(), this, next)) {
        return *moved;
    }
    return QWidget::focusNextPrevChild(next);
}

void TForm1::addShortcuts() {
    // Each key is tied to a button, so the key and the click lead to the same handler.
    cuiyu::bindKey(this, Button3, QKeySequence(Qt::CTRL | Qt::Key_Up), QStringLiteral("Ctrl+↑"));
    cuiyu::bindKey(this, Button4, QKeySequence(Qt::CTRL | Qt::Key_Down), QStringLiteral("Ctrl+↓"));
    cuiyu::bindKey(this, Button8, QKeySequence(Qt::Key_F2), QStringLiteral("F2"));
    cuiyu::bindKey(this, Button2, QKeySequence(Qt::Key_F5), QStringLiteral("F5"));
    cuiyu::bindKey(this, BitBtn1, QKeySequence(Qt::CTRL | Qt::Key_S), QStringLiteral("Ctrl+S"));
    // Delete deletes a track only from the list; in a text box it deletes a character.
    cuiyu::bindKey(this, Button7, QKeySequence(Qt::Key_Delete),
                   QStringLiteral("Delete（在曲目列表中）"), ListView1);
    ListView1->setToolTip(QStringLiteral("Enter 打开选中的曲目，右键显示更多命令"));
    // Undo and redo of the list's edits; a text box that has the focus keeps these keys for its
    // own text.
    cuiyu::onKey(this, QKeySequence(Qt::CTRL | Qt::Key_Z), [this] { listCommands_->undo(); });
    cuiyu::onKey(this, QKeySequence(Qt::CTRL | Qt::Key_Y), [this] { listCommands_->redo(); });
    // A second key for redo, beside Ctrl+Y.
    cuiyu::onKey(this, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z),
                 [this] { listCommands_->redo(); });
    cuiyu::onKey(this, QKeySequence(Qt::CTRL | Qt::Key_O), [this] {
        // ComboBox1 is among the widgets of the command hold. This key has no button of its own to
        // be disabled, so it looks at the box instead and does nothing while the box is disabled.
        if (ComboBox1->isEnabled()) {
            chooseFolder();
        }
    });
}

void TForm1::connectHandlers() {
    connect(Button1, &QPushButton::clicked, this, &TForm1::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TForm1::Button2Click);
    connect(Button3, &QPushButton::clicked, this, &TForm1::Button3Click);
    connect(Button4, &QPushButton::clicked, this, &TForm1::Button4Click);
    connect(Button5, &QPushButton::clicked, this, &TForm1::Button5Click);
    connect(Button6, &QPushButton::clicked, this, &TForm1::Button6Click);
    connect(Button7, &QPushButton::clicked, this, &TForm1::Button7Click);
    connect(Button8, &QPushButton::clicked, this, &TForm1::Button8Click);
    connect(Button9, &QPushButton::clicked, this, &TForm1::Button9Click);
    connect(BitBtn1, &QPushButton::clicked, this, &TForm1::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &TForm1::BitBtn2Click);
    connect(BitBtn3, &QPushButton::clicked, this, &TForm1::BitBtn3Click);
    connect(ListView1->horizontalHeader(), &QHeaderView::sectionClicked, this,
            &TForm1::ListView1ColumnClick);
    // Enter is connected to the same handler further down, so a track opens alike by mouse and by
    // keyboard.
    connect(ListView1, &TListView::listDoubleClicked, this, &TForm1::ListView1DblClick);
    connect(ListView1, &TListView::rowDropped, this, &TForm1::ListView1DragDrop);
    // A rename or delete changes the card's order as well as the list's.
    connect(listCommands_, &cuiyu::ListCommandController::fileRenamed, &cardReader_->guard(),
            &cuiyu::UnsavedGuard::fileRenamed);
    connect(listCommands_, &cuiyu::ListCommandController::fileDeleted, &cardReader_->guard(),
            &cuiyu::UnsavedGuard::fileDeleted);
    connect(ListView1, &TListView::enterPressed, this, &TForm1::ListView1DblClick);
    connect(StatusBar1, &TStatusBar::drawPanel, this, &TForm1::StatusBar1DrawPanel);
    connect(WebBrowser1, &cuiyu::online::TBannerView::linkNotOpened, this, [this](const QUrl& url) {
        dialogs_.error(
            this,
            QStringLiteral("无法打开网页 %1：系统没有能打开网页的浏览器。").arg(url.toString()));
    });
    // The track count follows the list, and gives way to a read's notice or a save's progress.
    connect(presenter_, &cuiyu::ListPresenter::shown, this, &TForm1::showTrackCount);
    connect(cardReader_, &cuiyu::CardReader::started, this, &TForm1::showTrackCount);
    connect(saveController_, &cuiyu::SaveController::activityChanged, this,
            &TForm1::showTrackCount);
}

void TForm1::FormCreate() {
    // Qt hides a widget that gets a new parent and moves it to (0, 0) there. So the bar must be
    // shown again and fitted into its panel afterwards.
    ProgressBar1->setParent(StatusBar1);
    // A QProgressBar carries no window edge of its own, so nothing needs clearing for it to sit
    // flat inside the panel.
    ProgressBar1->show();
    // Fits the bar once directly, without waiting for the status bar to be laid out or painted and
    // to emit drawPanel.
    StatusBar1DrawPanel(StatusBar1, 1, StatusBar1->panelRect(1));

    // The built-in page shows at once; the site probe runs meanwhile and brings the banner page
    // when the site answers. A new-version notice is an information box centred on the screen.
    banner_ = cuiyu::online::attachBanner(WebBrowser1, [this](const QString&, const QString& text) {
        dialogs_.information(nullptr, text);
    });

    ID3v1Tag = new TID3v1Tag();
    WMATag = new TWMATag(fileSystem_);
    // Called once by hand, so that the bar has its text for the still empty list before any signal
    // arrives.
    showTrackCount();
    // The list is where the work is done: it has the focus from the start.
    ListView1->setFocus(Qt::OtherFocusReason);
}

void TForm1::FormClose() {
    // Both callers, closeEvent() and the destructor, test this flag first, so the release below
    // happens once for a window that is closed and then destroyed.
    closed_ = true;
    // A read or a save that ends after this shows nothing.
    cardReader_->windowClosed();
    saveController_->windowClosed();
    TWMATag* wmaTag = WMATag;
    // The global is cleared before the object is deleted, so code that looks at it during the
    // deletion finds null and not a half-destroyed object. The other tag object goes the same way.
    WMATag = nullptr;
    delete wmaTag;
    if (ID3v1Tag != nullptr) {
        TID3v1Tag* id3v1Tag = ID3v1Tag;
        ID3v1Tag = nullptr;
        delete id3v1Tag;
    }
}

void TForm1::closeEvent(QCloseEvent* event) {
    // A running save or read takes the list's order along; otherwise it is asked for.
    if (!saving() && !reading() && !cardReader_->guard().mayDiscard()) {
        event->ignore();
        return;
    }
    // Comes before the reader's wait: a save that completes while its notice is up starts a new
    // read of the card, and the wait below then covers that read as well.
    saveController_->finishBeforeClose();
    // A read is short and its worker uses the tag objects FormClose releases.
    cardReader_->wait();
    // A window that was closed but not destroyed can receive another close event; the tag objects
    // are already gone by then.
    if (!closed_) {
        FormClose();
    }
    event->accept();
}

void TForm1::StatusBar1DrawPanel(TStatusBar* statusBar, int panel, const QRect& Rect) {
    // Reacts to panel 1 of the window's own bar alone. The panel's size comes with the call, so
    // the progress bar follows each new layout.
    if (statusBar == StatusBar1 && panel == 1) {
        progressPanel_->fitInto(Rect);
    }
}

void TForm1::showTrackCount() {
    using Activity = cuiyu::ProgressPanel::Activity;
    // Saving is asked first and wins if both are true. The track count goes along in all three
    // cases, and the panel decides what to show of it.
    progressPanel_->showActivity(
        saving() ? Activity::Saving : (reading() ? Activity::Reading : Activity::Idle),
        list_.size());
}

// True means that the site was reached: the probe has finished and found it online. False covers
// two cases, a probe that is still running and one that found the site offline. It needs banner_,
// which FormCreate() sets.
bool TForm1::CheckOffline() const {
    const cuiyu::online::TSiteProbe* probe = banner_->probe();
    return probe->isFinished() && probe->online();
}

// Supplies the window's current keywords, keystr, to the free function of the same name; the
// qualified call keeps this method from calling itself.
std::int32_t TForm1::keyquery(std::u16string_view nstr, std::u16string_view tstr) const {
    return cuiyu::keyquery(keystr, nstr, tstr);
}

// Starts a read of the card at this root; waitForListing() is the way to wait for its result.
void TForm1::filelists(const std::u16string& pstr) {
    cardReader_->read(pstr);
}

// The pointer is tested because the question can come before createControllers() has made the
// reader; the answer is then no. saving() does the same for its controller.
bool TForm1::reading() const {
    return cardReader_ != nullptr && cardReader_->reading();
}

void TForm1::waitForListing() {
    cardReader_->waitForListing();
}

bool TForm1::saving() const {
    return saveController_ != nullptr && saveController_->saving();
}

void TForm1::waitForSave() {
    saveController_->waitForSave();
    // Completing a save starts a read of the card unless the save was refused, so the list is up
    // to date only when that listing has ended too. Waiting in the opposite order would miss it.
    waitForListing();
}

std::u16string TForm1::zfnum(const std::u16string& istr, std::int32_t ilen) const {
    return cuiyu::zfnum(istr, ilen);
}

std::u16string TForm1::getnum(const std::u16string& fstr, const std::u16string& nstr) const {
    return cuiyu::getnum(fstr, nstr);
}

void TForm1::openDeviceRoot(const QString& folder) {
    // Like the folder calls below, this goes through the drive box, which holds the device root
    // and the file count of the window.
    driveBox_->openDeviceRoot(folder);
}

void TForm1::readFolder(const QString& folder) {
    driveBox_->readFolder(folder);
}

void TForm1::chooseFolder() {
    driveBox_->chooseFolder();
}

QMenu* TForm1::makeDriveBoxMenu() {
    return driveBox_->makeMenu();
}

void TForm1::applyOrderList() {
    listCommands_->applyOrderList();
}

QMenu* TForm1::makeListMenu() {
    return listCommands_->makeMenu();
}

// This handler and those after it add no checks of their own: whether a command may run is settled
// by the enabled state of its button and inside the controller.
void TForm1::Button1Click() {
    driveBox_->detect();
}

void TForm1::Button2Click() {
    driveBox_->readChosen();
}

void TForm1::Button3Click() {
    listCommands_->moveUp();
}

void TForm1::Button4Click() {
    listCommands_->moveDown();
}

void TForm1::Button5Click() {
    listCommands_->setPosition();
}

void TForm1::Button6Click() {
    listCommands_->arrangeByKeywords();
}

void TForm1::Button7Click() {
    listCommands_->deleteSelected();
}

void TForm1::Button8Click() {
    listCommands_->rename();
}

void TForm1::Button9Click() {
    listCommands_->exportOrderList();
}

void TForm1::BitBtn1Click() {
    // save() itself returns at once if a save is already running and asks the user before it
    // writes, so nothing has to be tested here.
    saveController_->save();
}

void TForm1::BitBtn2Click() {
    // Without a second window the button does nothing. Otherwise show() alone would not be enough:
    // a window that is already open but covered has to be raised and given the focus.
    if (Form2 != nullptr) {
        Form2->show();
        Form2->raise();
        Form2->activateWindow();
    }
}

void TForm1::BitBtn3Click() {
    const QUrl page(cuiyu::online::upgradePage());
    // The address is repeated in the error text, so the user can still type it into a browser
    // elsewhere.
    if (!shell_.openUrl(page)) {
        dialogs_.error(this, QStringLiteral("无法打开软件升级网页 %1：系统没有能打开网页的浏览器。")
                                 .arg(page.toString()));
    }
}

void TForm1::ListView1ColumnClick(int column) {
    listCommands_->sortByColumn(column);
}

void TForm1::ListView1DblClick() {
    // No row is passed on, since both the double click and Enter act on the selected track.
    listCommands_->openSelected();
}

void TForm1::ListView1DragDrop(int targetRow) {
    // The signal gives only the row dropped on; the track that moves is the selected one.
    listCommands_->dropSelectedOnto(targetRow);
}
