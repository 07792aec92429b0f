/*
 * Builds the main window and turns its events into operations on one track list, which is read
 * from a card, rearranged in memory and saved back. Reads and saves run on worker threads:
 * starting one disables the controls that edit the list, and its finished signal leads to
 * listingEnded or saveCompleted, which restores them. list_ is the model and the table shows it,
 * so a handler that changes order or names calls showList afterwards. localpath names the card the
 * file commands work on and is empty after a refused choice. A save that has ended starts a fresh
 * read.
 */
#include "app/Unit1.h"

#include <QAbstractAnimation>
#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QDropEvent>
#include <QFileInfo>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QUrl>
#include <algorithm>
#include <optional>
#include <vector>

#include "app/DriveWatcher.h"
#include "app/ListView.h"
#include "app/ListingRunner.h"
#include "app/SaveRunner.h"
#include "app/StatusBar.h"
#include "app/Style.h"
#include "app/Unit2.h"
#include "online/Banner.h"
#include "online/BannerView.h"
#include "online/Site.h"
#include "orderwriter/Messages.h"
#include "orderwriter/OrderNotKept.h"
#include "orderwriter/Recovery.h"
#include "orderwriter/SaveJob.h"
#include "orderwriter/SequenceNames.h"
#include "platform/Text.h"
#include "tags/id3v1/ID3v1Library.h"
#include "tags/wma/WMATagLibrary.h"
#include "tracklist/DriveDetection.h"
#include "tracklist/KeywordArrangement.h"
#include "tracklist/ListCommands.h"
#include "tracklist/Listing.h"
#include "tracklist/OrderListExport.h"
#include "tracklist/OrderListImport.h"
#include "tracklist/TagReader.h"
#include "tracklist/TrackName.h"

using cuiyu::id3v1::TID3v1Tag;
using cuiyu::wma::TWMATag;

TForm1* Form1 = nullptr;
// The two tag objects exist from FormCreate to FormClose. A listing's worker and the keyword
// arrangement borrow them by reference, so such a job must have ended before FormClose runs.
TID3v1Tag* ID3v1Tag = nullptr;
TWMATag* WMATag = nullptr;
// The direction the next header click sorts in. It belongs to the process, not to a window or a
// list, so a new listing does not reset it.
bool m_bSort = false;

namespace {

// Converts unit for unit, so a name put into an input box and taken back with uText is unchanged.
// Text that is only looked at goes through qDisplay instead.
QString qText(const std::u16string& text) {
    return QString::fromStdU16String(text);
}

// A text for the user's eyes: the bytes of a name that is no UTF-8 show as replacement characters
// (the model keeps them, so that the file can still be renamed or deleted).
QString qDisplay(const std::u16string& text) {
    // Straight across for nearly every text: a listing shows three for every track.
    if (cuiyu::displaysAsItIs(text)) {
        return QString::fromStdU16String(text);
    }
    return QString::fromStdU16String(cuiyu::displayText(text));
}

std::u16string uText(const QString& text) {
    return text.toStdU16String();
}

// The drive box's text as a path for the core, written as the system writes paths: on Windows a
// typed "E:/" names the drive "E:\" and a pasted "D:/鸟鸣" becomes "D:\鸟鸣" in the messages.
std::u16string boxPath(const QString& text) {
    return uText(QDir::toNativeSeparators(text));
}

// One instance for the process, built on first use; the window is handed a reference, so the
// object has to outlive it.
cuiyu::QtDialogs& realDialogs() {
    static cuiyu::QtDialogs dialogs;
    return dialogs;
}

cuiyu::DesktopShell& realShell() {
    static cuiyu::DesktopShell shell;
    return shell;
}

// Tahoma 8 pt (11 pixels high) where it exists; the CJK fallbacks draw the Chinese texts on
// systems without a Chinese Tahoma substitute.
QFont windowFont() {
    QFont font;
    font.setFamilies({QStringLiteral("Tahoma"), QStringLiteral("Noto Sans CJK SC"),
                      QStringLiteral("WenQuanYi Micro Hei"), QStringLiteral("Microsoft YaHei"),
                      QStringLiteral("SimSun")});
    // Pixels, not points: the controls stand at fixed pixel positions, and a point size would grow
    // with the screen's resolution until captions no longer fit.
    font.setPixelSize(11);
    return font;
}

QPushButton* makeButton(QWidget* parent, const char* name, const QString& caption, int left,
                        int top, int width, int height) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setGeometry(left, top, width, height);
    button->setAutoDefault(false);
    return button;
}

QGroupBox* makeGroupBox(QWidget* parent, const char* name, const QString& caption, int left,
                        int top, int width, int height) {
    auto* box = new QGroupBox(caption, parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setGeometry(left, top, width, height);
    return box;
}

// A button with a 20 x 20 picture beside its caption; the pictures come with the resources,
// under the button's name.
QPushButton* makeBitBtn(QWidget* parent, const char* name, const QString& caption, int left,
                        int top, int width, int height) {
    QPushButton* button = makeButton(parent, name, caption, left, top, width, height);
    button->setIconSize(QSize(20, 20));
    // The name is also the picture's file name, so renaming a button loses its picture. A missing
    // one gives an empty icon and leaves the caption alone.
    button->setIcon(cuiyu::buttonPicture(QString::fromLatin1(name)));
    return button;
}

// The one local folder a drag carries, or an empty text.
QString droppedFolder(const QMimeData* data) {
    // Exactly one item counts. Two folders dragged together give an empty text, as do a single
    // file and a web address.
    if (data == nullptr || !data->hasUrls() || data->urls().size() != 1) {
        return {};
    }
    const QUrl url = data->urls().first();
    if (!url.isLocalFile() || !QFileInfo(url.toLocalFile()).isDir()) {
        return {};
    }
    return url.toLocalFile();
}

}  // namespace

// Delegates, so that a window with the real services and one with substitutes go through the same
// set-up.
TForm1::TForm1(QWidget* parent)
    : TForm1(realDialogs(), realShell(), cuiyu::nativeFileSystem(), parent) {}

TForm1::TForm1(cuiyu::Dialogs& dialogs, cuiyu::Shell& shell, cuiyu::FileSystem& fileSystem,
               QWidget* parent)
    : QWidget(parent), dialogs_(dialogs), shell_(shell), fileSystem_(fileSystem) {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("翠羽电媒排序软件 V1.1"));
    // The hints leave out the maximize button, because the controls have fixed positions and would
    // not spread over a larger window.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    setFixedSize(725, 588);
    setFont(windowFont());
    setBackgroundRole(QPalette::Button);
    setAutoFillBackground(true);
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        // Needs the fixed size set above, since rect() enters the sum. On an available area of
        // 1920 x 1040 the centres are (959, 519) and (362, 293), which puts the window at (597,
        // 226).
        move(screen->availableGeometry().center() - rect().center());
    }
    createControls();
    // After the controls and before connectHandlers, which connects the signals of these three
    // objects. As children of the window they are deleted with it.
    saveRunner_ = new cuiyu::SaveRunner(fileSystem_, this);
    listingRunner_ = new cuiyu::ListingRunner(fileSystem_, this);
    driveWatcher_ = new cuiyu::DriveWatcher(fileSystem_, this);
    setAcceptDrops(true);
    connectHandlers();
    addShortcuts();
    FormCreate();
}

TForm1::~TForm1() {
    // A window deleted without a close event still holds its tag objects; closed_ keeps them from
    // being released a second time.
    if (!closed_) {
        FormClose();
    }
    // Another window may have taken the global over, and its pointer must stay.
    if (Form1 == this) {
        Form1 = nullptr;
    }
}

// A control inside a group box is placed in that box's coordinates: Button1 at (16, 21) in
// GroupBox1 at (8, 111) stands at (24, 132) in the window. Moving a box therefore moves what is in
// it.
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
    // Typed text must not join the items when Enter is pressed: Button2Click passes them on as the
    // drive choices.
    ComboBox1->setInsertPolicy(QComboBox::NoInsert);
    ComboBox1->setGeometry(127, 24, 145, 21);
    ComboBox1->lineEdit()->setContextMenuPolicy(Qt::CustomContextMenu);
    Button2 =
        makeButton(GroupBox1, "Button2", QStringLiteral("读取该磁盘曲目列表"), 281, 21, 131, 25);
    // Off while the box is empty; driveBoxTextChanged switches it with the text.
    Button2->setEnabled(false);
    // The doubled ampersand shows as one; a single one would mark the next character as a keyboard
    // mnemonic.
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
    ListView1->horizontalHeader()->resizeSection(0, 290);
    ListView1->horizontalHeader()->resizeSection(1, 300);
    // Zero width keeps the third column out of sight, although showList still fills it with the
    // artist.
    ListView1->horizontalHeader()->resizeSection(2, 0);
    Button3 = makeButton(GroupBox2, "Button3", QStringLiteral("曲目向上"), 635, 38, 65, 25);
    Button4 = makeButton(GroupBox2, "Button4", QStringLiteral("曲目向下"), 635, 83, 65, 25);
    Button8 = makeButton(GroupBox2, "Button8", QStringLiteral("改文件名"), 635, 124, 65, 25);
    Button5 = makeButton(GroupBox2, "Button5", QStringLiteral("设置序号"), 635, 166, 66, 25);
    // Three wrapped lines must fit 42 pixels: lines as high as Tahoma's (13 pixels), since the
    // CJK fallback fonts have a much larger leading.
    Label2 = new QLabel(GroupBox2);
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
    Edit1 = new QLineEdit(qText(cuiyu::kDefaultKeywords), GroupBox3);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setGeometry(70, 24, 507, 21);
    Button6 = makeButton(GroupBox3, "Button6", QStringLiteral("按关键词排列"), 585, 20, 103, 25);
    // Off until a card has been read: the step Button2Click leaves for the end of the read turns
    // it on, and so does the end of a save.
    Button6->setEnabled(false);

    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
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

    StatusBar1 = new TStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setGeometry(0, 569, 725, 19);
    StatusBar1->addPanel({QStringLiteral(" 翠羽软件CUIYU"), 100, false});
    // Owner-drawn, so that the status bar reports this panel's rectangle on each layout and paint,
    // and StatusBar1DrawPanel can fit the progress bar into it.
    StatusBar1->addPanel({QString(), 50, true});

    ListView1->setContextMenuPolicy(Qt::CustomContextMenu);
    ListView1->horizontalHeader()->setSortIndicatorShown(false);
    // The banner is looked at, not worked in: a click may focus it, Tab passes it by, and a
    // folder dropped on it goes to the window rather than into the page.
    WebBrowser1->setFocusPolicy(Qt::ClickFocus);
    WebBrowser1->setAcceptDrops(false);

    // Tab order: the banner, then the controls as they stand, top left to bottom right.
    QWidget* previous = WebBrowser1;
    for (QWidget* control : focusOrder()) {
        // Links the controls pairwise into Qt's own chain, which still serves when
        // focusNextPrevChild finds the focus on none of them.
        setTabOrder(previous, control);
        previous = control;
    }
}

// The one source of the order for both setTabOrder and focusNextPrevChild. A control left out here
// is passed over when Tab moves from one listed control to the next.
std::vector<QWidget*> TForm1::focusOrder() const {
    return {Button1, ComboBox1, Button2, BitBtn2, ListView1, Button3, Button4,   Button8,
            Button5, Button7,   Edit1,   Button6, BitBtn3,   Button9, CheckBox1, BitBtn1};
}

// Walks focusOrder as a ring, from the control that has the focus to the next one that is enabled,
// visible and takes Tab. While a job holds the commands, Tab thus jumps over the disabled
// controls.
bool TForm1::focusNextPrevChild(bool next) {
    const std::vector<QWidget*> order = focusOrder();
    const QWidget* focused = QApplication::focusWidget();
    // The focus may be inside a control, as in the drive box's line edit, so an ancestor counts as
    // well. With no focus at all nothing matches, and Qt's order is used.
    const auto at = std::find_if(order.begin(), order.end(), [focused](const QWidget* control) {
        return control == focused || control->isAncestorOf(focused);
    });
    if (at == order.end()) {
        return QWidget::focusNextPrevChild(next);
    }
    const auto count = static_cast<std::ptrdiff_t>(order.size());
    std::ptrdiff_t index = at - order.begin();
    for (std::ptrdiff_t step = 0; step < count; ++step) {
        // Going back adds count - 1 instead of subtracting 1, which keeps the remainder from
        // turning negative: from index 0 of 16 the sum is 15, the last control. After count steps
        // the walk is back where it began.
        index = (index + (next ? 1 : count - 1)) % count;
        QWidget* candidate = order[static_cast<std::size_t>(index)];
        if (candidate->isEnabled() && candidate->isVisibleTo(this) &&
            candidate->focusPolicy() & Qt::TabFocus) {
            candidate->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return true;
        }
    }
    return false;
}

// The keys click the buttons rather than call the handlers, so key and button share one path and
// one enabled state. Each tooltip then names the key.
void TForm1::addShortcuts() {
    struct Key {
        QPushButton* button;
        QKeySequence key;
        QString name;
    };
    const Key keys[] = {
        {Button3, QKeySequence(Qt::CTRL | Qt::Key_Up), QStringLiteral("Ctrl+↑")},
        {Button4, QKeySequence(Qt::CTRL | Qt::Key_Down), QStringLiteral("Ctrl+↓")},
        {Button8, QKeySequence(Qt::Key_F2), QStringLiteral("F2")},
        {Button2, QKeySequence(Qt::Key_F5), QStringLiteral("F5")},
        {BitBtn1, QKeySequence(Qt::CTRL | Qt::Key_S), QStringLiteral("Ctrl+S")},
    };
    for (const Key& k : keys) {
        auto* shortcut = new QShortcut(k.key, this);
        QPushButton* button = k.button;
        // A held or disabled button's key does nothing, as the button does.
        connect(shortcut, &QShortcut::activated, button, [button] {
            if (button->isEnabled()) {
                button->click();
            }
        });
        button->setToolTip(QStringLiteral("快捷键：%1").arg(k.name));
    }
    // Delete deletes a track only from the list; in a text box it deletes a character.
    auto* remove = new QShortcut(QKeySequence(Qt::Key_Delete), ListView1, nullptr, nullptr,
                                 Qt::WidgetShortcut);
    connect(remove, &QShortcut::activated, Button7, [this] {
        if (Button7->isEnabled()) {
            Button7->click();
        }
    });
    Button7->setToolTip(QStringLiteral("快捷键：Delete（在曲目列表中）"));
    ListView1->setToolTip(QStringLiteral("Enter 打开选中的曲目，右键显示更多命令"));
    auto* folder = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_O), this);
    connect(folder, &QShortcut::activated, this, [this] {
        // The box is disabled while a read or a save runs, which makes it the test for whether a
        // folder may be chosen now.
        if (ComboBox1->isEnabled()) {
            chooseFolder();
        }
    });
    driveBoxTextChanged(ComboBox1->currentText());  // the box's tooltip names Ctrl+O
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
    connect(ListView1, &TListView::listDoubleClicked, this, &TForm1::ListView1DblClick);
    connect(ListView1, &TListView::rowDropped, this, &TForm1::ListView1DragDrop);
    connect(ListView1, &QTableWidget::itemSelectionChanged, this, &TForm1::viewSelectionChanged);
    // Queued: the rename may show a box, which must not open inside the editor's commit.
    connect(ListView1, &TListView::captionTyped, this, &TForm1::viewCaptionEdited,
            Qt::QueuedConnection);
    connect(ListView1, &TListView::enterPressed, this, &TForm1::ListView1DblClick);
    connect(ListView1, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        // The menu is a child of the window and would otherwise pile up there, one for each right
        // click; the pointer deletes it once exec returns.
        std::unique_ptr<QMenu> menu(makeListMenu());
        menu->exec(ListView1->viewport()->mapToGlobal(at));
    });
    connect(ComboBox1->lineEdit(), &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) {
                std::unique_ptr<QMenu> menu(makeDriveBoxMenu());
                menu->exec(ComboBox1->lineEdit()->mapToGlobal(at));
            });
    connect(ComboBox1, &QComboBox::editTextChanged, this, &TForm1::driveBoxTextChanged);
    connect(ComboBox1->lineEdit(), &QLineEdit::returnPressed, this, [this] {
        // Enter follows the button's state, so it starts nothing while the box is empty or a job
        // runs.
        if (Button2->isEnabled()) {
            Button2Click();
        }
    });
    connect(listingRunner_, &cuiyu::ListingRunner::finished, this, &TForm1::listingEnded);
    connect(driveWatcher_, &cuiyu::DriveWatcher::drivesChanged, this, &TForm1::drivesChanged);
    connect(StatusBar1, &TStatusBar::drawPanel, this, &TForm1::StatusBar1DrawPanel);
    connect(saveRunner_, &cuiyu::SaveRunner::progressed, this, &TForm1::saveProgressed);
    connect(saveRunner_, &cuiyu::SaveRunner::finished, this, &TForm1::saveCompleted);
}

void TForm1::FormCreate() {
    // Moves the bar into the status bar, so its coordinates count from there from now on.
    // setParent hides a widget, hence the show below.
    ProgressBar1->setParent(StatusBar1);
    // A QProgressBar carries no window edge of its own, so nothing needs clearing for it to sit
    // flat inside the panel.
    ProgressBar1->show();
    // Placed by hand once, so that the position is right before the status bar's first paint or
    // resize reports it.
    StatusBar1DrawPanel(StatusBar1, 1, StatusBar1->panelRect(1));

    // The built-in page shows at once; the site probe runs meanwhile and brings the banner page
    // when the site answers. A new-version notice is an information box centred on the screen.
    banner_ = cuiyu::online::attachBanner(WebBrowser1, [this](const QString&, const QString& text) {
        dialogs_.information(nullptr, text);
    });

    // Both must exist before the first read, as filelists and Button6Click dereference them
    // without a check.
    ID3v1Tag = new TID3v1Tag();
    WMATag = new TWMATag(fileSystem_);
    showTrackCount();
}

// closed_ is set first, because listingEnded and saveCompleted look at it and leave a closed
// window alone. Each global is cleared before its object is deleted, so nothing finds a pointer to
// an object being destroyed.
void TForm1::FormClose() {
    closed_ = true;
    TWMATag* wmaTag = WMATag;
    WMATag = nullptr;
    delete wmaTag;
    if (ID3v1Tag != nullptr) {
        TID3v1Tag* id3v1Tag = ID3v1Tag;
        ID3v1Tag = nullptr;
        delete id3v1Tag;
    }
}

void TForm1::closeEvent(QCloseEvent* event) {
    if (saving()) {
        // Said before the wait, because the wait blocks the window thread and the window cannot
        // react until the save is over.
        dialogs_.information(this, QStringLiteral("正在保存曲目顺序，保存完成后程序才会关闭。"));
        saveRunner_->wait();  // the completion step is not run for a closing window
    }
    // A read is short and its worker uses the tag objects FormClose releases.
    listingRunner_->wait();
    // After both waits: a worker still reading tags would lose the objects under its hands.
    if (!closed_) {
        FormClose();
    }
    event->accept();
}

void TForm1::StatusBar1DrawPanel(TStatusBar* statusBar, int panel, const QRect& Rect) {
    if (statusBar != StatusBar1 || panel != 1) {
        return;
    }
    QRect bounds = ProgressBar1->geometry();
    bounds.moveTop(Rect.top());
    bounds.moveLeft(Rect.left());
    // Leaves 15 pixels free at the right end. In the bar of 725 pixels, panel 1 starts at 102 and
    // is 623 wide, so the progress bar gets 608.
    bounds.setWidth(Rect.width() - 15);
    bounds.setHeight(Rect.height());
    // This also runs from the status bar's paint event, where moving a child asks for another
    // paint; an unchanged rectangle must therefore change nothing.
    if (bounds != ProgressBar1->geometry()) {
        ProgressBar1->setGeometry(bounds);
    }
}

// Brings the whole table into line with list_: row count, cells, selection, sort arrow and track
// count. The selection flows from the list to the view here, so showingList_ is raised to keep
// viewSelectionChanged from writing the view's passing states back into list_.
void TForm1::showList() {
    showingList_ = true;
    ListView1->setUpdatesEnabled(false);
    const auto& rows = list_.rows();
    ListView1->clearSelection();
    ListView1->setRowCount(static_cast<int>(rows.size()));
    // The cells are filled with the model's signals held and the view told once at the end: a
    // change signal for each of a listing's cells costs more than the cell itself.
    QAbstractItemModel* model = ListView1->model();
    // The earlier state is kept and put back, in case the signals were already blocked.
    const bool signalsWereBlocked = model->blockSignals(true);
    constexpr Qt::ItemFlags kCellFlags =
        Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled;
    // A cell the last showing left in place gets the new text; only new rows get new cells.
    const auto showCell = [this](int row, int column, const std::u16string& text,
                                 Qt::ItemFlags flags) {
        if (QTableWidgetItem* cell = ListView1->item(row, column)) {
            cell->setText(qDisplay(text));
            cell->setFlags(flags);
            return;
        }
        auto* cell = new QTableWidgetItem(qDisplay(text));
        cell->setFlags(flags);
        ListView1->setItem(row, column, cell);
    };
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const int row = static_cast<int>(i);
        showCell(row, 0, rows[i].caption, kCellFlags | Qt::ItemIsEditable);
        showCell(row, 1, rows[i].title, kCellFlags);
        showCell(row, 2, rows[i].artist, kCellFlags);
    }
    model->blockSignals(signalsWereBlocked);
    // Stands in for the signals held above. An empty list has no last row to name: the range would
    // end at row -1.
    if (!rows.empty()) {
        emit model->dataChanged(model->index(0, 0), model->index(static_cast<int>(rows.size()) - 1,
                                                                 model->columnCount() - 1));
    }
    if (auto selected = list_.selectedIndex()) {
        const int row = static_cast<int>(*selected);
        // Names the whole row explicitly, so that the mark spans the columns whatever selection
        // mode the table is in at the moment.
        ListView1->setCurrentCell(row, 0,
                                  QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        ListView1->scrollToItem(ListView1->item(row, 0));
    } else {
        // Without a selection in list_ the view must not keep a current row, which would look like
        // a chosen track.
        ListView1->setCurrentCell(-1, -1);
    }
    QHeaderView* header = ListView1->horizontalHeader();
    // ListView1ColumnClick sets sortedColumn_ just before it calls here, so the arrow appears
    // once; a later move of a track calls here with -1 and the arrow goes.
    header->setSortIndicatorShown(sortedColumn_ >= 0);
    if (sortedColumn_ >= 0) {
        // m_bSort is already the next click's direction.
        header->setSortIndicator(sortedColumn_, m_bSort ? Qt::DescendingOrder : Qt::AscendingOrder);
    }
    sortedColumn_ = -1;  // any later change of the order ends the sort it shows
    ListView1->setUpdatesEnabled(true);
    // Lowered only after the selection has been set, since setting it sends the signal that the
    // flag silences.
    showingList_ = false;
    showTrackCount();
}

// The text is chosen from the workers' state at the moment of the call, so it has to be called
// again after a job starts and after it ends.
void TForm1::showTrackCount() {
    if (saving()) {
        // QProgressBar fills in %p itself: value 30 of a maximum of 120 reads 25%.
        ProgressBar1->setFormat(QStringLiteral("%p%"));
    } else if (reading()) {
        ProgressBar1->setFormat(QStringLiteral("正在读取…"));
    } else {
        ProgressBar1->setFormat(QStringLiteral("共%1首曲目").arg(list_.size()));
    }
}

void TForm1::viewSelectionChanged() {
    // The change comes from showList, which took the selection from list_ in the first place.
    if (showingList_) {
        return;
    }
    const QList<QTableWidgetItem*> items = ListView1->selectedItems();
    if (items.isEmpty()) {
        // An emptied selection is passed on as well, or the commands would go on acting on a track
        // no longer marked.
        list_.select(std::nullopt);
    } else {
        list_.select(static_cast<std::size_t>(items.first()->row()));
    }
}

void TForm1::viewCaptionEdited(int row, const QString& text) {
    // The signal is queued, so by now the list may be shorter, or a job may have started and
    // disabled the table. The row is checked before it is used as an index.
    if (row < 0 || static_cast<std::size_t>(row) >= list_.size() || !ListView1->isEnabled()) {
        return;
    }
    const std::u16string old = list_.row(static_cast<std::size_t>(row)).caption;
    // Compared with the shown form, because that is what the editor was filled with. Against the
    // stored name, one with replacement characters would look edited although nobody touched it.
    if (text == qDisplay(old)) {
        return;
    }
    // The editor shows the whole name; the rename command keeps the extension, so a typed name
    // that ends with it is taken without it.
    const QString extension = qText(cuiyu::captionExtension(old));
    QString answer = text;
    // Case is ignored, so an extension retyped in capitals is cut off as well. An empty extension
    // removes nothing.
    if (answer.endsWith(extension, Qt::CaseInsensitive)) {
        answer.chop(extension.size());
    }
    // renameSelected works on the list's selection, which may have moved to another row since the
    // editor closed.
    list_.select(static_cast<std::size_t>(row));
    renameTo(answer);
    // Whatever happened, the caption shows the name the file has.
    showList();
}

// True once the probe has finished and found the site online. A probe still running gives false,
// just like a site that did not answer.
bool TForm1::CheckOffline() const {
    const cuiyu::online::TSiteProbe* probe = banner_->probe();
    return probe->isFinished() && probe->online();
}

// Supplies keystr, which Button6Click replaces, so the result follows the last arrangement and not
// the text standing in Edit1 now.
std::int32_t TForm1::keyquery(std::u16string_view nstr, std::u16string_view tstr) const {
    return cuiyu::keyquery(keystr, nstr, tstr);
}

// Starts the read and returns at once; the rows arrive in listingEnded. A caller with something to
// do after the read puts it into afterListing_ before calling.
void TForm1::filelists(const std::u16string& pstr) {
    // A second start would record the held controls as disabled, and the release at the end would
    // leave them so.
    if (reading()) {
        return;
    }
    // Its questions need the window thread, so they are asked before the worker starts. A null
    // result means nothing is to be recovered, and the read goes on without it.
    std::unique_ptr<cuiyu::RecoveryJob> recovery = offerRecovery(pstr);
    holdCommandsForSave();
    // The busy range below overwrites the maximum; listingEnded puts this one back.
    progressMaximum_ = ProgressBar1->maximum();
    ProgressBar1->setRange(0, 0);  // busy: the listing does not know its length beforehand
    listingRunner_->start(pstr,
                          std::make_unique<cuiyu::SharedTagReader>(*ID3v1Tag, *WMATag, fileSystem_),
                          std::move(recovery));
    // After the start, since the text depends on reading().
    showTrackCount();
}

bool TForm1::reading() const {
    // The null check lets this be asked before the constructor has created the runner.
    return listingRunner_ != nullptr && listingRunner_->running();
}

void TForm1::waitForListing() {
    if (reading()) {
        listingRunner_->wait();
        // The worker has ended, but the news of it may still lie in the event queue. Delivering
        // the runner's events here lets listingEnded run before this returns.
        QCoreApplication::sendPostedEvents(listingRunner_);
    }
}

// The window's half of a read: it restores the controls, reports a recovery that ran along, takes
// over the new list and shows it, then runs the step its caller left behind.
void TForm1::listingEnded() {
    if (closed_) {
        return;
    }
    ProgressBar1->setRange(0, progressMaximum_);
    ProgressBar1->setValue(0);
    endBusyAnimation();
    // Before the caller's step at the end: that step enables buttons, and a release after it would
    // overwrite them with the states recorded when the read began.
    releaseCommandsAfterSave();
    if (const auto& recovery = listingRunner_->recoveryReport()) {
        // Three outcomes: files recovered but the listing not to be relied on gives a warning,
        // files recovered gives plain information, and a recovery that did not succeed gives an
        // error. The list is taken over in each case.
        if (listingRunner_->recovered() && recovery->listingDistrusted) {
            dialogs_.warning(this, qText(recovery->message));
        } else if (listingRunner_->recovered()) {
            dialogs_.information(this, qText(recovery->message));
        } else {
            dialogs_.error(this, qText(recovery->message));
        }
    }
    const cuiyu::ListingResult result = listingRunner_->listing();
    list_ = listingRunner_->takeList();
    // A search that found no entry at all (no card, an empty root) leaves the count as it was.
    if (result.searchFoundEntries) {
        localfilenum = result.rows;
    }
    ListView1->setSelectionBehavior(QAbstractItemView::SelectRows);
    showList();
    // Taken out before it runs, so that it serves one read. The read after a save leaves no step,
    // finds null here and changes no further buttons.
    if (auto then = std::exchange(afterListing_, nullptr)) {
        then();
    }
}

void TForm1::endBusyAnimation() {
    // The style's busy bar animation, a child of the bar, is never stopped by the style sheet's
    // drawing once the bar has a range again: it would repaint the bar (and, through the web
    // view's compositing, the whole window) on every animation frame for as long as the window
    // stays open. The style forgets an animation when it is destroyed, and the next busy bar
    // starts a new one.
    for (auto* animation :
         ProgressBar1->findChildren<QAbstractAnimation*>(Qt::FindDirectChildrenOnly)) {
        animation->deleteLater();
    }
}

// Empties the box first, so that this folder is the one choice in it. readFolder keeps the
// detected drives and does nothing while a job runs.
void TForm1::openDeviceRoot(const QString& folder) {
    ComboBox1->clear();
    ComboBox1->setEditText(QDir::toNativeSeparators(QFileInfo(folder).absoluteFilePath()));
    Button2->setEnabled(true);
    Button2Click();
}

void TForm1::readFolder(const QString& folder) {
    if (saving() || reading() || folder.isEmpty()) {
        return;
    }
    ComboBox1->setEditText(QDir::toNativeSeparators(QFileInfo(folder).absoluteFilePath()));
    Button2Click();
}

void TForm1::chooseFolder() {
    const QString typed = ComboBox1->currentText();
    // The chooser opens at the typed folder if there is one; a half-typed or vanished path falls
    // back to the home folder.
    const QString start = QFileInfo(typed).isDir() ? typed : QDir::homePath();
    const QString folder =
        dialogs_.chooseFolder(this, QStringLiteral("选择要读取的内存卡或文件夹"), start);
    // An empty answer is dropped by readFolder, which leaves the box and the list as they are.
    readFolder(folder);
}

void TForm1::driveBoxTextChanged(const QString& text) {
    // Any text can be read: a detected drive, or a folder typed, chosen or dropped.
    if (!saving() && !reading()) {
        // Not while a job runs: a drive arriving then can change the text, and that would switch
        // the held button on in the middle of the job.
        Button2->setEnabled(!text.isEmpty());
    }
    ComboBox1->setToolTip(text.isEmpty() ? QStringLiteral("右键菜单或 Ctrl+O：选择文件夹")
                                         : QStringLiteral("%1\n右键菜单或 Ctrl+O：选择文件夹")
                                               .arg(QDir::toNativeSeparators(text)));
}

void TForm1::drivesChanged(const std::vector<std::u16string>& roots,
                           const std::vector<std::u16string>& added) {
    // Read before the items are replaced, because clearing the box takes its text along.
    const QString before = ComboBox1->currentText();
    // Refilling the box would report several passing texts; they are held back and the final one
    // is handled at the end.
    const QSignalBlocker quiet(ComboBox1);
    setDriveBoxItems(roots);
    // A card put in while none has been read is the one the user wants.
    const bool choose = localpath.empty() && !added.empty() && !saving() && !reading();
    const int keep = ComboBox1->findText(before);
    if (choose) {
        ComboBox1->setCurrentIndex(ComboBox1->findText(qText(added.front())));
    } else if (keep >= 0) {
        // The text still matches a drive, perhaps at another index than before, so it is looked up
        // again by text.
        ComboBox1->setCurrentIndex(keep);
    } else if (before.isEmpty()) {
        // Nothing stood in the box, so the first entry may fill it.
        ComboBox1->setCurrentIndex(0);
    } else {
        // A typed folder, or a drive that was pulled out, stays as text. The index goes to -1
        // first, so no other drive counts as selected; that also clears the text, so it is written
        // back afterwards.
        ComboBox1->setCurrentIndex(-1);
        ComboBox1->setEditText(before);
    }
    // Done by hand, since the blocker has kept the box's own signal from arriving.
    driveBoxTextChanged(ComboBox1->currentText());
}

void TForm1::setDriveBoxItems(const std::vector<std::u16string>& roots) {
    ComboBox1->clear();
    // The box keeps its size; its drop-down is as wide as the longest path.
    int widest = ComboBox1->width();
    for (const auto& item : cuiyu::driveBoxItems(roots)) {
        ComboBox1->addItem(qText(item));
        widest = std::max(widest, ComboBox1->fontMetrics().horizontalAdvance(qText(item)) + 24);
    }
    ComboBox1->view()->setMinimumWidth(widest);
}

void TForm1::Button1Click() {
    const std::vector<std::u16string> roots = cuiyu::removableDriveRoots(fileSystem_);
    setDriveBoxItems(roots);
    // Index 0 is the first drive found, or the placeholder when there is none.
    ComboBox1->setCurrentIndex(0);
    if (!roots.empty()) {
        Button2->setEnabled(true);
    } else {
        // The placeholder asks for a folder: typing replaces it at once.
        ComboBox1->lineEdit()->selectAll();
    }
}

// Settles which folder the box means and reads it. An accepted choice becomes localpath and starts
// the read; a refused one clears the path and the list together, so that tracks of one card can
// never be saved to another.
void TForm1::Button2Click() {
    std::vector<std::u16string> items;
    for (int i = 0; i < ComboBox1->count(); ++i) {
        items.push_back(uText(ComboBox1->itemText(i)));
    }
    std::optional<std::size_t> selected;
    // A negative index means that no item is selected, which is passed on as an empty optional,
    // never as a wrapped-around number.
    if (ComboBox1->currentIndex() >= 0) {
        selected = static_cast<std::size_t>(ComboBox1->currentIndex());
    }
    // Typing into an editable box does not move its current index, so text and index can disagree.
    // Both are handed over, and the choice between them is made there.
    const cuiyu::DeviceRootChoice choice =
        cuiyu::chooseDeviceRoot(items, selected, boxPath(ComboBox1->currentText()), fileSystem_);
    if (choice.ok) {
        localpath = choice.deviceRoot;
        // Set before filelists and run by listingEnded. Enabling the buttons right away would be
        // no use, because the hold disables them for the length of the read.
        afterListing_ = [this] {
            // By now listingEnded has updated the count. A single track has no order to arrange,
            // so the button needs at least two.
            if (localfilenum > 1) {
                Button6->setEnabled(true);
            }
            // On even when the list is empty; BitBtn1Click then explains that there is nothing to
            // save.
            BitBtn1->setEnabled(true);
        };
        filelists(localpath);
    } else {
        // A refused choice leaves no card chosen: nothing listed, no device root for a save or an
        // export to write to, and the save and the keyword arrangement off, as before any read.
        localpath.clear();
        list_.clear();
        showList();
        Button6->setEnabled(false);
        BitBtn1->setEnabled(false);
        dialogs_.error(this, qText(choice.message));
    }
}

void TForm1::Button3Click() {
    // A false result means nothing moved, so the table is left alone and a sort arrow stays in
    // place.
    if (list_.moveUp()) {
        showList();
    }
}

void TForm1::Button4Click() {
    if (list_.moveDown()) {
        showList();
    }
}

void TForm1::Button5Click() {
    if (!list_.selectedIndex()) {
        return;
    }
    const QString typed = dialogs_.inputBox(this, QStringLiteral("更换当前选择的曲目序号"),
                                            QStringLiteral("请输入你要设定的新曲目序号："),
                                            qText(cuiyu::setPositionDefault(list_)));
    cuiyu::NumberFormat format;
    const QString separator = QLocale::system().decimalPoint();
    // The field takes one UTF-16 unit. A locale with a longer decimal point keeps the format's
    // default instead of a cut-off piece of it.
    if (separator.size() == 1) {
        format.decimalSeparator = separator.at(0).unicode();
    }
    const cuiyu::SetPositionResult result = cuiyu::setPosition(list_, uText(typed), format);
    switch (result.outcome) {
        case cuiyu::SetPositionOutcome::Moved:
            showList();
            break;
        case cuiyu::SetPositionOutcome::NotAnInteger:
            dialogs_.applicationError(this, qText(result.message));
            break;
        // These end without a box or a redraw. They are listed rather than caught by a default, so
        // that a compiler can warn when an outcome is added and not handled.
        case cuiyu::SetPositionOutcome::NoSelection:
        case cuiyu::SetPositionOutcome::NotANumber:
        case cuiyu::SetPositionOutcome::OutOfRange:
            break;
    }
}

// Runs on the window thread from start to end and reads tags through the shared objects. That is
// possible because the button is held while a listing's worker uses them.
void TForm1::Button6Click() {
    cuiyu::SharedTagReader reader(*ID3v1Tag, *WMATag, fileSystem_);
    cuiyu::KeywordArrangementJob job(reader);
    job.setKeywordText(uText(Edit1->text()));
    job.setDeviceRoot(localpath);
    const bool arranged = job.start(list_);
    // Taken over before the result is looked at, so keyquery sees the new keywords even when the
    // arrangement failed.
    keystr = job.keywords();
    if (!arranged) {
        dialogs_.error(this, qText(job.errorText()));
        return;
    }
    showList();
}

void TForm1::Button7Click() {
    if (!list_.selectedIndex()) {
        return;
    }
    // The question contains a file name, hence qDisplay. The deletion itself works from the list,
    // so replacement characters in the box do not reach the file system.
    if (!dialogs_.confirm(this, qDisplay(cuiyu::deleteConfirmationText(list_)))) {
        return;
    }
    const cuiyu::DeleteResult result = cuiyu::deleteSelected(list_, localpath, fileSystem_);
    switch (result.outcome) {
        case cuiyu::DeleteOutcome::Deleted:
            showList();
            break;
        case cuiyu::DeleteOutcome::Failed:
            dialogs_.error(this, qDisplay(result.message));
            break;
        case cuiyu::DeleteOutcome::NoSelection:
            break;
    }
}

void TForm1::Button8Click() {
    if (!list_.selectedIndex()) {
        return;
    }
    // The default goes in through qText, unaltered: with replacement characters in it, an answer
    // left as it stood would rename the file to them.
    const QString answer = dialogs_.inputBox(this, QStringLiteral("修改当前选择的文件名"),
                                             QStringLiteral("请输入你要设定的新文件名："),
                                             qText(cuiyu::renameDefault(list_)));
    renameTo(answer);
}

// Both ways of renaming end here, the input box and the editor in the table. The table is redrawn
// after a success; viewCaptionEdited redraws in addition, to take back a typed text that was
// refused.
void TForm1::renameTo(const QString& answer) {
    const cuiyu::RenameResult result =
        cuiyu::renameSelected(list_, localpath, uText(answer), fileSystem_);
    switch (result.outcome) {
        case cuiyu::RenameOutcome::Renamed:
            showList();
            break;
        case cuiyu::RenameOutcome::Refused:
        case cuiyu::RenameOutcome::MoveFailed:
            dialogs_.error(this, qDisplay(result.message));
            break;
        case cuiyu::RenameOutcome::NoSelection:
        // Too short a name is dropped without a message, and the file keeps its name.
        case cuiyu::RenameOutcome::TooShort:
            break;
    }
}

void TForm1::Button9Click() {
    cuiyu::OrderListExportJob job(fileSystem_);
    job.setDeviceRoot(localpath);
    if (!job.start(list_)) {
        dialogs_.applicationError(this, qDisplay(job.errorText()));
        return;
    }
    // Made absolute because another program opens the file, and a relative path would depend on
    // that program's working folder.
    shell_.openInTextEditor(QFileInfo(qText(job.path())).absoluteFilePath());
}

// Checks, confirmation, hold, then the start: until the user agrees nothing has changed, so each
// early return leaves the window as it was.
void TForm1::BitBtn1Click() {
    if (saving()) {
        return;
    }
    if (list_.empty()) {
        dialogs_.error(this, QStringLiteral("曲目列表是空的，没有可保存的曲目。"));
        return;
    }
    if (!dialogs_.confirm(this, qText(cuiyu::kSaveConfirmationText))) {
        return;
    }
    holdCommandsForSave();
    // Two steps for each track, 60 for 30 tracks, until saveProgressed brings the job's own total.
    ProgressBar1->setMaximum(static_cast<int>(2 * list_.size()));
    ProgressBar1->setValue(0);
    // The runner takes the rows by value, so the worker never touches list_.
    saveRunner_->start(localpath, list_.rows(), CheckBox1->isChecked());
    // After the start, because the percentage is shown only while saving() is true.
    showTrackCount();
}

bool TForm1::saving() const {
    return saveRunner_ != nullptr && saveRunner_->running();
}

void TForm1::waitForSave() {
    if (saving()) {
        saveRunner_->wait();
        QCoreApplication::sendPostedEvents(saveRunner_);
    }
    // The end of a save starts a read of the card, so the window is at rest only when that has
    // ended too.
    waitForListing();
}

void TForm1::holdCommandsForSave() {
    // Everything that edits the list or writes to the card: a file written into the root
    // meanwhile would take a directory slot among the tracks.
    heldForSave_.clear();
    for (QWidget* control : std::initializer_list<QWidget*>{
             Button1, ComboBox1, Button2, ListView1, Button3, Button4, Button5, Button8, Button7,
             Edit1, Button6, Button9, BitBtn1, CheckBox1}) {
        // The state is recorded before the control is disabled, because some were off already.
        // Holding twice without a release between would record them all as off.
        heldForSave_.emplace_back(control, control->isEnabled());
        control->setEnabled(false);
    }
}

// Puts back what was recorded instead of enabling everything: a keyword button that was off before
// the read must not come on through it.
void TForm1::releaseCommandsAfterSave() {
    for (const auto& [control, enabled] : heldForSave_) {
        control->setEnabled(enabled);
    }
    heldForSave_.clear();
}

void TForm1::saveProgressed(int done, int total) {
    // The maximum comes first, since QProgressBar ignores a value beyond its current range.
    ProgressBar1->setMaximum(total);
    ProgressBar1->setValue(done);
}

// Shows the outcome, gives the commands back and reads the card again. The order matters
// throughout: box, release, the keyword button, then the read with a hold of its own.
void TForm1::saveCompleted() {
    if (closed_) {
        return;
    }
    const cuiyu::SaveReport& report = saveRunner_->report();
    // Success needs both: the order verified and no entry left in unstamped.
    if (report.outcome == cuiyu::SaveOutcome::Verified && report.unstamped.empty()) {
        dialogs_.information(this, qText(report.message));
    } else if (report.outcome == cuiyu::SaveOutcome::Failed) {
        dialogs_.error(
            this, qText(report.message) +
                      QStringLiteral("请检查内存卡后重新读取，程序会帮您完成或撤销这次保存。"));
    } else if (report.outcome == cuiyu::SaveOutcome::ListingDistrusted) {
        // Written in order, but this computer cannot read the order back: neither done nor a
        // fault of the card.
        dialogs_.warning(this, qText(report.message));
    } else if (report.outcome == cuiyu::SaveOutcome::OrderNotKept) {
        // The explanation depends on the card's volume format, so that is asked for now; the
        // notice itself says whether a warning is enough.
        const cuiyu::OrderNotKeptNotice notice =
            cuiyu::orderNotKeptNotice(report, fileSystem_.volumeFormat(localpath), fileSystem_);
        if (notice.warning) {
            dialogs_.warning(this, qText(notice.message));
        } else {
            dialogs_.error(this, qText(notice.message));
        }
    } else {
        // What is left, including a verified save with entries in unstamped, which the first
        // branch turned away.
        dialogs_.error(this, qText(report.message));
    }
    ProgressBar1->setValue(0);
    // After the box, not before: report refers to the runner's own copy, and with the commands
    // still held no new save can replace it while it is shown.
    releaseCommandsAfterSave();
    // After the release, which would have put the old state back. The read below records the
    // button as enabled and so returns it enabled.
    Button6->setEnabled(true);
    showTrackCount();
    // Runs after failures too, so the list shows what the card now holds. After a save that broke
    // off, this is also where offerRecovery gets to ask about it.
    filelists(localpath);
}

// Looks for what an earlier save left on the card and asks what to do about it. Returns a job set
// up with the answers but not yet started, or null when there is nothing to do, the user declines
// or another job is at work.
std::unique_ptr<cuiyu::RecoveryJob> TForm1::offerRecovery(const std::u16string& deviceRoot) {
    cuiyu::RecoveryJob job(fileSystem_);
    job.setDeviceRoot(deviceRoot);
    const cuiyu::RecoveryFinding finding = job.inspect();
    if (finding.nothingToDo()) {
        return nullptr;
    }
    // Files waiting there belong to a save in progress and must not be moved. Null stops the
    // recovery alone: filelists still reads the card.
    if (finding.anotherJobRunning) {
        dialogs_.error(
            this, qText(cuiyu::refusalText({cuiyu::RefusalKind::AnotherJobRunning}, fileSystem_)));
        return nullptr;
    }
    if (finding.journalDamaged) {
        // The log cannot say whose the waiting files are: nothing moves without a second yes.
        dialogs_.error(
            this, qText(cuiyu::refusalText(
                      {cuiyu::RefusalKind::JournalDamaged, finding.waitingFiles}, fileSystem_)));
        if (!dialogs_.confirm(
                this,
                QStringLiteral("是否把临时文件夹中等待的%1个文件以临时文件名（如%2）移回根目录？"
                               "它们原来的文件名需要您自己改回。")
                    .arg(finding.waitingFiles.size())
                    .arg(qText(cuiyu::scratchName(0))))) {
            return nullptr;
        }
        job.setKeepScratchNames(true);
    } else if (finding.unfinishedSave) {
        // A refusal changes nothing on the card here, and the next read of it inspects the card
        // and asks again.
        if (!dialogs_.confirm(
                this, QStringLiteral("这张卡上有一次没有完成的保存（%1首曲目），是否现在恢复？")
                          .arg(finding.journaledTracks))) {
            return nullptr;
        }
        // Recovery is already agreed on, so this box has no way out: yes finishes the save with
        // the new names, no brings the old names and order back.
        const bool finish = dialogs_.confirm(
            this, QStringLiteral("选“是”完成这次保存：曲目按保存时的列表顺序改为新文件名。\n"
                                 "选“否”撤销这次保存：曲目恢复原来的文件名和顺序。"));
        job.setMode(finish ? cuiyu::RecoveryMode::Finish : cuiyu::RecoveryMode::Undo);
    } else if (!finding.strayFiles.empty()) {
        if (!dialogs_.confirm(this, QStringLiteral("临时文件夹%1中还有%2个文件，"
                                                   "是否把它们移回根目录？")
                                        .arg(qText(cuiyu::kTemporaryFolderName))
                                        .arg(finding.strayFiles.size()))) {
            return nullptr;
        }
    }
    // It runs on the listing's worker; its report shows when the list does.
    return std::make_unique<cuiyu::RecoveryJob>(std::move(job));
}

std::u16string TForm1::zfnum(const std::u16string& istr, std::int32_t ilen) const {
    return cuiyu::zfnum(istr, ilen);
}

std::u16string TForm1::getnum(const std::u16string& fstr, const std::u16string& nstr) const {
    return cuiyu::getnum(fstr, nstr);
}

void TForm1::BitBtn2Click() {
    // The window may not exist. One already open can lie behind others, so it is also raised and
    // activated.
    if (Form2 != nullptr) {
        Form2->show();
        Form2->raise();
        Form2->activateWindow();
    }
}

void TForm1::BitBtn3Click() {
    shell_.openUrl(QUrl(cuiyu::online::upgradePage()));
}

void TForm1::ListView1ColumnClick(int column) {
    // While the list is held the order must not change, since a read is about to replace it or a
    // save is writing it.
    if (!ListView1->isEnabled()) {
        return;
    }
    list_.sortByColumn(column, m_bSort);
    // One direction flag for every column: the next click, on any header, sorts the other way.
    m_bSort = !m_bSort;
    // Set before showList, which draws the arrow from it and then resets it to -1.
    sortedColumn_ = column;
    showList();
}

void TForm1::ListView1DblClick() {
    // Works from the list's selection and not from a clicked cell, so a double click, Enter and
    // the menu entry can share this handler.
    const cuiyu::OpenResult target = cuiyu::openTarget(list_, localpath);
    switch (target.outcome) {
        case cuiyu::OpenOutcome::Open:
            shell_.openFile(QFileInfo(qText(target.path)).absoluteFilePath());
            break;
        case cuiyu::OpenOutcome::NotAudio:
            dialogs_.error(this, qDisplay(target.message));
            break;
        case cuiyu::OpenOutcome::NoSelection:
            break;
    }
}

void TForm1::ListView1DragDrop(int targetRow) {
    const auto dragged = list_.selectedIndex();
    // A negative row names no place in the list, and without a selection there is nothing to move.
    if (!dragged || targetRow < 0) {
        return;
    }
    // Rows count from 0 and positions from 1: a drop on row 4 asks for position 5. The sum is made
    // in 64 bits, so the largest int cannot overflow.
    if (list_.moveSelectedToPosition(static_cast<std::int64_t>(targetRow) + 1)) {
        // Unlike a typed position, a dragged row stays selected, ready for the next drag.
        list_.select(static_cast<std::size_t>(targetRow));
        showList();
    }
}

// Built afresh for each right click, because the entries copy the buttons' enabled states at that
// moment. The caller deletes it.
QMenu* TForm1::makeListMenu() {
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("ListMenu"));
    const auto add = [menu](QPushButton* button, const QKeySequence& key) {
        // Clicking the button keeps one path for button, key and menu; the caption comes from the
        // button as well.
        QAction* action = menu->addAction(button->text(), button, &QPushButton::click);
        action->setShortcut(key);  // shown beside the entry; the window's own keys act
        action->setShortcutVisibleInContextMenu(true);
        action->setEnabled(button->isEnabled());
        return action;
    };
    add(Button3, QKeySequence(Qt::CTRL | Qt::Key_Up));
    add(Button4, QKeySequence(Qt::CTRL | Qt::Key_Down));
    add(Button8, QKeySequence(Qt::Key_F2));
    add(Button5, {});
    add(Button7, QKeySequence(Qt::Key_Delete));
    QAction* open = menu->addAction(QStringLiteral("打开"), this, &TForm1::ListView1DblClick);
    open->setShortcut(QKeySequence(Qt::Key_Return));
    open->setShortcutVisibleInContextMenu(true);
    // No button stands behind this entry, so its condition is spelled out: the list not held and a
    // track selected.
    open->setEnabled(ListView1->isEnabled() && list_.selectedIndex().has_value());
    menu->addSeparator();
    QAction* apply =
        menu->addAction(QStringLiteral("按顺序表排列…"), this, &TForm1::applyOrderList);
    apply->setObjectName(QStringLiteral("applyOrderList"));
    apply->setEnabled(ListView1->isEnabled() && !list_.empty());
    return menu;
}

// Extends the line edit's standard menu, so copy and paste stay available below the folder entry.
// The caller deletes it, and the new action goes with it as its child.
QMenu* TForm1::makeDriveBoxMenu() {
    QMenu* menu = ComboBox1->lineEdit()->createStandardContextMenu();
    menu->setObjectName(QStringLiteral("DriveBoxMenu"));
    auto* choose = new QAction(QStringLiteral("选择文件夹…"), menu);
    choose->setObjectName(QStringLiteral("chooseFolder"));
    choose->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    choose->setShortcutVisibleInContextMenu(true);
    choose->setEnabled(ComboBox1->isEnabled());
    connect(choose, &QAction::triggered, this, &TForm1::chooseFolder);
    // Both insertions go before the same action, which gives the folder entry, a separator and
    // then the standard entries. With a null action they are appended, so an empty menu works too.
    QAction* first = menu->actions().isEmpty() ? nullptr : menu->actions().first();
    menu->insertAction(first, choose);
    menu->insertSeparator(first);
    return menu;
}

void TForm1::applyOrderList() {
    if (list_.empty() || saving() || reading()) {
        return;
    }
    // Opens on the card itself when one has been read, which is where the exported order list is
    // written.
    const QString file = dialogs_.chooseFile(
        this, QStringLiteral("选择顺序表"), localpath.empty() ? QDir::homePath() : qText(localpath),
        QStringLiteral("顺序表 (*.txt);;所有文件 (*)"));
    if (file.isEmpty()) {
        return;
    }
    cuiyu::OrderListImportJob job(fileSystem_);
    job.setPath(uText(file));
    // The job rearranges list_ directly; the card stays as it is until the user saves.
    if (!job.start(list_)) {
        dialogs_.error(this, qText(job.errorText()));
        return;
    }
    showList();
    // An incomplete match is applied all the same, and the message comes after the redraw, so the
    // user sees the result behind it.
    if (!job.result().complete()) {
        dialogs_.information(this, qText(job.result().message));
    }
}

void TForm1::dragEnterEvent(QDragEnterEvent* event) {
    // The first event of a drag meets the same test as the later ones; Qt sends no moves and no
    // drop to a window that refused it.
    dragMoveEvent(event);
}

void TForm1::dragMoveEvent(QDragMoveEvent* event) {
    // Tested on each move, because a job may start or end while the drag is under way.
    if (!saving() && !reading() && !droppedFolder(event->mimeData()).isEmpty()) {
        event->acceptProposedAction();
    } else {
        event->ignore();
    }
}

void TForm1::dropEvent(QDropEvent* event) {
    const QString folder = droppedFolder(event->mimeData());
    // Asked once more at the drop, since the state may have changed after the last move.
    if (folder.isEmpty() || saving() || reading()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    readFolder(folder);
}
