#pragma once
// The main window. It builds the controls, lays them out, sets the Tab order and the keys, and
// wires each control to its handler; it owns the state carried from one command to the next (the
// device root, the track count, the track list) and, for its whole life, the tag objects the
// listings and the keyword arrangement read through (the save job has its own). The handlers
// hand on to the controllers that each do one job: the list's presenter (ListPresenter), the list
// commands (ListCommandController), the drive box (DriveBox), the card reader with its recovery
// offer (CardReader) and the save (SaveController). Every rule about the list lives in the core:
// a controller calls it and shows the result, so the window and the command-line tool cannot
// disagree.
//
//   Control      Caption                  Command (core)
//   Button1      检测可移动磁盘            drive detection (removableDriveRoots)
//   Button2      读取该磁盘曲目列表        read the chosen card (chooseDeviceRoot, filelists)
//   Button3      曲目向上                  move up (TrackList::moveUp)
//   Button4      曲目向下                  move down (TrackList::moveDown)
//   Button5      设置序号                  set position (setPosition)
//   Button8      改文件名                  rename (renameSelected)
//   Button7      删除文件                  delete (deleteSelected)
//   Button6      按关键词排列              keyword arrangement (KeywordArrangementJob)
//   Button9      打印曲目顺序表            order list export (OrderListExportJob)
//   BitBtn1      保存当前曲目列表          save (the order writer's save job)
//   BitBtn2      关于翠羽&&软件使用帮助    show the help window
//   BitBtn3      软件升级                  open the upgrade page
//   ListView1    header click              column sort (TrackList::sortByColumn)
//   ListView1    double click, Enter       open the file (openTarget)
//   ListView1    context menu              the list commands and 按顺序表排列… (OrderListImportJob)
//   ComboBox1    Enter, context menu,      read a typed, chosen or dropped folder as the card
//                Ctrl+O, a dropped folder
//
// Keys that change no caption, named in the controls' tooltips: Ctrl+Up/Ctrl+Down move the row,
// F2 renames, Delete deletes, Enter opens, F5 reads the card, Ctrl+S saves, Ctrl+O chooses a
// folder; Ctrl+Z undoes a list edit, Ctrl+Y and Ctrl+Shift+Z redo it (ListHistory, offered in
// the list's menu too). Tab follows the controls from top left to bottom right and never stays
// in the list; the list has the focus at the start and after each read.

#include <QRect>
#include <QWidget>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/Dialogs.h"
#include "app/Shell.h"
#include "platform/FileSystem.h"
#include "tracklist/TrackList.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QProgressBar;
class QPushButton;
class TListView;
class TStatusBar;
namespace cuiyu::id3v1 {
class TID3v1Tag;
}
namespace cuiyu::wma {
class TWMATag;
}
namespace cuiyu {
class CardReader;
class CommandHold;
class DriveBox;
class ListCommandController;
class ListPresenter;
class ProgressPanel;
class SaveController;
struct WindowServices;
}  // namespace cuiyu

namespace cuiyu::online {
class TBanner;
class TBannerView;
}  // namespace cuiyu::online

class TForm1 : public QWidget {
    Q_OBJECT

  public:
    // The real boxes, the desktop's open action and the machine's file services.
    explicit TForm1(QWidget* parent = nullptr);
    // Tests answer the boxes, record the open actions and fake the drive list.
    TForm1(cuiyu::Dialogs& dialogs, cuiyu::Shell& shell, cuiyu::FileSystem& fileSystem,
           QWidget* parent = nullptr);
    ~TForm1() override;
    TForm1(const TForm1&) = delete;
    TForm1& operator=(const TForm1&) = delete;

    cuiyu::online::TBannerView* WebBrowser1;
    QGroupBox* GroupBox1;
    QPushButton* Button1;
    QComboBox* ComboBox1;
    QPushButton* Button2;
    QGroupBox* GroupBox2;
    TListView* ListView1;
    QPushButton* Button3;
    QPushButton* Button4;
    QPushButton* Button5;
    QGroupBox* GroupBox3;
    QLabel* Label1;
    QLineEdit* Edit1;
    QPushButton* Button6;
    TStatusBar* StatusBar1;
    QProgressBar* ProgressBar1;
    QLabel* Label2;
    QPushButton* Button8;
    QPushButton* Button9;
    QPushButton* BitBtn1;
    QPushButton* BitBtn2;
    QPushButton* BitBtn3;
    QCheckBox* CheckBox1;
    QPushButton* Button7;
    // The save keeps every name and changes only the order (kept in the settings).
    QCheckBox* CheckBox2;

    // The device root chosen by the last read, ending with the path separator; empty before.
    std::u16string localpath;
    // Rows counted by the last listing whose search found any entry.
    std::int32_t localfilenum = 0;

    // The keywords of the last keyword arrangement, "其它" last; empty before the first.
    std::vector<std::u16string> keystr;

    // The rows ListView1 shows, in list order, with its selection.
    const cuiyu::TrackList& trackList() const { return list_; }

    // The site probe's answer: true once the maker's site answered "200" or "302". The probe
    // runs while the window shows, so this is false until then, and for good when it failed.
    bool CheckOffline() const;
    // The keyword group of a track under keystr (cuiyu::keyquery).
    std::int32_t keyquery(std::u16string_view nstr, std::u16string_view tstr) const;

    // Lists the tracks of the device root into ListView1 and counts them. A card that holds an
    // unfinished save (or files left in the temporary folder) is first offered its recovery. The
    // recovery and the listing run on a worker thread, the commands held meanwhile; the list shows
    // when they end.
    void filelists(const std::u16string& pstr);
    // True while a recovery or a listing runs on its worker thread.
    bool reading() const;
    // Blocks until a running read has ended and shows its result (tests, closing).
    void waitForListing();
    // The save's naming rules, over the core's.
    std::u16string zfnum(const std::u16string& istr, std::int32_t ilen) const;
    std::u16string getnum(const std::u16string& fstr, const std::u16string& nstr) const;
    // True while a save job runs on its worker thread.
    bool saving() const;
    // Blocks until a running save job, and the listing that follows it, have ended (tests).
    void waitForSave();
    // Starts on a folder named on the command line: it stands in the drive box as if typed,
    // the read button is enabled and the folder is read.
    void openDeviceRoot(const QString& folder);
    // Reads a folder the user chose or dropped as the card: it stands in the drive box as typed
    // text, beside the detected drives.
    void readFolder(const QString& folder);
    // The platform's folder dialog for the drive box; the chosen folder is read.
    void chooseFolder();
    // Arranges the list by an order list file the user picks (the export of another card).
    void applyOrderList();
    // The list's context menu (the list commands) and the drive box's (its edit menu and the
    // folder dialog). The caller owns the menu.
    QMenu* makeListMenu();
    QMenu* makeDriveBoxMenu();

    void Button1Click();
    void Button2Click();
    void Button3Click();
    void Button4Click();
    void Button5Click();
    void Button6Click();
    void Button7Click();
    void Button8Click();
    void Button9Click();
    void BitBtn1Click();
    void BitBtn2Click();
    void BitBtn3Click();
    void ListView1ColumnClick(int column);
    void ListView1DblClick();
    // The selected row dropped onto row targetRow: the same move as typing targetRow + 1 as its
    // position.
    void ListView1DragDrop(int targetRow);
    void StatusBar1DrawPanel(TStatusBar* statusBar, int panel, const QRect& Rect);
    void FormCreate();
    void FormClose();

  protected:
    void closeEvent(QCloseEvent* event) override;
    // Tab and Shift+Tab: the controls in the order they stand, top left to bottom right.
    bool focusNextPrevChild(bool next) override;

  private:
    void createControls();
    // The controllers, once the controls stand.
    void createControllers();
    void connectHandlers();
    void addShortcuts();
    // The controls Tab visits, in order.
    std::vector<QWidget*> focusOrder() const;
    // The track count inside the progress bar while no save runs.
    void showTrackCount();

    cuiyu::Dialogs& dialogs_;
    cuiyu::Shell& shell_;
    cuiyu::FileSystem& fileSystem_;
    cuiyu::TrackList list_;
    cuiyu::online::TBanner* banner_ = nullptr;  // owned by WebBrowser1
    bool closed_ = false;
    std::unique_ptr<cuiyu::CommandHold> commandHold_;
    std::unique_ptr<cuiyu::ProgressPanel> progressPanel_;
    // The controllers, children of the window.
    cuiyu::ListPresenter* presenter_ = nullptr;
    cuiyu::CardReader* cardReader_ = nullptr;
    cuiyu::SaveController* saveController_ = nullptr;
    cuiyu::ListCommandController* listCommands_ = nullptr;
    cuiyu::DriveBox* driveBox_ = nullptr;
};

extern TForm1* Form1;
// Read through by the listings and the keyword arrangement (the save job has tag objects of its
// own); created by FormCreate, released by FormClose.
extern cuiyu::id3v1::TID3v1Tag* ID3v1Tag;
extern cuiyu::wma::TWMATag* WMATag;
// Direction of the next column sort: true ascending.
extern bool m_bSort;
