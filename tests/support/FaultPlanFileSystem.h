#pragma once
// A file system that fails on a plan: the n-th call that changes the card fails, or the card is
// "pulled" after the n-th one (every later call fails, reads included), so that a test can walk a
// job through every point where it may be stopped. Finer faults (an open mode refused, a write
// budget on one file, a cut that fails, ...) cover the failure paths of single units. Every call
// is logged, one line each. Needs no GoogleTest: fuzz targets may use it too.

#include <cerrno>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/ForwardingFileSystem.h"

namespace cuiyu::test {

// Which files a stream fault hits: none (the default), every file, or one path.
struct FaultTarget {
    static FaultTarget everyFile() { return {true, {}}; }
    static FaultTarget file(std::u16string path) { return {true, std::move(path)}; }

    bool hits(const std::u16string& file) const { return on && (path.empty() || path == file); }

    bool on = false;
    std::u16string path;  // empty: every file
};

struct FaultPlan {
    int failAt = 0;  // 1-based: the failAt-th card-changing call fails with failError (0: none)
    int failError = EIO;
    // After the crashAfter-th card-changing call has run, every later call of any kind fails with
    // EIO ("card pulled"/"program killed"); 0: never.
    int crashAfter = 0;

    // Opens refused with a system code (0: not refused).
    int refuseOpen = 0;       // every open, reading ones too
    int refuseWriteOpen = 0;  // ReadWrite, Create and CreateNew
    int refuseReadWrite = 0;
    int refuseCreateNew = 0;
    // Every replace fails telling this code (0: a failure without a system code).
    std::optional<int> refuseReplace;

    // Stream faults.
    FaultTarget failSize;     // size() cannot be told
    FaultTarget failReads;    // read() gives no byte and no code
    FaultTarget failSetSize;  // setSize() fails with EIO
    // Writes (and copies into the file) stop with writeError once writeBudget bytes went; the
    // bytes within the budget are written. After that failure the budget is gone, unless
    // writeFailureSticks: then no later write gets through either.
    FaultTarget limitWrites;
    std::int64_t writeBudget = 0;
    bool writeFailureSticks = false;
    int writeError = ENOSPC;
};

class FaultPlanFileSystem : public ForwardingFileSystem {
  public:
    explicit FaultPlanFileSystem(FileSystem& inner = nativeFileSystem());

    FaultPlan plan;
    // Runs after every card-changing call has run (a test's check of the card's state).
    std::function<void()> afterChange;

    int changes() const { return changes_; }  // card-changing calls so far (attempted)
    bool crashed() const { return crashed_; }
    // One line per call, e.g. "move a -> b ok", "write x.mp3 128 FAIL(5)"; paths by their last
    // component.
    const std::vector<std::string>& log() const { return log_; }
    // Every path an open with CreateNew was asked for, refused ones too.
    const std::vector<std::u16string>& createdNew() const { return createdNew_; }
    // Counters, log and the spent write budget; the plan is kept.
    void reset();

    std::optional<std::vector<std::u16string>> findFiles(const std::u16string& folder) override;
    std::optional<std::vector<DirectoryEntry>> listFolder(const std::u16string& folder) override;
    bool fileExists(const std::u16string& path) override;
    bool folderExists(const std::u16string& path) override;
    PathKind pathKind(const std::u16string& path) override;
    bool moveFile(const std::u16string& from, const std::u16string& to) override;
    bool replaceFile(const std::u16string& from, const std::u16string& to) override;
    bool deleteFile(const std::u16string& path) override;
    bool copyAttributes(const std::u16string& from, const std::u16string& to) override;
    bool createFolder(const std::u16string& path) override;
    bool removeFolder(const std::u16string& path) override;
    bool flushFolder(const std::u16string& folder) override;
    std::unique_ptr<FileStream> openFile(const std::u16string& path, OpenMode mode) override;
    // Not a card change: a lock lives in the computer, not on the card.
    std::unique_ptr<FileLock> lockExclusive(const std::u16string& path) override;

    // For the streams. A card-changing call about to run: counts it; false when it is to fail
    // (lastError() then tells the code).
    bool beginChange();
    // Logs a finished card-changing call and pulls the card when the plan says so.
    bool endChange(bool ok, const std::string& what);
    // True once the card is gone; lastError() then tells EIO.
    bool gone();
    // The bytes a write to `path` may still put down before it fails (-1: no limit).
    std::int64_t writeAllowance(const std::u16string& path) const;
    void spendWrites(std::int64_t bytes) { written_ += bytes; }
    // A write ran out of budget: no limit from now on, or no write at all if the failure sticks.
    void writeBudgetFailed() { budget_ = plan.writeFailureSticks ? Budget::Stuck : Budget::Gone; }

  private:
    enum class Budget { Active, Gone, Stuck };

    template <typename Call>
    bool change(const std::string& what, Call call);
    // Logs a call that changes nothing.
    void note(const std::string& what, bool ok);

    int changes_ = 0;
    bool crashed_ = false;
    std::int64_t written_ = 0;  // bytes spent of the write budget
    Budget budget_ = Budget::Active;
    std::vector<std::string> log_;
    std::vector<std::u16string> createdNew_;
};

}  // namespace cuiyu::test
