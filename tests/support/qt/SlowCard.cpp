#include "tests/support/qt/SlowCard.h"

#include <thread>

namespace cuiyu::test {

std::unique_ptr<FileStream> SlowCard::openFile(const std::u16string& path, OpenMode mode) {
    if (QThread::currentThreadId() == windowThread) {
        ++opensOnWindowThread;
    }
    // Waited out on the clock: Windows sleeps in whole timer ticks, and a sleep shorter than one
    // may not sleep at all.
    const auto until = std::chrono::steady_clock::now() + openDelay;
    while (std::chrono::steady_clock::now() < until) {
    }
    return ForwardingFileSystem::openFile(path, mode);
}

bool SlowCard::moveFile(const std::u16string& from, const std::u16string& to) {
    (QThread::currentThreadId() == windowThread ? movesOnWindowThread : movesOffWindowThread)++;
    std::this_thread::sleep_for(moveDelay);
    return ForwardingFileSystem::moveFile(from, to);
}

}  // namespace cuiyu::test
