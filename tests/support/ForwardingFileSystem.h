#pragma once
// A file system that hands every call on to another one (the native one unless told otherwise),
// for tests to derive from: they override the calls they want to fail or watch, openRefusal() to
// refuse opens, and wrapStream() to put their own stream (a ForwardingStream with some calls
// overridden) around each open file. It counts the streams it opened and those still open, so
// that a test sees every path close its file. Needs no GoogleTest: fuzz targets use it too.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/FileSystem.h"

namespace cuiyu::test {

class ForwardingFileSystem;

// Hands every call on to the stream it wraps; open while it lives.
class ForwardingStream : public FileStream {
  public:
    ForwardingStream(ForwardingFileSystem& owner, std::unique_ptr<FileStream> inner);
    ~ForwardingStream() override;
    ForwardingStream(const ForwardingStream&) = delete;
    ForwardingStream& operator=(const ForwardingStream&) = delete;

    bool seek(std::int64_t offset, SeekOrigin origin) override;
    std::int64_t position() const override;
    std::int64_t size() override;
    std::size_t read(void* buffer, std::size_t count) override;
    bool write(const void* buffer, std::size_t count) override;
    bool setSize(std::int64_t size) override;
    bool copyFrom(FileStream& source, std::int64_t count) override;
    bool flush() override;

  protected:
    ForwardingFileSystem& owner() const { return owner_; }
    FileStream& inner() const { return *inner_; }

  private:
    ForwardingFileSystem& owner_;
    std::unique_ptr<FileStream> inner_;
};

class ForwardingFileSystem : public FileSystem {
  public:
    explicit ForwardingFileSystem(FileSystem& inner = nativeFileSystem()) : inner_(inner) {}

    int openStreams = 0;  // streams opened through this object and not yet closed
    int opened = 0;       // streams opened through this object in all

    std::vector<std::u16string> logicalDrives() override;
    DriveType driveType(const std::u16string& root) override;
    VolumeFormat volumeFormat(const std::u16string& path) override;
    std::optional<std::vector<std::u16string>> findFiles(const std::u16string& folder) override;
    std::optional<std::vector<DirectoryEntry>> listFolder(const std::u16string& folder) override;
    bool fileExists(const std::u16string& path) override;
    bool moveFile(const std::u16string& from, const std::u16string& to) override;
    bool replaceFile(const std::u16string& from, const std::u16string& to) override;
    bool deleteFile(const std::u16string& path) override;
    bool copyAttributes(const std::u16string& from, const std::u16string& to) override;
    bool folderExists(const std::u16string& path) override;
    PathKind pathKind(const std::u16string& path) override;
    bool createFolder(const std::u16string& path) override;
    bool removeFolder(const std::u16string& path) override;
    bool flushFolder(const std::u16string& folder) override;
    std::unique_ptr<FileStream> openFile(const std::u16string& path, OpenMode mode) override;
    std::unique_ptr<FileLock> lockExclusive(const std::u16string& path) override;
    std::optional<std::size_t> longestNameBytes(const std::u16string& folder) override;
    std::optional<std::uint64_t> freeBytes(const std::u16string& path) override {
        return inner_.freeBytes(path);
    }
    std::optional<std::u16string> volumeIdentity(const std::u16string& path) override {
        return inner_.volumeIdentity(path);
    }
    // The code of the last failure: an injected one (fail()) or the wrapped file system's.
    int lastError() const override { return lastError_; }
    void setLastError(int code) override { lastError_ = code; }
    std::u16string errorText(int code) const override { return inner_.errorText(code); }
    ErrorKind errorKind(int code) const override { return inner_.errorKind(code); }

    // An injected failure: lastError() tells `code` from now on. Returns false.
    bool fail(int code) {
        lastError_ = code;
        return false;
    }
    // After a forwarded call: on failure, takes over the wrapped file system's code.
    bool pass(bool ok) {
        if (!ok) {
            lastError_ = inner_.lastError();
        }
        return ok;
    }

  protected:
    // Asked before every open: a system code other than 0 refuses the open with that code.
    virtual int openRefusal(const std::u16string& path, OpenMode mode);
    // The stream handed out for a file the wrapped file system opened.
    virtual std::unique_ptr<FileStream> wrapStream(const std::u16string& path,
                                                   std::unique_ptr<FileStream> stream);

    FileSystem& inner() const { return inner_; }

  private:
    FileSystem& inner_;
    int lastError_ = 0;
};

}  // namespace cuiyu::test
