#include "app/Unit1.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QFileInfo>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QUrl>
#include <optional>
#include <vector>

#include "app/ListView.h"
#include "app/SaveRunner.h"
#include "app/StatusBar.h"
#include "app/Style.h"
#include "app/Unit2.h"
#include "online/Banner.h"
#include "online/BannerView.h"
#include "online/Site.h"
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
#include "tracklist/TagReader.h"

using cuiyu::id3v1::TID3v1Tag;
using cuiyu::wma::TWMATag;

TForm1* Form1 = nullptr;
TID3v1Tag* ID3v1Tag = nullptr;
TWMATag* WMATag = nullptr;
bool m_bSort = false;

namespace {

QString qText(const std::u16string& text) {
    return QString::fromStdU16String(text);
}

// A text for the user's eyes: the bytes of a name that is no UTF-8 show as replacement characters
// (the model keeps them, so that the file can still be renamed or deleted).
QString qDisplay(const std::u16string& text) {
    return QString::fromStdU16String(cuiyu::displayText(text));
}

std::u16string uText(const QString& text) {
    return text.toStdU16String();
}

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
    button->setIcon(cuiyu::buttonPicture(QString::fromLatin1(name)));
    return button;
}

}  // namespace

TForm1::TForm1(QWidget* parent)
    : TForm1(realDialogs(), realShell(), cuiyu::nativeFileSystem(), parent) {}

TForm1::TForm1(cuiyu::Dialogs& dialogs, cuiyu::Shell& shell, cuiyu::FileSystem& fileSystem,
               QWidget* parent)
    : QWidget(parent), dialogs_(dialogs), shell_(shell), fileSystem_(fileSystem) {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("翠羽电媒排序软件 V1.1"));
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    setFixedSize(725, 588);
    setFont(windowFont());
    setBackgroundRole(QPalette::Button);
    setAutoFillBackground(true);
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        move(screen->availableGeometry().center() - rect().center());
    }
    createControls();
    saveRunner_ = new cuiyu::SaveRunner(fileSystem_, this);
    connectHandlers();
    FormCreate();
}

TForm1::~TForm1() {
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
    ComboBox1->setInsertPolicy(QComboBox::NoInsert);
    ComboBox1->setGeometry(127, 24, 145, 21);
    Button2 =
        makeButton(GroupBox1, "Button2", QStringLiteral("读取该磁盘曲目列表"), 281, 21, 131, 25);
    Button2->setEnabled(false);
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
    Button6->setEnabled(false);

    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setGeometry(101, 572, 595, 16);
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    ProgressBar1->setTextVisible(false);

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
    StatusBar1->addPanel({QString(), 50, true});

    // Tab order, parent by parent.
    const std::vector<QWidget*> tabOrder = {
        WebBrowser1, Button1, ComboBox1, Button2, BitBtn2, ListView1, Button3, Button4,  Button5,
        Button8,     Button7, Edit1,     Button6, Button9, BitBtn1,   BitBtn3, CheckBox1};
    for (std::size_t i = 1; i < tabOrder.size(); ++i) {
        setTabOrder(tabOrder[i - 1], tabOrder[i]);
    }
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
    connect(ListView1, &QTableWidget::cellChanged, this, &TForm1::viewCaptionEdited);
    connect(StatusBar1, &TStatusBar::drawPanel, this, &TForm1::StatusBar1DrawPanel);
    connect(saveRunner_, &cuiyu::SaveRunner::progressed, this, &TForm1::saveProgressed);
    connect(saveRunner_, &cuiyu::SaveRunner::finished, this, &TForm1::saveCompleted);
}

void TForm1::FormCreate() {
    ProgressBar1->setParent(StatusBar1);
    // A QProgressBar carries no window edge of its own, so nothing needs clearing for it to sit
    // flat inside the panel.
    ProgressBar1->show();
    StatusBar1DrawPanel(StatusBar1, 1, StatusBar1->panelRect(1));

    // The built-in page shows at once; the site probe runs meanwhile and brings the banner page
    // when the site answers. A new-version notice is an information box centred on the screen.
    banner_ = cuiyu::online::attachBanner(WebBrowser1, [this](const QString&, const QString& text) {
        dialogs_.information(nullptr, text);
    });

    ID3v1Tag = new TID3v1Tag();
    WMATag = new TWMATag(fileSystem_);
}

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
        dialogs_.information(this, QStringLiteral("正在保存曲目顺序，保存完成后程序才会关闭。"));
        saveRunner_->wait();  // the completion step is not run for a closing window
    }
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
    bounds.setWidth(Rect.width() - 15);
    bounds.setHeight(Rect.height());
    if (bounds != ProgressBar1->geometry()) {
        ProgressBar1->setGeometry(bounds);
    }
}

void TForm1::showList() {
    showingList_ = true;
    ListView1->setUpdatesEnabled(false);
    const auto& rows = list_.rows();
    ListView1->clearSelection();
    ListView1->setRowCount(static_cast<int>(rows.size()));
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const int row = static_cast<int>(i);
        auto* caption = new QTableWidgetItem(qDisplay(rows[i].caption));
        caption->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsEditable |
                          Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled);
        ListView1->setItem(row, 0, caption);
        const std::u16string* subItems[] = {&rows[i].title, &rows[i].artist};
        for (int column = 1; column <= 2; ++column) {
            auto* item = new QTableWidgetItem(qDisplay(*subItems[column - 1]));
            item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsDragEnabled |
                           Qt::ItemIsDropEnabled);
            ListView1->setItem(row, column, item);
        }
    }
    if (auto selected = list_.selectedIndex()) {
        const int row = static_cast<int>(*selected);
        ListView1->setCurrentCell(row, 0,
                                  QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        ListView1->scrollToItem(ListView1->item(row, 0));
    } else {
        ListView1->setCurrentCell(-1, -1);
    }
    ListView1->setUpdatesEnabled(true);
    showingList_ = false;
}

void TForm1::viewSelectionChanged() {
    if (showingList_) {
        return;
    }
    const QList<QTableWidgetItem*> items = ListView1->selectedItems();
    if (items.isEmpty()) {
        list_.select(std::nullopt);
    } else {
        list_.select(static_cast<std::size_t>(items.first()->row()));
    }
}

void TForm1::viewCaptionEdited(int row, int column) {
    if (showingList_ || column != 0 || row < 0 || static_cast<std::size_t>(row) >= list_.size()) {
        return;
    }
    // An edit in place changes only the caption; the file keeps its name.
    list_.setCaption(static_cast<std::size_t>(row), uText(ListView1->item(row, 0)->text()));
}

bool TForm1::CheckOffline() const {
    const cuiyu::online::TSiteProbe* probe = banner_->probe();
    return probe->isFinished() && probe->online();
}

std::int32_t TForm1::keyquery(std::u16string_view nstr, std::u16string_view tstr) const {
    return cuiyu::keyquery(keystr, nstr, tstr);
}

void TForm1::filelists(const std::u16string& pstr) {
    offerRecovery(pstr);
    cuiyu::SharedTagReader reader(*ID3v1Tag, *WMATag, fileSystem_);
    const cuiyu::ListingResult result = cuiyu::filelists(pstr, list_, reader, fileSystem_);
    // A search that found no entry at all (no card, an empty root) leaves the count as it was.
    if (result.searchFoundEntries) {
        localfilenum = result.rows;
    }
    ListView1->setSelectionBehavior(QAbstractItemView::SelectRows);
    showList();
}

void TForm1::openDeviceRoot(const QString& folder) {
    ComboBox1->clear();
    ComboBox1->setEditText(QFileInfo(folder).absoluteFilePath());
    Button2->setEnabled(true);
    Button2Click();
}

void TForm1::Button1Click() {
    const std::vector<std::u16string> roots = cuiyu::removableDriveRoots(fileSystem_);
    ComboBox1->clear();
    for (const auto& item : cuiyu::driveBoxItems(roots)) {
        ComboBox1->addItem(qText(item));
    }
    ComboBox1->setCurrentIndex(0);
    if (!roots.empty()) {
        Button2->setEnabled(true);
    }
}

void TForm1::Button2Click() {
    std::vector<std::u16string> items;
    for (int i = 0; i < ComboBox1->count(); ++i) {
        items.push_back(uText(ComboBox1->itemText(i)));
    }
    std::optional<std::size_t> selected;
    if (ComboBox1->currentIndex() >= 0) {
        selected = static_cast<std::size_t>(ComboBox1->currentIndex());
    }
    const cuiyu::DeviceRootChoice choice =
        cuiyu::chooseDeviceRoot(items, selected, uText(ComboBox1->currentText()), fileSystem_);
    if (choice.ok) {
        localpath = choice.deviceRoot;
        filelists(localpath);
        if (localfilenum > 1) {
            Button6->setEnabled(true);
        }
        BitBtn1->setEnabled(true);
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
        case cuiyu::SetPositionOutcome::NoSelection:
        case cuiyu::SetPositionOutcome::NotANumber:
        case cuiyu::SetPositionOutcome::OutOfRange:
            break;
    }
}

void TForm1::Button6Click() {
    cuiyu::SharedTagReader reader(*ID3v1Tag, *WMATag, fileSystem_);
    cuiyu::KeywordArrangementJob job(reader);
    job.setKeywordText(uText(Edit1->text()));
    job.setDeviceRoot(localpath);
    const bool arranged = job.start(list_);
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
    const QString answer = dialogs_.inputBox(this, QStringLiteral("修改当前选择的文件名"),
                                             QStringLiteral("请输入你要设定的新文件名："),
                                             qText(cuiyu::renameDefault(list_)));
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
    shell_.openInTextEditor(QFileInfo(qText(job.path())).absoluteFilePath());
}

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
    ProgressBar1->setMaximum(static_cast<int>(2 * list_.size()));
    ProgressBar1->setValue(0);
    saveRunner_->start(localpath, list_.rows(), CheckBox1->isChecked());
}

bool TForm1::saving() const {
    return saveRunner_ != nullptr && saveRunner_->running();
}

void TForm1::waitForSave() {
    if (saving()) {
        saveRunner_->wait();
        QCoreApplication::sendPostedEvents(saveRunner_);
    }
}

void TForm1::holdCommandsForSave() {
    // Everything that edits the list or writes to the card: a file written into the root
    // meanwhile would take a directory slot among the tracks.
    heldForSave_.clear();
    for (QWidget* control : std::initializer_list<QWidget*>{
             Button1, ComboBox1, Button2, ListView1, Button3, Button4, Button5, Button8, Button7,
             Edit1, Button6, Button9, BitBtn1, CheckBox1}) {
        heldForSave_.emplace_back(control, control->isEnabled());
        control->setEnabled(false);
    }
}

void TForm1::releaseCommandsAfterSave() {
    for (const auto& [control, enabled] : heldForSave_) {
        control->setEnabled(enabled);
    }
    heldForSave_.clear();
}

void TForm1::saveProgressed(int done, int total) {
    ProgressBar1->setMaximum(total);
    ProgressBar1->setValue(done);
}

void TForm1::saveCompleted() {
    if (closed_) {
        return;
    }
    const cuiyu::SaveReport& report = saveRunner_->report();
    if (report.outcome == cuiyu::SaveOutcome::Verified) {
        dialogs_.information(this, qText(report.message));
    } else {
        dialogs_.error(this, qText(report.message));
    }
    ProgressBar1->setValue(0);
    releaseCommandsAfterSave();
    Button6->setEnabled(true);
    filelists(localpath);
}

void TForm1::offerRecovery(const std::u16string& deviceRoot) {
    cuiyu::RecoveryJob job(fileSystem_);
    job.setDeviceRoot(deviceRoot);
    const cuiyu::RecoveryFinding finding = job.inspect();
    if (finding.nothingToDo()) {
        return;
    }
    if (finding.unfinishedSave) {
        if (!dialogs_.confirm(
                this, QStringLiteral("这张卡上有一次没有完成的保存（%1首曲目），是否现在恢复？")
                          .arg(finding.journaledTracks))) {
            return;
        }
        const bool finish = dialogs_.confirm(
            this, QStringLiteral("选“是”完成这次保存：曲目按保存时的列表顺序改为新文件名。\n"
                                 "选“否”撤销这次保存：曲目恢复原来的文件名和顺序。"));
        job.setMode(finish ? cuiyu::RecoveryMode::Finish : cuiyu::RecoveryMode::Undo);
    } else if (!finding.strayFiles.empty()) {
        if (!dialogs_.confirm(this, QStringLiteral("临时文件夹cytempfile中还有%1个文件，"
                                                   "是否把它们移回根目录？")
                                        .arg(finding.strayFiles.size()))) {
            return;
        }
    }
    if (job.start()) {
        dialogs_.information(this, qText(job.report().message));
    } else {
        dialogs_.error(this, qText(job.report().message));
    }
}

std::u16string TForm1::zfnum(const std::u16string& istr, std::int32_t ilen) const {
    return cuiyu::zfnum(istr, ilen);
}

std::u16string TForm1::getnum(const std::u16string& fstr, const std::u16string& nstr) const {
    return cuiyu::getnum(fstr, nstr);
}

void TForm1::BitBtn2Click() {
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
    list_.sortByColumn(column, m_bSort);
    // One direction flag for every column: the next click, on any header, sorts the other way.
    m_bSort = !m_bSort;
    showList();
}

void TForm1::ListView1DblClick() {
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
    if (!dragged || targetRow < 0) {
        return;
    }
    if (list_.moveSelectedToPosition(static_cast<std::int64_t>(targetRow) + 1)) {
        // Unlike a typed position, a dragged row stays selected, ready for the next drag.
        list_.select(static_cast<std::size_t>(targetRow));
        showList();
    }
}
