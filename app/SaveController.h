#pragma once
// The save from the window: the confirmation, the save job on its worker thread with the
// commands held and the bar moving, the box that tells its outcome, and the card read again.
// The confirmation and the outcome say which of the two saves it is (names kept or numbered).

#include <QObject>
#include <string>

#include "app/WindowServices.h"
#include "tracklist/TrackList.h"

class QCheckBox;
class QPushButton;

namespace cuiyu {

class CardReader;
class CommandHold;
class ProgressPanel;
class SaveRunner;

// The settings key of the kept names (the settings file of online/Site.h).
inline constexpr char kKeepNamesKey[] = "Save/KeepNames";

class SaveController final : public QObject {
    Q_OBJECT

  public:
    struct Controls {
        // Whether the save clears the MP3 tags.
        QCheckBox* clearTags;
        // Whether the save keeps the names (else it numbers them); kept in the settings.
        QCheckBox* keepNames;
        // The keyword arrangement's button, enabled after every save.
        QPushButton* arrangeByKeywords;
    };

    SaveController(const TrackList& list, const std::u16string& deviceRoot,
                   const Controls& controls, CardReader& reader, CommandHold& commands,
                   ProgressPanel& progress, WindowServices services, QObject* parent = nullptr);

    // Saves the list's order onto the card at the device root, once the user confirms.
    void save();
    bool saving() const;
    // Blocks until a running save has ended and shows its outcome (tests).
    void waitForSave();
    // The window is closing: a running save is waited for, the user told why; its outcome
    // shows nothing.
    void finishBeforeClose();
    // The window has closed: a save that ends later shows nothing.
    void windowClosed() { windowClosed_ = true; }

  signals:
    // A save started or ended: the bar shows its progress or the track count again.
    void activityChanged();

  private:
    void completed();

    const TrackList& list_;
    const std::u16string& deviceRoot_;
    Controls controls_;
    CardReader& reader_;
    CommandHold& commands_;
    ProgressPanel& progress_;
    WindowServices services_;
    SaveRunner* runner_;
    bool keptNames_ = false;  // the mode of the save that runs or ran last
    bool windowClosed_ = false;
};

}  // namespace cuiyu
