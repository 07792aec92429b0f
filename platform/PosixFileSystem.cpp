// The native file services on Linux (and other POSIX systems).

#include <dirent.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <linux/msdos_fs.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/ErrorText.h"
#include "platform/FileSystem.h"
#include "platform/LinuxDrives.h"
#include "platform/Text.h"

namespace cuiyu {

namespace {

thread_local int t_lastError = 0;

// Folders whose file system refused a no-replace rename: learned once, then not asked again for
// every move of a save (a few folders: a save moves between the root and its temporary folder).
// Only a speed-up: a folder wrongly listed gets the look-first move, which is as safe.
thread_local std::vector<std::string> t_noReplaceRefused;

bool noReplaceRefusedIn(const std::string& folder) {
    for (const auto& known : t_noReplaceRefused) {
        if (known == folder) {
            return true;
        }
    }
    return false;
}

void rememberNoReplaceRefused(const std::string& folder) {
    constexpr std::size_t kKept = 8;
    if (t_noReplaceRefused.size() == kKept) {
        t_noReplaceRefused.erase(t_noReplaceRefused.begin());
    }
    t_noReplaceRefused.push_back(folder);
}

bool fail() {
    t_lastError = errno;
    return false;
}

std::string nativePath(const std::u16string& path) {
    return pathToBytes(path);
}

class PosixFileStream final : public FileStream {
  public:
    // `openedSize`: the size the open's own check saw, or -1.
    PosixFileStream(int fd, std::int64_t openedSize) : fd_(fd), openedSize_(openedSize) {}
    ~PosixFileStream() override { ::close(fd_); }
    PosixFileStream(const PosixFileStream&) = delete;
    PosixFileStream& operator=(const PosixFileStream&) = delete;

    int fd() const { return fd_; }

    bool seek(std::int64_t offset, SeekOrigin origin) override {
        std::int64_t base = 0;
        if (origin == SeekOrigin::Current) {
            base = position_;
        } else if (origin == SeekOrigin::End) {
            base = size();
            if (base < 0) {
                return false;
            }
        }
        if (base + offset < 0) {
            errno = EINVAL;
            return fail();
        }
        position_ = base + offset;
        return true;
    }

    std::int64_t position() const override { return position_; }

    std::int64_t size() override {
        // The first question right after the open is answered from the open's own look at the
        // file (a listing asks once per track); later ones look again.
        if (const std::int64_t opened = std::exchange(openedSize_, -1); opened >= 0) {
            return opened;
        }
        struct stat st {};
        if (::fstat(fd_, &st) != 0) {
            fail();
            return -1;
        }
        return st.st_size;
    }

    std::size_t read(void* buffer, std::size_t count) override {
        auto* out = static_cast<char*>(buffer);
        std::size_t done = 0;
        while (done < count) {
            const ssize_t n = ::pread(fd_, out + done, count - done, position_);
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n < 0) {
                fail();
                break;
            }
            if (n == 0) {
                break;
            }
            done += static_cast<std::size_t>(n);
            position_ += n;
        }
        return done;
    }

    bool write(const void* buffer, std::size_t count) override {
        openedSize_ = -1;
        const auto* in = static_cast<const char*>(buffer);
        std::size_t done = 0;
        while (done < count) {
            const ssize_t n = ::pwrite(fd_, in + done, count - done, position_);
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n <= 0) {
                if (n == 0) {
                    errno = ENOSPC;
                }
                return fail();
            }
            done += static_cast<std::size_t>(n);
            position_ += n;
        }
        return true;
    }

    bool setSize(std::int64_t newSize) override {
        openedSize_ = -1;
        return ::ftruncate(fd_, newSize) == 0 || fail();
    }

    bool copyFrom(FileStream& source, std::int64_t count) override {
        openedSize_ = -1;
        if (count < 0) {
            errno = EINVAL;
            return fail();
        }
        if (auto* posix = dynamic_cast<PosixFileStream*>(&source); posix != nullptr) {
            if (copyFileRange(*posix, count)) {
                return true;
            }
        }
        return copyInBlocks(source, count);
    }

    bool flush() override { return ::fsync(fd_) == 0 || fail(); }

  private:
    // The kernel copies without the data passing through us, and on some file systems it
    // shares the blocks. Gives up (returning false with nothing copied) where it is refused.
    bool copyFileRange(PosixFileStream& source, std::int64_t count) {
        if (source.fd_ == fd_) {
            return false;  // overlapping ranges of one file are refused; blocks handle them
        }
        off64_t in = source.position_;
        off64_t out = position_;
        std::int64_t left = count;
        while (left > 0) {
            const ssize_t n =
                ::copy_file_range(source.fd_, &in, fd_, &out, static_cast<size_t>(left), 0);
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n <= 0) {
                if (left == count) {
                    return false;  // nothing done yet: fall back to blocks
                }
                source.position_ = in;
                position_ = out;
                return copyInBlocks(source, left);
            }
            left -= n;
        }
        source.position_ = in;
        position_ = out;
        return true;
    }

    bool copyInBlocks(FileStream& source, std::int64_t count) {
        constexpr std::size_t kBlock = 1 << 20;
        std::vector<char> block(static_cast<std::size_t>(std::min<std::int64_t>(count, kBlock)));
        std::int64_t left = count;
        while (left > 0) {
            const auto want = static_cast<std::size_t>(std::min<std::int64_t>(left, kBlock));
            const std::size_t got = source.read(block.data(), want);
            if (got != want) {
                errno = errno == 0 ? EIO : errno;
                return fail();
            }
            if (!write(block.data(), got)) {
                return false;
            }
            left -= static_cast<std::int64_t>(got);
        }
        return true;
    }

    int fd_;
    std::int64_t openedSize_;
    std::int64_t position_ = 0;
};

// A file nobody may write carries the read-only attribute (that is how vfat shows it). Such a
// file is neither deleted, replaced nor opened for writing, as on the players' home platform:
// unlink() and rename() look only at the folder's rights, and root's open() at none.
bool isReadOnlyFile(const struct stat& st) {
    return S_ISREG(st.st_mode) && (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

// A hard link elsewhere: writing would change that file too.
bool hasOtherNames(const struct stat& st) {
    return S_ISREG(st.st_mode) && st.st_nlink > 1;
}

bool isRegularFile(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool sameFile(const std::string& a, const std::string& b) {
    struct stat sa {
    }, sb{};
    return ::lstat(a.c_str(), &sa) == 0 && ::lstat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

// The entry itself, never what a link points to: a card (FAT) holds no links, so a link is no
// track, and following one could lead a save out of the card.
EntryKind entryKind(const std::string& folder, const char* name, unsigned char type) {
    if (type == DT_REG) {
        return EntryKind::File;
    }
    if (type == DT_DIR) {
        return EntryKind::Folder;
    }
    struct stat st {};
    if (type != DT_UNKNOWN || ::lstat((folder + name).c_str(), &st) != 0) {
        return EntryKind::Other;
    }
    return S_ISREG(st.st_mode)   ? EntryKind::File
           : S_ISDIR(st.st_mode) ? EntryKind::Folder
                                 : EntryKind::Other;
}

// On a vfat volume the FAT attributes are asked for directly; elsewhere (FUSE, ext4, tmpfs)
// the ioctl is not answered and a leading dot marks a hidden file.
bool isHiddenOrSystem(const std::string& folder, std::string_view name, bool fatVolume) {
    if (fatVolume) {
        const std::string path = folder + std::string(name);
        const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW);
        if (fd >= 0) {
            __u32 attributes = 0;
            const int rc = ::ioctl(fd, FAT_IOCTL_GET_ATTRIBUTES, &attributes);
            ::close(fd);
            if (rc == 0) {
                return (attributes & (ATTR_HIDDEN | ATTR_SYS)) != 0;
            }
        }
    }
    return !name.empty() && name[0] == '.';
}

// One pass over a folder's entries, "." and ".." left out.
class FolderReader {
  public:
    explicit FolderReader(const std::u16string& folder)
        : path_(folder.empty() ? std::string("./") : nativePath(folder)) {
        if (path_.back() != '/') {
            path_ += '/';
        }
        dir_ = ::opendir(path_.c_str());
        struct statfs volume {};
        fatVolume_ = dir_ != nullptr && ::fstatfs(::dirfd(dir_), &volume) == 0 &&
                     volume.f_type == MSDOS_SUPER_MAGIC;
    }
    ~FolderReader() {
        if (dir_ != nullptr) {
            ::closedir(dir_);
        }
    }
    FolderReader(const FolderReader&) = delete;
    FolderReader& operator=(const FolderReader&) = delete;

    bool isOpen() const { return dir_ != nullptr; }

    // At least as many entries as the folder holds, told by its size (no entry of the file
    // systems met here takes less than 12 bytes); 0 when the size tells nothing. A list reserved
    // this long grows without copying itself, and the room it leaves unused is never touched.
    std::size_t entryCountBound() const {
        struct stat st {};
        if (::fstat(::dirfd(dir_), &st) != 0 || st.st_size <= 0) {
            return 0;
        }
        constexpr off_t kMost = off_t{1} << 18;
        return static_cast<std::size_t>(std::min(st.st_size / 12, kMost));
    }

    // The next entry; null at the end (errno 0) or on a read error (errno set).
    const dirent* next() {
        errno = 0;
        while (const dirent* entry = ::readdir(dir_)) {
            const std::string_view name = entry->d_name;
            if (name != "." && name != "..") {
                return entry;
            }
        }
        return nullptr;
    }

    EntryKind kind(const dirent& entry) const {
        return entryKind(path_, entry.d_name, entry.d_type);
    }
    bool hidden(const dirent& entry) const {
        return isHiddenOrSystem(path_, entry.d_name, fatVolume_);
    }

  private:
    std::string path_;
    DIR* dir_ = nullptr;
    bool fatVolume_ = false;
};

// Files opened relative to the folder's own handle: the kernel looks up the one name.
class PosixOpenFolder final : public OpenFolder {
  public:
    explicit PosixOpenFolder(int fd) : fd_(fd) {}
    ~PosixOpenFolder() override { ::close(fd_); }
    PosixOpenFolder(const PosixOpenFolder&) = delete;
    PosixOpenFolder& operator=(const PosixOpenFolder&) = delete;

    std::unique_ptr<FileStream> openForReading(const std::u16string& name) override {
        assignPathBytes(nameBytes_, name);
        const int fd = ::openat(fd_, nameBytes_.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            fail();
            return nullptr;
        }
        // The size from the end's offset, which costs the kernel less than a full stat; the
        // entry was listed as a file, and anything else in its place fails at the first read.
        const off_t size = ::lseek(fd, 0, SEEK_END);
        if (size < 0) {
            fail();
            ::close(fd);
            return nullptr;
        }
        return std::make_unique<PosixFileStream>(fd, size);
    }

  private:
    int fd_;
    std::string nameBytes_;  // the last name opened, as the system spells it
};

// flock: per open file, so two locks of one process exclude each other too, and the kernel drops
// it when the process dies.
class PosixFileLock final : public FileLock {
  public:
    explicit PosixFileLock(int fd) : fd_(fd) {}
    ~PosixFileLock() override { ::close(fd_); }
    PosixFileLock(const PosixFileLock&) = delete;
    PosixFileLock& operator=(const PosixFileLock&) = delete;

  private:
    int fd_;
};

class PosixFileSystem final : public FileSystem {
  public:
    std::vector<std::u16string> logicalDrives() override {
        std::vector<std::u16string> roots;
        for (const auto& volume : LinuxDrives().volumes()) {
            roots.push_back(pathFromBytes(LinuxDrives::rootOf(volume.mountPoint)));
        }
        return roots;
    }

    DriveType driveType(const std::u16string& root) override {
        const std::string wanted = LinuxDrives::rootOf(nativePath(root));
        for (const auto& volume : LinuxDrives().volumes()) {
            if (LinuxDrives::rootOf(volume.mountPoint) == wanted) {
                return volume.removable ? DriveType::Removable : DriveType::Fixed;
            }
        }
        return DriveType::NoRootDir;
    }

    VolumeFormat volumeFormat(const std::u16string& path) override {
        struct statfs volume {};
        if (::statfs(path.empty() ? "." : nativePath(path).c_str(), &volume) != 0) {
            fail();
            return VolumeFormat::Unknown;
        }
        switch (static_cast<unsigned long>(volume.f_type)) {
            case MSDOS_SUPER_MAGIC:  // vfat and msdos alike
                return VolumeFormat::Fat;
            case EXFAT_SUPER_MAGIC:
                return VolumeFormat::ExFat;
            case FUSE_SUPER_MAGIC:  // exfat-fuse, guestmount, ntfs-3g: the type lies beyond
                return VolumeFormat::Unknown;
            default:
                return VolumeFormat::Other;
        }
    }

    std::optional<std::vector<std::u16string>> findFiles(const std::u16string& folder) override {
        FolderReader reader(folder);
        if (!reader.isOpen()) {
            fail();
            return std::nullopt;
        }
        std::vector<std::u16string> names;
        names.reserve(reader.entryCountBound());
        while (const dirent* entry = reader.next()) {
            if (reader.kind(*entry) == EntryKind::File && !reader.hidden(*entry)) {
                names.push_back(pathFromBytes(entry->d_name));
            }
        }
        if (errno == 0 && names.empty()) {
            errno = ENOENT;
        }
        if (errno != 0) {
            fail();
            return std::nullopt;
        }
        return names;
    }

    std::optional<std::vector<DirectoryEntry>> listFolder(const std::u16string& folder) override {
        FolderReader reader(folder);
        if (!reader.isOpen()) {
            fail();
            return std::nullopt;
        }
        std::vector<DirectoryEntry> entries;
        entries.reserve(reader.entryCountBound());
        while (const dirent* entry = reader.next()) {
            DirectoryEntry item;
            item.name = pathFromBytes(entry->d_name);
            item.kind = reader.kind(*entry);
            item.hidden = reader.hidden(*entry);
            entries.push_back(std::move(item));
        }
        if (errno != 0) {
            fail();
            return std::nullopt;
        }
        return entries;
    }

    bool fileExists(const std::u16string& path) override { return isRegularFile(nativePath(path)); }

    bool moveFile(const std::u16string& from, const std::u16string& to) override {
        const std::string source = nativePath(from);
        const std::string target = nativePath(to);
        const std::string targetFolder = target.substr(0, target.rfind('/') + 1);
        if (!noReplaceRefusedIn(targetFolder)) {
            if (::renameat2(AT_FDCWD, source.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) ==
                0) {
                return true;
            }
            if (errno == EEXIST && sameFile(source, target)) {
                // A change of letter case only, on a volume that ignores case.
                return ::rename(source.c_str(), target.c_str()) == 0 || fail();
            }
            if (errno != EINVAL && errno != ENOSYS) {
                return fail();
            }
            rememberNoReplaceRefused(targetFolder);
        }
        // The file system cannot refuse a replace for us (FUSE answers EINVAL): look first. A
        // missing source is the rename's own ENOENT.
        struct stat st {};
        if (::lstat(target.c_str(), &st) == 0 && !sameFile(source, target)) {
            errno = EEXIST;
            return fail();
        }
        return ::rename(source.c_str(), target.c_str()) == 0 || fail();
    }

    bool replaceFile(const std::u16string& from, const std::u16string& to) override {
        const std::string target = nativePath(to);
        struct stat st {};
        if (::lstat(target.c_str(), &st) == 0 && isReadOnlyFile(st)) {
            errno = EACCES;
            return fail();
        }
        return ::rename(nativePath(from).c_str(), target.c_str()) == 0 || fail();
    }

    bool deleteFile(const std::u16string& path) override {
        const std::string native = nativePath(path);
        struct stat st {};
        if (::lstat(native.c_str(), &st) != 0) {
            return fail();
        }
        if (isReadOnlyFile(st)) {
            errno = EACCES;
            return fail();
        }
        if (!S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode)) {
            errno = EISDIR;
            return fail();
        }
        return ::unlink(native.c_str()) == 0 || fail();
    }

    bool copyAttributes(const std::u16string& from, const std::u16string& to) override {
        struct stat st {};
        if (::stat(nativePath(from).c_str(), &st) != 0) {
            return fail();
        }
        return ::chmod(nativePath(to).c_str(), st.st_mode & 07777) == 0 || fail();
    }

    bool folderExists(const std::u16string& path) override {
        struct stat st {};
        return ::stat(nativePath(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    }

    PathKind pathKind(const std::u16string& path) override {
        std::string native = nativePath(path);
        while (native.size() > 1 && native.back() == '/') {
            native.pop_back();
        }
        struct stat st {};
        if (::lstat(native.c_str(), &st) != 0) {
            return PathKind::Missing;
        }
        if (S_ISLNK(st.st_mode)) {
            return PathKind::Redirect;
        }
        if (S_ISREG(st.st_mode)) {
            return PathKind::File;
        }
        if (!S_ISDIR(st.st_mode)) {
            return PathKind::Other;
        }
        // A folder another volume is mounted on lies on another device than its parent.
        const std::size_t slash = native.rfind('/');
        const std::string parent = slash == std::string::npos ? "."
                                   : slash == 0               ? "/"
                                                              : native.substr(0, slash);
        struct stat above {};
        if (::stat(parent.c_str(), &above) == 0 && above.st_dev != st.st_dev) {
            return PathKind::Redirect;
        }
        return PathKind::Folder;
    }

    bool createFolder(const std::u16string& path) override {
        return ::mkdir(nativePath(path).c_str(), 0777) == 0 || fail();
    }

    bool removeFolder(const std::u16string& path) override {
        return ::rmdir(nativePath(path).c_str()) == 0 || fail();
    }

    bool flushFolder(const std::u16string& folder) override {
        const int fd = ::open(nativePath(folder).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) {
            return fail();
        }
        // Some file systems refuse fsync on a folder (EINVAL); syncfs still pushes its entries.
        const bool entries = ::fsync(fd) == 0 || errno == EINVAL || errno == EROFS;
        if (!entries) {
            fail();
        }
        const bool volume = ::syncfs(fd) == 0 || fail();
        ::close(fd);
        return entries && volume;
    }

    std::unique_ptr<FileStream> openFile(const std::u16string& path, OpenMode mode) override {
        // A file is changed only under its own one name: a link is not followed (ELOOP), and a
        // file with other names elsewhere is refused (EMLINK) before anything changes. Reading
        // follows links, for files the user names outside a card. A pipe or device never makes
        // the open wait (O_NONBLOCK): it is refused below as no ordinary file.
        int flags = O_CLOEXEC | O_NONBLOCK | (mode == OpenMode::Read ? 0 : O_NOFOLLOW);
        switch (mode) {
            case OpenMode::Read:
            case OpenMode::ReadNoFollow:
                flags |= O_RDONLY;
                break;
            case OpenMode::ReadWrite:
                flags |= O_RDWR;
                break;
            case OpenMode::Create:
                flags |= O_RDWR | O_CREAT | O_TRUNC;
                break;
            case OpenMode::CreateNew:
                flags |= O_RDWR | O_CREAT | O_EXCL;
                break;
        }
        const std::string native = nativePath(path);
        if (mode == OpenMode::ReadWrite || mode == OpenMode::Create) {
            // Looked at before the open, since Create's O_TRUNC would already empty the file.
            struct stat st {};
            if (::lstat(native.c_str(), &st) == 0 && (isReadOnlyFile(st) || hasOtherNames(st))) {
                errno = isReadOnlyFile(st) ? EACCES : EMLINK;
                fail();
                return nullptr;
            }
        }
        const int fd = ::open(native.c_str(), flags, 0666);
        if (fd < 0) {
            fail();
            return nullptr;
        }
        struct stat st {};
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            ::close(fd);
            errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
            fail();
            return nullptr;
        }
        // Reads of an ordinary file wait for the medium as usual. F_SETFL changes only the status
        // flags, none of which the open set but this one: no need to ask for them first.
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
        if (opensForWriting(mode) && hasOtherNames(st)) {
            ::close(fd);  // a link made since the look above
            errno = EMLINK;
            fail();
            return nullptr;
        }
        return std::make_unique<PosixFileStream>(fd, st.st_size);
    }

    std::optional<std::string> readWhole(const std::u16string& path) override {
        // Neither the size nor the kind is asked: a pipe has none, and a folder fails its read.
        const int fd = ::open(nativePath(path).c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            fail();
            return std::nullopt;
        }
        std::string bytes;
        char block[64 * 1024];
        for (;;) {
            const ssize_t n = ::read(fd, block, sizeof block);
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n < 0) {
                fail();
                ::close(fd);
                return std::nullopt;
            }
            if (n == 0) {
                break;
            }
            bytes.append(block, static_cast<std::size_t>(n));
        }
        ::close(fd);
        return bytes;
    }

    std::unique_ptr<OpenFolder> openFolder(const std::u16string& folder) override {
        const int fd = ::open(folder.empty() ? "." : nativePath(folder).c_str(),
                              O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) {
            fail();
            return nullptr;
        }
        return std::make_unique<PosixOpenFolder>(fd);
    }

    std::unique_ptr<FileLock> lockExclusive(const std::u16string& path) override {
        const int fd = ::open(nativePath(path).c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            fail();
            return nullptr;
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            fail();
            ::close(fd);
            return nullptr;
        }
        return std::make_unique<PosixFileLock>(fd);
    }

    std::optional<std::size_t> longestNameBytes(const std::u16string& folder) override {
        errno = 0;
        const long longest = ::pathconf(nativePath(folder).c_str(), _PC_NAME_MAX);
        if (longest <= 0) {
            fail();
            return std::nullopt;
        }
        return static_cast<std::size_t>(longest);
    }

    std::optional<std::u16string> volumeIdentity(const std::u16string& path) override {
        const auto identity = LinuxDrives().volumeIdentity(path.empty() ? "." : nativePath(path));
        if (!identity) {
            fail();
            return std::nullopt;
        }
        return pathFromBytes(*identity);
    }

    std::optional<std::uint64_t> freeBytes(const std::u16string& path) override {
        struct statvfs volume {};
        if (::statvfs(path.empty() ? "." : nativePath(path).c_str(), &volume) != 0) {
            fail();
            return std::nullopt;
        }
        return static_cast<std::uint64_t>(volume.f_bavail) * volume.f_frsize;
    }

    int lastError() const override { return t_lastError; }
    void setLastError(int code) override { t_lastError = code; }

    ErrorKind errorKind(int code) const override { return errorKindOf(code, ErrorCodeKind::Posix); }

    std::u16string errorText(int code) const override {
        return errorMessage(code, ErrorCodeKind::Posix);
    }
};

}  // namespace

FileSystem& nativeFileSystem() {
    static PosixFileSystem fileSystem;
    return fileSystem;
}

}  // namespace cuiyu
