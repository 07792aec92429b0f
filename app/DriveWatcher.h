#pragma once
// Follows the removable drives while the window is open: a light poll of the mounted volumes
// (reading the mount table costs well under a millisecond), so that the drive box changes when a
// card is put in or taken out. Polling needs nothing of the desktop and works alike on every
// platform; detection keeps its own rules (removableDriveRoots).

#include <QObject>
#include <QTimer>
#include <string>
#include <vector>

#include "platform/FileSystem.h"

namespace cuiyu {

class DriveWatcher final : public QObject {
    Q_OBJECT

  public:
    static constexpr int kDefaultIntervalMs = 1500;

    // Takes the drives present now as the starting point: only later changes are reported.
    explicit DriveWatcher(FileSystem& fs, QObject* parent = nullptr);

    void setInterval(int milliseconds) { timer_.setInterval(milliseconds); }
    const std::vector<std::u16string>& roots() const { return roots_; }

    // Looks once, now; drivesChanged when the removable drives differ from the last look.
    void poll();

  signals:
    // The removable drives now, in the system's order, and those among them that are new.
    void drivesChanged(const std::vector<std::u16string>& roots,
                       const std::vector<std::u16string>& added);
    // After every look, changed or not: for those who follow one card's folder.
    void polled();

  private:
    FileSystem& fs_;
    QTimer timer_;
    std::vector<std::u16string> roots_;
};

}  // namespace cuiyu
