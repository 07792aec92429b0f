/*
 * Fails chosen operations as the faults member says and forwards the rest. Streams refer to that
 * same member, so a fault set while a stream is open takes effect at once, and streams on one path
 * draw on one write budget. The file system must therefore outlive its streams.
 */
#include "tests/support/FaultyFileSystem.h"

#include <algorithm>
#include <cerrno>
#include <vector>

namespace cuiyu::test {

namespace {

class FaultyStream final : public ForwardingStream {
  public:
    FaultyStream(FaultyFileSystem& owner, std::u16string path, std::unique_ptr<FileStream> inner)
        : ForwardingStream(owner, std::move(inner)),
          faults_(owner.faults),
          path_(std::move(path)) {}

    bool write(const void* buffer, std::size_t count) override {
        Faults& f = faults_;
        // A negative budget means no limit. With a budget of 10, a write of 4 leaves 6; a
        // following write of 8 puts down 6 bytes and fails with ENOSPC.
        if (path_ == f.writeFailPath && f.writeBudget >= 0) {
            const auto allowed = static_cast<std::size_t>(
                std::min<std::int64_t>(f.writeBudget, static_cast<std::int64_t>(count)));
            if (allowed < count) {
                inner().write(buffer, allowed);
                // At 0, later writes of one byte or more keep failing with nothing written; at -1
                // the limit is lifted and they go through.
                f.writeBudget = f.writeFailureSticks ? 0 : -1;
                return owner().fail(ENOSPC);
            }
            f.writeBudget -= static_cast<std::int64_t>(count);
        }
        return ForwardingStream::write(buffer, count);
    }
    bool setSize(std::int64_t size) override {
        if (path_ == faults_.setSizeFailPath) {
            return owner().fail(EIO);
        }
        return ForwardingStream::setSize(size);
    }
    // Through write() in small blocks, so that a write fault can stop a copy half-way.
    bool copyFrom(FileStream& source, std::int64_t count) override {
        std::vector<char> block(4096);
        while (count > 0) {
            const auto want = static_cast<std::size_t>(
                std::min<std::int64_t>(count, static_cast<std::int64_t>(block.size())));
            // Calling this class's own write() charges each block to the budget. A short read
            // fails the copy before its block is written.
            if (source.read(block.data(), want) != want || !write(block.data(), want)) {
                return false;
            }
            count -= static_cast<std::int64_t>(want);
        }
        return true;
    }

  private:
    Faults& faults_;
    std::u16string path_;
};

}  // namespace

bool FaultyFileSystem::replaceFile(const std::u16string& from, const std::u16string& to) {
    if (faults.refuseReplace) {
        return fail(faults.replaceError);
    }
    return ForwardingFileSystem::replaceFile(from, to);
}

// Returns the system code to refuse with, or 0 to let the open go on. The path is recorded before
// the refusal is decided, so createdNew lists refused attempts too.
int FaultyFileSystem::openRefusal(const std::u16string& path, OpenMode mode) {
    if (mode == OpenMode::CreateNew) {
        createdNew.push_back(path);
        if (faults.refuseCreateNew) {
            return EACCES;
        }
    }
    return mode == OpenMode::ReadWrite && faults.refuseReadWrite ? EACCES : 0;
}

std::unique_ptr<FileStream> FaultyFileSystem::wrapStream(const std::u16string& path,
                                                         std::unique_ptr<FileStream> stream) {
    return std::make_unique<FaultyStream>(*this, path, std::move(stream));
}

}  // namespace cuiyu::test
