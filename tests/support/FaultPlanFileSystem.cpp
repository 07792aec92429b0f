/*
 * Wraps another file system and its streams so that a test can make chosen calls fail. A
 * card-changing call, on the file system or on a stream opened for writing, runs beginChange(),
 * then the real operation, then endChange(), so failAt and crashAfter number them all in one
 * sequence. Reading calls are not counted and only ask gone() and their own faults. Streams keep a
 * reference to the file system and read its plan at each call: it must outlive them, and a changed
 * plan also affects streams that are already open.
 */
#include "tests/support/FaultPlanFileSystem.h"

#include <algorithm>
#include <vector>

#include "platform/Text.h"

namespace cuiyu::test {

namespace {

// Accepts both separators: "card/a.mp3" gives "a.mp3". A path without a separator is kept whole,
// and one that ends with a separator gives an empty name.
std::string nameOf(const std::u16string& path) {
    const auto slash = path.find_last_of(u"/\\");
    return toUtf8(slash == std::u16string::npos ? path : path.substr(slash + 1));
}

const char* modeName(OpenMode mode) {
    switch (mode) {
        case OpenMode::Read:
            return "Read";
        case OpenMode::ReadNoFollow:
            return "ReadNoFollow";
        case OpenMode::ReadWrite:
            return "ReadWrite";
        case OpenMode::Create:
            return "Create";
        case OpenMode::CreateNew:
            return "CreateNew";
    }
    return "?";
}

// Reads fail once the card is gone; on a stream opened for writing, every call that puts
// something on the card is counted and may fail by the plan. Only those are logged: the reads
// of a tag library would drown the log.
class PlanStream final : public ForwardingStream {
  public:
    // name_ is built from the member path_, as the parameter has been moved from by then. This
    // relies on path_ being declared before name_.
    PlanStream(FaultPlanFileSystem& owner, std::u16string path, bool writing,
               std::unique_ptr<FileStream> inner)
        : ForwardingStream(owner, std::move(inner)),
          fs_(owner),
          path_(std::move(path)),
          name_(nameOf(path_)),
          writing_(writing) {}

    bool seek(std::int64_t offset, SeekOrigin origin) override {
        return !fs_.gone() && ForwardingStream::seek(offset, origin);
    }
    std::int64_t size() override {
        if (fs_.gone()) {
            return -1;
        }
        if (fs_.plan.failSize.hits(path_)) {
            fs_.fail(EIO);
            return -1;
        }
        return ForwardingStream::size();
    }
    std::size_t read(void* buffer, std::size_t count) override {
        // A planned read fault returns 0 without setting a code, while a pulled card sets EIO
        // inside gone(). Callers that tell end of file from an error by lastError() see the
        // difference.
        if (fs_.gone() || fs_.plan.failReads.hits(path_)) {
            return 0;
        }
        return ForwardingStream::read(buffer, count);
    }
    bool write(const void* buffer, std::size_t count) override {
        if (!writing_) {
            return !fs_.gone() && ForwardingStream::write(buffer, count);
        }
        // When beginChange() refuses, nothing is written, yet endChange() still runs, so the
        // refused attempt is logged and afterChange is called for it.
        const bool ok = fs_.beginChange() && budgetedWrite(buffer, count);
        return fs_.endChange(ok, "write " + name_ + " " + std::to_string(count));
    }
    bool setSize(std::int64_t size) override {
        if (!writing_) {
            return !fs_.gone() && ForwardingStream::setSize(size);
        }
        bool ok = fs_.beginChange();
        if (ok && fs_.plan.failSetSize.hits(path_)) {
            ok = fs_.fail(EIO);
        }
        ok = ok && ForwardingStream::setSize(size);
        return fs_.endChange(ok, "setsize " + name_ + " " + std::to_string(size));
    }
    bool copyFrom(FileStream& source, std::int64_t count) override {
        if (!writing_) {
            return !fs_.gone() && ForwardingStream::copyFrom(source, count);
        }
        bool ok = fs_.beginChange();
        // An allowance of 0 or more means the budget applies, so the copy must go through
        // budgetedWrite(). At -1 the inner copy does it in one go. Either way the whole copy
        // counts as one change.
        if (ok && fs_.writeAllowance(path_) >= 0) {
            ok = copyInBlocks(source, count);
        } else if (ok) {
            ok = ForwardingStream::copyFrom(source, count);
        }
        return fs_.endChange(ok, "copy " + name_ + " " + std::to_string(count));
    }
    bool flush() override {
        if (!writing_) {
            return !fs_.gone() && ForwardingStream::flush();
        }
        const bool ok = fs_.beginChange() && ForwardingStream::flush();
        return fs_.endChange(ok, "flush " + name_);
    }

  private:
    // With a budget of 100, a first write of 60 leaves 40. A second write of 60 puts down 40 bytes
    // and then fails, leaving a torn write as a full card would.
    bool budgetedWrite(const void* buffer, std::size_t count) {
        const std::int64_t allowance = fs_.writeAllowance(path_);
        if (allowance >= 0 && allowance < static_cast<std::int64_t>(count)) {
            inner().write(buffer, static_cast<std::size_t>(allowance));
            fs_.spendWrites(allowance);
            fs_.writeBudgetFailed();
            // The planned code is set last, so that it replaces whatever the partial write left in
            // lastError().
            return fs_.fail(fs_.plan.writeError);
        }
        if (!ForwardingStream::write(buffer, count)) {
            return false;
        }
        if (allowance >= 0) {
            fs_.spendWrites(static_cast<std::int64_t>(count));  // only the files the fault hits
        }
        return true;
    }
    // Through the budget in small blocks, so that a write fault can stop a copy half-way.
    bool copyInBlocks(FileStream& source, std::int64_t count) {
        // A copy of 10000 bytes goes as 4096, 4096 and 1808. With a budget of 5000, the second
        // block stops after 904 bytes.
        std::vector<char> block(4096);
        while (count > 0) {
            const auto want = static_cast<std::size_t>(
                std::min<std::int64_t>(count, static_cast<std::int64_t>(block.size())));
            // A short read ends the copy before any byte of that block is written.
            if (source.read(block.data(), want) != want || !budgetedWrite(block.data(), want)) {
                return false;
            }
            count -= static_cast<std::int64_t>(want);
        }
        return true;
    }

    FaultPlanFileSystem& fs_;
    std::u16string path_;
    std::string name_;
    bool writing_;
};

}  // namespace

FaultPlanFileSystem::FaultPlanFileSystem(FileSystem& inner) : ForwardingFileSystem(inner) {}

// Brings a pulled card back and restarts the numbering, so the kept plan applies again from the
// first change.
void FaultPlanFileSystem::reset() {
    changes_ = 0;
    crashed_ = false;
    written_ = 0;
    budget_ = Budget::Active;
    log_.clear();
    createdNew_.clear();
}

// The call is counted before it is judged, so refused calls have numbers too, even after the card
// is pulled.
bool FaultPlanFileSystem::beginChange() {
    ++changes_;
    if (crashed_) {
        return fail(EIO);
    }
    // Equality makes this a single fault: with failAt at 3, the fourth call runs normally. The
    // count is at least 1 here, so a failAt of 0 never matches.
    if (changes_ == plan.failAt) {
        return fail(plan.failError);
    }
    return true;
}

bool FaultPlanFileSystem::endChange(bool ok, const std::string& what) {
    // Logging comes first because note() reads lastError(), which afterChange may overwrite.
    note(what, ok);
    // The card goes only after the call has run: with crashAfter at 3 the third change takes
    // effect and the fourth fails. The callback below already sees crashed() as true.
    if (plan.crashAfter > 0 && changes_ == plan.crashAfter) {
        crashed_ = true;
    }
    if (afterChange) {
        const int error = lastError();
        afterChange();
        fail(error);  // the check leaves the call's own error as it was
    }
    return ok;
}

std::unique_ptr<FileLock> FaultPlanFileSystem::lockExclusive(const std::u16string& path) {
    if (gone()) {
        return nullptr;
    }
    return ForwardingFileSystem::lockExclusive(path);
}

bool FaultPlanFileSystem::gone() {
    // fail() sets the code and returns false, so the negation gives true on a pulled card. While
    // the card is present, fail() is not reached and lastError() stays untouched.
    return crashed_ && !fail(EIO);
}

void FaultPlanFileSystem::note(const std::string& what, bool ok) {
    log_.push_back(what + (ok ? " ok" : " FAIL(" + std::to_string(lastError()) + ")"));
}

// Gives -1 for no limit, 0 once a sticking failure has happened, and otherwise what is left: a
// budget of 100 with 60 spent gives 40. The clamp keeps a budget lowered below the spent amount
// from turning negative and reading as no limit.
std::int64_t FaultPlanFileSystem::writeAllowance(const std::u16string& path) const {
    if (!plan.limitWrites.hits(path) || budget_ == Budget::Gone) {
        return -1;
    }
    return budget_ == Budget::Stuck ? 0 : std::max<std::int64_t>(0, plan.writeBudget - written_);
}

// The operation comes as a callable so that it runs only after beginChange() has let it through.
template <typename Call>
bool FaultPlanFileSystem::change(const std::string& what, Call call) {
    const bool ok = beginChange() && call();
    return endChange(ok, what);
}

std::optional<std::vector<std::u16string>> FaultPlanFileSystem::findFiles(
    const std::u16string& folder) {
    // gone() has just set EIO, so the logged failure carries that code.
    if (gone()) {
        note("find " + nameOf(folder), false);
        return std::nullopt;
    }
    auto names = ForwardingFileSystem::findFiles(folder);
    note("find " + nameOf(folder), names.has_value());
    return names;
}

std::optional<std::vector<DirectoryEntry>> FaultPlanFileSystem::listFolder(
    const std::u16string& folder) {
    if (gone()) {
        note("list " + nameOf(folder), false);
        return std::nullopt;
    }
    auto entries = ForwardingFileSystem::listFolder(folder);
    note("list " + nameOf(folder), entries.has_value());
    return entries;
}

// Existence queries log their answer instead of ok or FAIL. A pulled card answers no, just like a
// missing file, and only lastError() shows EIO.
bool FaultPlanFileSystem::fileExists(const std::u16string& path) {
    const bool exists = !gone() && ForwardingFileSystem::fileExists(path);
    log_.push_back("exists " + nameOf(path) + (exists ? " yes" : " no"));
    return exists;
}

PathKind FaultPlanFileSystem::pathKind(const std::u16string& path) {
    const PathKind kind = gone() ? PathKind::Missing : ForwardingFileSystem::pathKind(path);
    log_.push_back("kind " + nameOf(path) + " " + std::to_string(static_cast<int>(kind)));
    return kind;
}

bool FaultPlanFileSystem::folderExists(const std::u16string& path) {
    const bool exists = !gone() && ForwardingFileSystem::folderExists(path);
    log_.push_back("folder " + nameOf(path) + (exists ? " yes" : " no"));
    return exists;
}

bool FaultPlanFileSystem::moveFile(const std::u16string& from, const std::u16string& to) {
    return change("move " + nameOf(from) + " -> " + nameOf(to),
                  [&] { return ForwardingFileSystem::moveFile(from, to); });
}

bool FaultPlanFileSystem::replaceFile(const std::u16string& from, const std::u16string& to) {
    return change("replace " + nameOf(from) + " -> " + nameOf(to), [&] {
        // Tested inside the callable, so a refused replace still takes a number in the sequence,
        // and failAt or a pulled card comes before it.
        if (plan.refuseReplace) {
            return fail(*plan.refuseReplace);
        }
        return ForwardingFileSystem::replaceFile(from, to);
    });
}

bool FaultPlanFileSystem::deleteFile(const std::u16string& path) {
    return change("delete " + nameOf(path), [&] { return ForwardingFileSystem::deleteFile(path); });
}

bool FaultPlanFileSystem::copyAttributes(const std::u16string& from, const std::u16string& to) {
    return change("attributes " + nameOf(from) + " -> " + nameOf(to),
                  [&] { return ForwardingFileSystem::copyAttributes(from, to); });
}

bool FaultPlanFileSystem::createFolder(const std::u16string& path) {
    return change("mkdir " + nameOf(path),
                  [&] { return ForwardingFileSystem::createFolder(path); });
}

bool FaultPlanFileSystem::removeFolder(const std::u16string& path) {
    return change("rmdir " + nameOf(path),
                  [&] { return ForwardingFileSystem::removeFolder(path); });
}

bool FaultPlanFileSystem::flushFolder(const std::u16string& folder) {
    // Counts as a change, like a stream's flush, so a test can stop a job between a write and the
    // flush that follows it.
    return change("flushdir " + nameOf(folder),
                  [&] { return ForwardingFileSystem::flushFolder(folder); });
}

std::unique_ptr<FileStream> FaultPlanFileSystem::openFile(const std::u16string& path,
                                                          OpenMode mode) {
    if (mode == OpenMode::CreateNew) {
        createdNew_.push_back(path);
    }
    const bool writing = opensForWriting(mode);
    // The first nonzero code wins, from the widest rule to the narrowest: if refuseWriteOpen and
    // refuseCreateNew are both set, a CreateNew open fails with the code of refuseWriteOpen.
    int refusal = plan.refuseOpen;
    if (refusal == 0 && writing) {
        refusal = plan.refuseWriteOpen;
    }
    if (refusal == 0 && mode == OpenMode::ReadWrite) {
        refusal = plan.refuseReadWrite;
    }
    if (refusal == 0 && mode == OpenMode::CreateNew) {
        refusal = plan.refuseCreateNew;
    }
    std::unique_ptr<FileStream> stream;
    // Hands the stream out through the captured variable and returns only success, which is the
    // form change() expects.
    const auto open = [&] {
        if (refusal != 0) {
            return fail(refusal);
        }
        stream = inner().openFile(path, mode);
        return pass(stream != nullptr);
    };
    const std::string what = "open " + nameOf(path) + " " + modeName(mode);
    // An open for writing can create or empty a file, so it counts as a change. A reading open is
    // just logged; it runs as the argument of note(), hence before note() looks at lastError().
    if (writing) {
        change(what, open);
    } else if (gone()) {
        note(what, false);
    } else {
        note(what, open());
    }
    if (!stream) {
        return nullptr;
    }
    ++opened;
    return std::make_unique<PlanStream>(*this, path, writing, std::move(stream));
}

}  // namespace cuiyu::test
