#pragma once
// Whether the card whose list the window shows is still there: after a read it follows the
// device root, and each look tells whether the folder is gone (the card taken out), back with
// the same volume (the same card put in again) or back with another one in its place. The
// volume is told by the platform's volume identity (a FAT volume's serial number); where the
// system tells none, a card back at the same root is taken for the same one.

#include <QObject>
#include <optional>
#include <string>

#include "platform/FileSystem.h"

namespace cuiyu {

// Said when the window notices that the card of its list was taken out.
inline constexpr char16_t kCardRemovedText[] = u"内存卡已拔出";

class CardPresence final : public QObject {
    Q_OBJECT

  public:
    enum class State {
        None,      // no card followed (nothing read yet)
        Present,   // the card of the list is there
        Removed,   // its folder is gone
        Replaced,  // its folder is back, on another volume
    };

    explicit CardPresence(FileSystem& fs, QObject* parent = nullptr);

    // The list now shows the card at `deviceRoot`, as it is now.
    void follow(const std::u16string& deviceRoot);
    const std::u16string& deviceRoot() const { return deviceRoot_; }
    State state() const { return state_; }
    // A save now would not reach the card the list was read from.
    bool holdsSave() const { return state_ == State::Removed || state_ == State::Replaced; }

    // Looks once, now: a signal for each change of state.
    void check();

  signals:
    void removed();
    // The same card is back: the list is its list again.
    void returned();
    // Another card stands at the device root.
    void replaced();

  private:
    bool isMountRoot() const;
    bool there() const;

    FileSystem& fs_;
    std::u16string deviceRoot_;
    std::optional<std::u16string> volume_;
    // The device root was a volume's root when it was read (a card, not a folder on one).
    bool mountRoot_ = false;
    State state_ = State::None;
};

}  // namespace cuiyu
