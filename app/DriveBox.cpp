#include "app/DriveBox.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QDropEvent>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QSettings>
#include <QUrl>
#include <algorithm>
#include <memory>
#include <optional>

#include "app/CardPresence.h"
#include "app/CardReader.h"
#include "app/DriveWatcher.h"
#include "app/QtText.h"
#include "app/UnsavedGuard.h"
#include "online/Site.h"
#include "tracklist/DriveDetection.h"
#include "tracklist/RecentFolders.h"

namespace cuiyu {

namespace {

// The box's text as a path for the core, written as the system writes paths: on Windows a
// typed "E:/" names the drive "E:\" and a pasted "D:/鸟鸣" becomes "D:\鸟鸣" in the messages.
std::u16string boxPath(const QString& text) {
    return uText(QDir::toNativeSeparators(text));
}

// The one local folder a drag carries, or an empty text.
QString droppedFolder(const QMimeData* data) {
    if (data == nullptr || !data->hasUrls() || data->urls().size() != 1) {
        return {};
    }
    const QUrl url = data->urls().first();
    if (!url.isLocalFile() || !QFileInfo(url.toLocalFile()).isDir()) {
        return {};
    }
    return url.toLocalFile();
}

// The folders read last, newest first, in the program's settings file.
constexpr char kRecentFoldersKey[] = "DriveBox/RecentFolders";

QSettings programSettings() {
    return QSettings(QSettings::IniFormat, QSettings::UserScope,
                     QLatin1String(online::kSettingsOrganization),
                     QLatin1String(online::kSettingsApplication));
}

std::vector<std::u16string> loadRecentFolders() {
    std::vector<std::u16string> folders;
    for (const QString& folder :
         programSettings().value(QLatin1String(kRecentFoldersKey)).toStringList()) {
        folders.push_back(uText(folder));
    }
    return folders;
}

void saveRecentFolders(const std::vector<std::u16string>& folders) {
    QStringList list;
    for (const std::u16string& folder : folders) {
        list << qText(folder);
    }
    QSettings settings = programSettings();
    settings.setValue(QLatin1String(kRecentFoldersKey), list);
}

}  // namespace

DriveBox::DriveBox(const Controls& controls, const State& state, CardReader& reader,
                   WindowServices services, QObject* parent)
    : QObject(parent),
      controls_(controls),
      state_(state),
      reader_(reader),
      services_(std::move(services)),
      watcher_(new DriveWatcher(services_.fileSystem, this)) {
    connect(controls_.box, &QComboBox::editTextChanged, this, &DriveBox::textChanged);
    connect(watcher_, &DriveWatcher::drivesChanged, this, &DriveBox::drivesChanged);
    connect(watcher_, &DriveWatcher::polled, this, &DriveBox::lookAtCard);
    CardPresence* presence = &reader_.presence();
    connect(presence, &CardPresence::removed, this, &DriveBox::cardRemoved);
    connect(presence, &CardPresence::returned, this, &DriveBox::cardReturned);
    connect(presence, &CardPresence::replaced, this, &DriveBox::cardReplaced);
    // The folders read last are offered from the start, none of them chosen yet.
    {
        const QSignalBlocker quiet(controls_.box);
        addRecentItems();
        controls_.box->setCurrentIndex(-1);
        controls_.box->setEditText(QString());
    }
    textChanged(controls_.box->currentText());  // the box's tooltip names Ctrl+O
    QLineEdit* edit = controls_.box->lineEdit();
    edit->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(edit, &QWidget::customContextMenuRequested, this, [this, edit](const QPoint& at) {
        std::unique_ptr<QMenu> menu(makeMenu());
        menu->exec(edit->mapToGlobal(at));
    });
    connect(edit, &QLineEdit::returnPressed, this, [this] {
        if (controls_.read->isEnabled()) {
            readChosen();
        }
    });
    services_.window->setAcceptDrops(true);
    services_.window->installEventFilter(this);
}

void DriveBox::detect() {
    const std::vector<std::u16string> roots = removableDriveRoots(services_.fileSystem);
    setItems(roots);
    controls_.box->setCurrentIndex(0);
    if (!roots.empty()) {
        controls_.read->setEnabled(true);
    } else {
        // The placeholder asks for a folder: typing replaces it at once.
        controls_.box->lineEdit()->selectAll();
    }
}

void DriveBox::readChosen() {
    QComboBox* box = controls_.box;
    // The detection's items are taken as listed; a recent folder is read as a typed one, so one
    // that went meanwhile is told as missing.
    std::vector<std::u16string> items;
    for (int i = 0; i < detectedCount_; ++i) {
        items.push_back(uText(box->itemText(i)));
    }
    std::optional<std::size_t> selected;
    if (box->currentIndex() >= 0 && box->currentIndex() < detectedCount_) {
        selected = static_cast<std::size_t>(box->currentIndex());
    }
    const std::u16string typed = boxPath(box->currentText());
    const DeviceRootChoice choice = chooseDeviceRoot(items, selected, typed, services_.fileSystem);
    if (!choice.ok) {
        // Nothing is read: the list, the card it came from and the commands stay as they were.
        QString message = qText(choice.message);
        const CardPresence& presence = reader_.presence();
        if (presence.state() == CardPresence::State::Removed &&
            (typed == presence.deviceRoot() || typed + kPathSeparator == presence.deviceRoot())) {
            message = qText(kCardRemovedText) + QStringLiteral("：") + message;
        }
        services_.dialogs.error(services_.window, message);
        return;
    }
    if (!reader_.guard().mayDiscard()) {
        return;
    }
    read(choice.deviceRoot);
}

void DriveBox::read(const std::u16string& deviceRoot) {
    reader_.read(deviceRoot, [this, deviceRoot] {
        state_.deviceRoot = deviceRoot;
        if (state_.trackCount > 1) {
            controls_.arrangeByKeywords->setEnabled(true);
        }
        controls_.save->setEnabled(true);
        rememberFolder(deviceRoot);
    });
}

void DriveBox::lookAtCard() {
    // Not under a running job, which meets the card itself, nor under an open box or menu: what
    // the look finds is told between commands.
    if (services_.busy() || QApplication::activeModalWidget() != nullptr ||
        QApplication::activePopupWidget() != nullptr) {
        return;
    }
    reader_.presence().check();
}

void DriveBox::cardRemoved() {
    controls_.save->setEnabled(false);
    services_.dialogs.information(
        services_.window,
        qText(kCardRemovedText) +
            QStringLiteral("。\n列表中的排列仍然保留，插回同一张内存卡后可以保存。"));
}

void DriveBox::cardReturned() {
    controls_.save->setEnabled(true);
}

void DriveBox::cardReplaced() {
    // Another card's tracks are not this list's: it is read once the user lets the order go.
    controls_.save->setEnabled(false);
    if (reader_.guard().mayDiscard()) {
        read(reader_.presence().deviceRoot());
    }
}

void DriveBox::openDeviceRoot(const QString& folder) {
    controls_.box->clear();
    controls_.box->setEditText(QDir::toNativeSeparators(QFileInfo(folder).absoluteFilePath()));
    controls_.read->setEnabled(true);
    readChosen();
}

void DriveBox::readFolder(const QString& folder) {
    if (services_.busy() || folder.isEmpty()) {
        return;
    }
    controls_.box->setEditText(QDir::toNativeSeparators(QFileInfo(folder).absoluteFilePath()));
    readChosen();
}

void DriveBox::chooseFolder() {
    const QString typed = controls_.box->currentText();
    const QString start = QFileInfo(typed).isDir() ? typed : QDir::homePath();
    const QString folder = services_.dialogs.chooseFolder(
        services_.window, QStringLiteral("选择要读取的内存卡或文件夹"), start);
    readFolder(folder);
}

QMenu* DriveBox::makeMenu() {
    QMenu* menu = controls_.box->lineEdit()->createStandardContextMenu();
    menu->setObjectName(QStringLiteral("DriveBoxMenu"));
    auto* choose = new QAction(QStringLiteral("选择文件夹…"), menu);
    choose->setObjectName(QStringLiteral("chooseFolder"));
    choose->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    choose->setShortcutVisibleInContextMenu(true);
    choose->setEnabled(controls_.box->isEnabled());
    connect(choose, &QAction::triggered, this, &DriveBox::chooseFolder);
    QAction* first = menu->actions().isEmpty() ? nullptr : menu->actions().first();
    menu->insertAction(first, choose);
    menu->insertSeparator(first);
    return menu;
}

bool DriveBox::takesDrop(const QMimeData* data) const {
    return !services_.busy() && !droppedFolder(data).isEmpty();
}

void DriveBox::readDropped(const QMimeData* data) {
    readFolder(droppedFolder(data));
}

bool DriveBox::eventFilter(QObject* watched, QEvent* event) {
    if (watched != services_.window) {
        return false;
    }
    switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            auto* drag = static_cast<QDragMoveEvent*>(event);
            if (takesDrop(drag->mimeData())) {
                drag->acceptProposedAction();
            } else {
                drag->ignore();
            }
            return true;
        }
        case QEvent::Drop: {
            auto* drop = static_cast<QDropEvent*>(event);
            if (!takesDrop(drop->mimeData())) {
                drop->ignore();
                return true;
            }
            drop->acceptProposedAction();
            readDropped(drop->mimeData());
            return true;
        }
        default:
            return false;
    }
}

void DriveBox::textChanged(const QString& text) {
    // Any text can be read: a detected drive, or a folder typed, chosen or dropped.
    if (!services_.busy()) {
        controls_.read->setEnabled(!text.isEmpty());
    }
    controls_.box->setToolTip(text.isEmpty() ? QStringLiteral("右键菜单或 Ctrl+O：选择文件夹")
                                             : QStringLiteral("%1\n右键菜单或 Ctrl+O：选择文件夹")
                                                   .arg(QDir::toNativeSeparators(text)));
}

void DriveBox::drivesChanged(const std::vector<std::u16string>& roots,
                             const std::vector<std::u16string>& added) {
    QComboBox* box = controls_.box;
    const QString before = box->currentText();
    const QSignalBlocker quiet(box);
    setItems(roots);
    // A card put in while none has been read is the one the user wants.
    const bool choose = state_.deviceRoot.empty() && !added.empty() && !services_.busy();
    // An empty text is no item's (the separator's text is empty too).
    const int keep = before.isEmpty() ? -1 : box->findText(before);
    if (choose) {
        box->setCurrentIndex(box->findText(qText(added.front())));
    } else if (keep >= 0) {
        box->setCurrentIndex(keep);
    } else if (before.isEmpty()) {
        box->setCurrentIndex(0);
    } else {
        box->setCurrentIndex(-1);
        box->setEditText(before);
    }
    textChanged(box->currentText());
}

void DriveBox::setItems(const std::vector<std::u16string>& roots) {
    QComboBox* box = controls_.box;
    box->clear();
    const std::vector<std::u16string> items = driveBoxItems(roots);
    for (const auto& item : items) {
        box->addItem(qText(item));
    }
    detectedCount_ = static_cast<int>(items.size());
    addRecentItems();
}

void DriveBox::addRecentItems() {
    QComboBox* box = controls_.box;
    std::vector<std::u16string> detected;
    for (int i = 0; i < detectedCount_; ++i) {
        detected.push_back(uText(box->itemText(i)));
    }
    const std::vector<std::u16string> recent =
        offeredRecentFolders(loadRecentFolders(), detected, services_.fileSystem);
    if (!recent.empty() && detectedCount_ > 0) {
        box->insertSeparator(box->count());
    }
    for (const auto& folder : recent) {
        box->addItem(qText(folder));
        box->setItemData(box->count() - 1, QStringLiteral("最近读取的文件夹"), Qt::ToolTipRole);
    }
    // The box keeps its size; its drop-down is as wide as the longest path.
    int widest = box->width();
    for (int i = 0; i < box->count(); ++i) {
        widest = std::max(widest, box->fontMetrics().horizontalAdvance(box->itemText(i)) + 24);
    }
    box->view()->setMinimumWidth(widest);
}

void DriveBox::rememberFolder(const std::u16string& folder) {
    saveRecentFolders(withRecentFolder(loadRecentFolders(), folder));
    QComboBox* box = controls_.box;
    const QString text = box->currentText();
    const int index = box->currentIndex();
    const QSignalBlocker quiet(box);
    while (box->count() > detectedCount_) {
        box->removeItem(box->count() - 1);
    }
    addRecentItems();
    if (index >= 0 && index < detectedCount_) {
        box->setCurrentIndex(index);
    } else if (const int found = text.isEmpty() ? -1 : box->findText(text); found >= 0) {
        box->setCurrentIndex(found);
    } else {
        box->setCurrentIndex(-1);
        box->setEditText(text);
    }
}

}  // namespace cuiyu
