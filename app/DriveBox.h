#pragma once
// The drive box and its read button: the removable drives detected on request and followed while
// the window is open, a folder typed, chosen in the folder dialog or dropped on the window, and
// the read of whichever of them the box names as the card. The box's Enter reads, its context
// menu offers the folder dialog, and a folder dropped on the window is read. Below the detected
// drives the box offers the last folders read, kept in the program's settings. A read that would
// drop an order not yet saved asks first; one the box cannot make leaves the list and its card as
// they were. While the window is open the card of the list is looked at with the drives: taken
// out, the save waits for it; another card in its place is read only after the same question.

#include <QObject>
#include <QString>
#include <cstdint>
#include <string>
#include <vector>

#include "app/WindowServices.h"

class QComboBox;
class QMenu;
class QMimeData;
class QPushButton;

namespace cuiyu {

class CardReader;
class DriveWatcher;

class DriveBox final : public QObject {
    Q_OBJECT

  public:
    struct Controls {
        QComboBox* box;
        QPushButton* read;
        // Enabled by a read that lists more than one track.
        QPushButton* arrangeByKeywords;
        // Enabled by a read; disabled while the card of the list is out.
        QPushButton* save;
    };
    // The window's state a read sets and reads.
    struct State {
        // The device root of the list shown, set by a read once its list shows.
        std::u16string& deviceRoot;
        // The rows counted by the last listing whose search found any entry.
        const std::int32_t& trackCount;
    };

    DriveBox(const Controls& controls, const State& state, CardReader& reader,
             WindowServices services, QObject* parent = nullptr);

    // Fills the box with the removable drives, or the placeholder that asks for a folder.
    void detect();
    // Reads the drive or folder the box names, or says why it cannot be the card.
    void readChosen();
    // A folder named on the command line: it stands in the box as if typed, and is read.
    void openDeviceRoot(const QString& folder);
    // Reads a folder the user chose or dropped: it stands in the box as typed text, beside the
    // detected drives.
    void readFolder(const QString& folder);
    // The platform's folder dialog; the chosen folder is read.
    void chooseFolder();
    // The box's context menu: its edit menu and the folder dialog. The caller owns it.
    QMenu* makeMenu();
    // Whether a drag carries a folder that can be read now.
    bool takesDrop(const QMimeData* data) const;
    // Reads the folder a drop carries (takesDrop).
    void readDropped(const QMimeData* data);

  protected:
    // A folder dropped anywhere on the window is read as the card.
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    // Reads `deviceRoot`; once its list shows, it is the window's device root.
    void read(const std::u16string& deviceRoot);
    // The card of the list looked at, between commands.
    void lookAtCard();
    void cardRemoved();
    void cardReturned();
    void cardReplaced();
    void textChanged(const QString& text);
    void drivesChanged(const std::vector<std::u16string>& roots,
                       const std::vector<std::u16string>& added);
    // The box's items after a detection: the removable drives or the placeholder, then the
    // folders read last.
    void setItems(const std::vector<std::u16string>& roots);
    // The folders read last, below the detected items.
    void addRecentItems();
    // A folder just read goes to the head of the folders read last (kept in the settings).
    void rememberFolder(const std::u16string& folder);

    Controls controls_;
    State state_;
    CardReader& reader_;
    WindowServices services_;
    DriveWatcher* watcher_;
    // The box's first items, from the detection; the folders read last follow.
    int detectedCount_ = 0;
};

}  // namespace cuiyu
