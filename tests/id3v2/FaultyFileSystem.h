#pragma once
// The native file services with chosen failures put in, for the failure paths of the tag
// removals: a folder that takes no new file, a file that cannot be opened for writing, a
// replace that is refused, writes that stop after so many bytes, a cut that fails.

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/FileSystem.h"

namespace cuiyu::test {

struct Faults {
    bool refuseCreateNew = false;
    bool refuseReadWrite = false;
    bool refuseReplace = false;
    int replaceError = EACCES;  // the code lastError() tells after a refused replace
    // Writes to this file (and copies into it) stop with a failure once this many bytes went.
    std::u16string writeFailPath;
    std::int64_t writeBudget = -1;
    // After the first failed write the budget is gone for good (no later write gets through).
    bool writeFailureSticks = false;
    std::u16string setSizeFailPath;
};

class FaultyFileSystem final : public FileSystem {
  public:
    Faults faults;
    std::vector<std::u16string> createdNew;  // every name opened with CreateNew

    std::vector<std::u16string> logicalDrives() override { return inner().logicalDrives(); }
    DriveType driveType(const std::u16string& root) override { return inner().driveType(root); }
    std::optional<std::vector<std::u16string>> findFiles(const std::u16string& folder) override {
        return inner().findFiles(folder);
    }
    bool fileExists(const std::u16string& path) override { return inner().fileExists(path); }
    bool moveFile(const std::u16string& from, const std::u16string& to) override {
        return pass(inner().moveFile(from, to));
    }
    bool replaceFile(const std::u16string& from, const std::u16string& to) override {
        if (faults.refuseReplace) {
            return inject(faults.replaceError);
        }
        return pass(inner().replaceFile(from, to));
    }
    bool deleteFile(const std::u16string& path) override { return pass(inner().deleteFile(path)); }
    bool copyAttributes(const std::u16string& from, const std::u16string& to) override {
        return pass(inner().copyAttributes(from, to));
    }
    bool folderExists(const std::u16string& path) override { return inner().folderExists(path); }
    bool createFolder(const std::u16string& path) override {
        return pass(inner().createFolder(path));
    }
    bool removeFolder(const std::u16string& path) override {
        return pass(inner().removeFolder(path));
    }

    std::unique_ptr<FileStream> openFile(const std::u16string& path, OpenMode mode) override {
        if (mode == OpenMode::CreateNew) {
            createdNew.push_back(path);
            if (faults.refuseCreateNew) {
                inject(EACCES);
                return nullptr;
            }
        }
        if (mode == OpenMode::ReadWrite && faults.refuseReadWrite) {
            inject(EACCES);
            return nullptr;
        }
        auto stream = inner().openFile(path, mode);
        if (!stream) {
            pass(false);
            return nullptr;
        }
        return std::make_unique<Stream>(*this, path, std::move(stream));
    }

    int lastError() const override { return lastError_; }
    std::u16string errorText(int code) const override { return inner().errorText(code); }

  private:
    class Stream final : public FileStream {
      public:
        Stream(FaultyFileSystem& owner, std::u16string path, std::unique_ptr<FileStream> inner)
            : owner_(owner), path_(std::move(path)), inner_(std::move(inner)) {}

        bool seek(std::int64_t offset, SeekOrigin origin) override {
            return inner_->seek(offset, origin);
        }
        std::int64_t position() const override { return inner_->position(); }
        std::int64_t size() override { return inner_->size(); }
        std::size_t read(void* buffer, std::size_t count) override {
            return inner_->read(buffer, count);
        }
        bool write(const void* buffer, std::size_t count) override {
            Faults& f = owner_.faults;
            if (path_ == f.writeFailPath && f.writeBudget >= 0) {
                const auto allowed = static_cast<std::size_t>(
                    std::min<std::int64_t>(f.writeBudget, static_cast<std::int64_t>(count)));
                if (allowed < count) {
                    inner_->write(buffer, allowed);
                    f.writeBudget = f.writeFailureSticks ? 0 : -1;
                    return owner_.inject(ENOSPC);
                }
                f.writeBudget -= static_cast<std::int64_t>(count);
            }
            return inner_->write(buffer, count);
        }
        bool setSize(std::int64_t size) override {
            if (path_ == owner_.faults.setSizeFailPath) {
                return owner_.inject(EIO);
            }
            return inner_->setSize(size);
        }
        // Through write() in small blocks, so that a write fault can stop a copy half-way.
        bool copyFrom(FileStream& source, std::int64_t count) override {
            std::vector<char> block(4096);
            while (count > 0) {
                const auto want = static_cast<std::size_t>(
                    std::min<std::int64_t>(count, static_cast<std::int64_t>(block.size())));
                if (source.read(block.data(), want) != want || !write(block.data(), want)) {
                    return false;
                }
                count -= static_cast<std::int64_t>(want);
            }
            return true;
        }
        bool flush() override { return inner_->flush(); }

      private:
        FaultyFileSystem& owner_;
        std::u16string path_;
        std::unique_ptr<FileStream> inner_;
    };

    static FileSystem& inner() { return nativeFileSystem(); }
    bool pass(bool ok) {
        if (!ok) {
            lastError_ = inner().lastError();
        }
        return ok;
    }
    bool inject(int code) {
        lastError_ = code;
        return false;
    }

    int lastError_ = 0;
};

}  // namespace cuiyu::test
