#include "app/CardPresence.h"

#include <algorithm>
#include <vector>

namespace cuiyu {

CardPresence::CardPresence(FileSystem& fs, QObject* parent) : QObject(parent), fs_(fs) {}

void CardPresence::follow(const std::u16string& deviceRoot) {
    deviceRoot_ = deviceRoot;
    volume_ = fs_.volumeIdentity(deviceRoot);
    mountRoot_ = isMountRoot();
    state_ = State::Present;
}

bool CardPresence::isMountRoot() const {
    const std::vector<std::u16string> roots = fs_.logicalDrives();
    return std::find(roots.begin(), roots.end(), deviceRoot_) != roots.end();
}

bool CardPresence::there() const {
    // A mount point stays as an empty folder where the system keeps it: without its volume the
    // card is gone all the same.
    return fs_.folderExists(deviceRoot_) && (!mountRoot_ || isMountRoot());
}

void CardPresence::check() {
    if (state_ == State::None) {
        return;
    }
    if (!there()) {
        const bool was = state_ == State::Present;
        state_ = State::Removed;
        if (was) {
            emit removed();
        }
        return;
    }
    // There: the same volume, or one the system cannot tell apart from it. A card swapped
    // between two looks is seen too.
    const std::optional<std::u16string> now = fs_.volumeIdentity(deviceRoot_);
    const bool same = !volume_ || !now || *now == *volume_;
    if (same) {
        if (state_ != State::Present) {
            state_ = State::Present;
            emit returned();
        }
    } else if (state_ != State::Replaced) {
        state_ = State::Replaced;
        emit replaced();
    }
}

}  // namespace cuiyu
