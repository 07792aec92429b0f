#pragma once
// A card whose opens and moves take long enough for a window to notice, each call's thread
// remembered: the widget tests see that the window thread stays free while a read or a save runs.

#include <QThread>
#include <atomic>
#include <chrono>
#include <memory>
#include <string>

#include "tests/support/ForwardingFileSystem.h"

namespace cuiyu::test {

class SlowCard final : public ForwardingFileSystem {
  public:
    explicit SlowCard(FileSystem& inner) : ForwardingFileSystem(inner) {}

    std::chrono::microseconds openDelay{0};
    std::chrono::microseconds moveDelay{0};
    std::atomic<int> opensOnWindowThread{0};
    std::atomic<int> movesOnWindowThread{0};
    std::atomic<int> movesOffWindowThread{0};
    // The thread that made the card: the window's.
    Qt::HANDLE windowThread = QThread::currentThreadId();

    std::unique_ptr<FileStream> openFile(const std::u16string& path, OpenMode mode) override;
    bool moveFile(const std::u16string& from, const std::u16string& to) override;
};

}  // namespace cuiyu::test
