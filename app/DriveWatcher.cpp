/*
 * Compares each look at the removable drives with the last one kept and signals the difference;
 * the kept list is replaced before the signals go out, so a receiver calling roots() sees the new
 * drives.
 */
#include "app/DriveWatcher.h"

#include <algorithm>

#include "tracklist/DriveDetection.h"

namespace cuiyu {

DriveWatcher::DriveWatcher(FileSystem& fs, QObject* parent)
    : QObject(parent), fs_(fs), roots_(removableDriveRoots(fs)) {
    timer_.setInterval(kDefaultIntervalMs);
    connect(&timer_, &QTimer::timeout, this, &DriveWatcher::poll);
    timer_.start();
}

void DriveWatcher::poll() {
    std::vector<std::u16string> now = removableDriveRoots(fs_);
    if (now == roots_) {
        emit polled();
        return;
    }
    // Stays empty when drives only went away.
    std::vector<std::u16string> added;
    for (const auto& root : now) {
        if (std::find(roots_.begin(), roots_.end(), root) == roots_.end()) {
            added.push_back(root);
        }
    }
    roots_ = std::move(now);
    emit drivesChanged(roots_, added);
    emit polled();
}

}  // namespace cuiyu
