/*
 * Passes file system and stream calls through to a wrapped object and copies its error code when a
 * forwarded operation fails. An open first asks openRefusal(), then the wrapped file system, and
 * then hands the stream to wrapStream(), which by default puts a ForwardingStream around it. Each
 * such stream keeps a reference to the file system that made it, both to report failures there and
 * to keep the count of open streams.
 */
#include "tests/support/ForwardingFileSystem.h"

namespace cuiyu::test {

ForwardingStream::ForwardingStream(ForwardingFileSystem& owner, std::unique_ptr<FileStream> inner)
    : owner_(owner), inner_(std::move(inner)) {
    // Counted here and taken off in the destructor, so openStreams falls back to 0 once the last
    // stream is gone. The owner must outlive its streams.
    ++owner_.openStreams;
}

ForwardingStream::~ForwardingStream() {
    --owner_.openStreams;
}

bool ForwardingStream::seek(std::int64_t offset, SeekOrigin origin) {
    return owner_.pass(inner_->seek(offset, origin));
}

std::int64_t ForwardingStream::position() const {
    return inner_->position();
}

std::int64_t ForwardingStream::size() {
    const std::int64_t size = inner_->size();
    // A negative size is how the wrapped stream tells a failure; 0 is an empty file and leaves the
    // last error alone.
    owner_.pass(size >= 0);
    return size;
}

// A short read is no failure of its own; the wrapped stream's code stays where it is.
std::size_t ForwardingStream::read(void* buffer, std::size_t count) {
    return inner_->read(buffer, count);
}

bool ForwardingStream::write(const void* buffer, std::size_t count) {
    return owner_.pass(inner_->write(buffer, count));
}

bool ForwardingStream::setSize(std::int64_t size) {
    return owner_.pass(inner_->setSize(size));
}

bool ForwardingStream::copyFrom(FileStream& source, std::int64_t count) {
    return owner_.pass(inner_->copyFrom(source, count));
}

bool ForwardingStream::flush() {
    return owner_.pass(inner_->flush());
}

std::vector<std::u16string> ForwardingFileSystem::logicalDrives() {
    return inner_.logicalDrives();
}

DriveType ForwardingFileSystem::driveType(const std::u16string& root) {
    return inner_.driveType(root);
}

VolumeFormat ForwardingFileSystem::volumeFormat(const std::u16string& path) {
    return inner_.volumeFormat(path);
}

std::optional<std::vector<std::u16string>> ForwardingFileSystem::findFiles(
    const std::u16string& folder) {
    auto names = inner_.findFiles(folder);
    pass(names.has_value());
    return names;
}

std::optional<std::vector<DirectoryEntry>> ForwardingFileSystem::listFolder(
    const std::u16string& folder) {
    auto entries = inner_.listFolder(folder);
    // The optional decides, not the number of entries: an empty list is a success and leaves the
    // last error as it was.
    pass(entries.has_value());
    return entries;
}

bool ForwardingFileSystem::fileExists(const std::u16string& path) {
    return inner_.fileExists(path);
}

bool ForwardingFileSystem::moveFile(const std::u16string& from, const std::u16string& to) {
    return pass(inner_.moveFile(from, to));
}

bool ForwardingFileSystem::replaceFile(const std::u16string& from, const std::u16string& to) {
    return pass(inner_.replaceFile(from, to));
}

bool ForwardingFileSystem::deleteFile(const std::u16string& path) {
    return pass(inner_.deleteFile(path));
}

std::unique_ptr<FileLock> ForwardingFileSystem::lockExclusive(const std::u16string& path) {
    auto lock = inner_.lockExclusive(path);
    pass(lock != nullptr);
    return lock;
}

std::optional<std::size_t> ForwardingFileSystem::longestNameBytes(const std::u16string& folder) {
    return inner_.longestNameBytes(folder);
}

bool ForwardingFileSystem::flushFolder(const std::u16string& folder) {
    return pass(inner_.flushFolder(folder));
}

bool ForwardingFileSystem::copyAttributes(const std::u16string& from, const std::u16string& to) {
    return pass(inner_.copyAttributes(from, to));
}

bool ForwardingFileSystem::folderExists(const std::u16string& path) {
    return inner_.folderExists(path);
}

PathKind ForwardingFileSystem::pathKind(const std::u16string& path) {
    return inner_.pathKind(path);
}

bool ForwardingFileSystem::createFolder(const std::u16string& path) {
    return pass(inner_.createFolder(path));
}

bool ForwardingFileSystem::removeFolder(const std::u16string& path) {
    return pass(inner_.removeFolder(path));
}

std::unique_ptr<FileStream> ForwardingFileSystem::openFile(const std::u16string& path,
                                                           OpenMode mode) {
    // A refusal ends the open before the wrapped file system is asked, so a refused Create neither
    // makes nor empties a file. The code goes through fail(), since pass() would fetch the wrapped
    // file system's older one.
    if (const int code = openRefusal(path, mode); code != 0) {
        fail(code);
        return nullptr;
    }
    auto stream = inner_.openFile(path, mode);
    if (!pass(stream != nullptr)) {
        return nullptr;
    }
    // Counts successful opens only. openStreams is raised elsewhere, by the ForwardingStream
    // constructor, so a wrapStream() override has to return a stream built on that class for the
    // open count to follow.
    ++opened;
    return wrapStream(path, std::move(stream));
}

int ForwardingFileSystem::openRefusal(const std::u16string&, OpenMode) {
    return 0;
}

std::unique_ptr<FileStream> ForwardingFileSystem::wrapStream(const std::u16string&,
                                                             std::unique_ptr<FileStream> stream) {
    return std::make_unique<ForwardingStream>(*this, std::move(stream));
}

}  // namespace cuiyu::test
