// The native file services on Windows: Win32 wide-character calls, shared read access while a
// file is open, and moves that never replace.

#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/ErrorText.h"
#include "platform/FileSystem.h"

namespace cuiyu {

namespace {

thread_local int t_lastError = 0;

bool fail() {
    t_lastError = static_cast<int>(GetLastError());
    return false;
}

const wchar_t* wide(const std::u16string& path) {
    return reinterpret_cast<const wchar_t*>(path.c_str());
}

// ERROR_STOPPED_ON_SYMLINK, which not every SDK's headers name.
constexpr DWORD kStoppedOnSymlink = 681;

// Why an open file must not be written: a reparse point (ERROR_STOPPED_ON_SYMLINK) or a file with
// more than one hard link (ERROR_TOO_MANY_LINKS); ERROR_SUCCESS when it may.
DWORD linkRefusal(HANDLE handle) {
    BY_HANDLE_FILE_INFORMATION information{};
    if (!GetFileInformationByHandle(handle, &information)) {
        return GetLastError();
    }
    if ((information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        return kStoppedOnSymlink;
    }
    return information.nNumberOfLinks > 1 ? ERROR_TOO_MANY_LINKS : ERROR_SUCCESS;
}

// Why a file opened for reading by its own name is none to read: a reparse point, or a pipe or
// device; ERROR_SUCCESS when it is an ordinary file.
DWORD notAnOrdinaryFile(HANDLE handle) {
    if (GetFileType(handle) != FILE_TYPE_DISK) {
        return ERROR_INVALID_PARAMETER;
    }
    BY_HANDLE_FILE_INFORMATION information{};
    if (!GetFileInformationByHandle(handle, &information)) {
        return GetLastError();
    }
    return (information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 ? kStoppedOnSymlink
                                                                              : ERROR_SUCCESS;
}

// Windows itself refuses to write, replace or delete a read-only file; Wine run as root does not
// (it keeps the attribute as Unix write bits, which root passes). Asked first, so that both
// refuse alike, with Windows' code.
bool refusedAsReadOnly(const std::u16string& path) {
    const DWORD attributes = GetFileAttributesW(wide(path));
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_READONLY) == 0) {
        return false;
    }
    SetLastError(ERROR_ACCESS_DENIED);
    return true;
}

class WindowsFileStream final : public FileStream {
  public:
    explicit WindowsFileStream(HANDLE handle) : handle_(handle) {}
    ~WindowsFileStream() override { CloseHandle(handle_); }
    WindowsFileStream(const WindowsFileStream&) = delete;
    WindowsFileStream& operator=(const WindowsFileStream&) = delete;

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
            SetLastError(ERROR_NEGATIVE_SEEK);
            return fail();
        }
        position_ = base + offset;
        return true;
    }

    std::int64_t position() const override { return position_; }

    std::int64_t size() override {
        LARGE_INTEGER value{};
        if (!GetFileSizeEx(handle_, &value)) {
            fail();
            return -1;
        }
        return value.QuadPart;
    }

    std::size_t read(void* buffer, std::size_t count) override {
        if (!moveTo(position_)) {
            return 0;
        }
        auto* out = static_cast<char*>(buffer);
        std::size_t done = 0;
        while (done < count) {
            const DWORD want = static_cast<DWORD>(std::min<std::size_t>(count - done, 1u << 30));
            DWORD got = 0;
            if (!ReadFile(handle_, out + done, want, &got, nullptr)) {
                fail();
                break;
            }
            if (got == 0) {
                break;
            }
            done += got;
        }
        position_ += static_cast<std::int64_t>(done);
        return done;
    }

    bool write(const void* buffer, std::size_t count) override {
        if (!moveTo(position_)) {
            return false;
        }
        const auto* in = static_cast<const char*>(buffer);
        std::size_t done = 0;
        while (done < count) {
            const DWORD want = static_cast<DWORD>(std::min<std::size_t>(count - done, 1u << 30));
            DWORD put = 0;
            if (!WriteFile(handle_, in + done, want, &put, nullptr) || put == 0) {
                position_ += static_cast<std::int64_t>(done);
                return fail();
            }
            done += put;
        }
        position_ += static_cast<std::int64_t>(done);
        return true;
    }

    bool setSize(std::int64_t newSize) override {
        if (!moveTo(newSize)) {
            return false;
        }
        return SetEndOfFile(handle_) || fail();
    }

    bool copyFrom(FileStream& source, std::int64_t count) override {
        constexpr std::size_t kBlock = 1 << 20;
        std::vector<char> block(static_cast<std::size_t>(std::min<std::int64_t>(count, kBlock)));
        std::int64_t left = count;
        while (left > 0) {
            const auto want = static_cast<std::size_t>(std::min<std::int64_t>(left, kBlock));
            if (source.read(block.data(), want) != want) {
                SetLastError(ERROR_HANDLE_EOF);
                return fail();
            }
            if (!write(block.data(), want)) {
                return false;
            }
            left -= static_cast<std::int64_t>(want);
        }
        return true;
    }

    bool flush() override { return FlushFileBuffers(handle_) || fail(); }

  private:
    bool moveTo(std::int64_t offset) {
        LARGE_INTEGER distance{};
        distance.QuadPart = offset;
        return SetFilePointerEx(handle_, distance, nullptr, FILE_BEGIN) || fail();
    }

    HANDLE handle_;
    std::int64_t position_ = 0;
};

// An open lock file that nobody else may open (see lockExclusive); the system closes it when its
// holder dies.
class WindowsFileLock final : public FileLock {
  public:
    explicit WindowsFileLock(HANDLE file) : file_(file) {}
    ~WindowsFileLock() override { CloseHandle(file_); }  // deletes the lock file too
    WindowsFileLock(const WindowsFileLock&) = delete;
    WindowsFileLock& operator=(const WindowsFileLock&) = delete;

  private:
    HANDLE file_;
};

class WindowsFileSystem final : public FileSystem {
  public:
    std::vector<std::u16string> logicalDrives() override {
        wchar_t buffer[260] = {};
        const DWORD length = GetLogicalDriveStringsW(260, buffer);
        std::vector<std::u16string> roots;
        // Each entry: letter, colon, backslash, terminator.
        for (DWORD i = 0; i + 3 <= length && i + 3 < 260; i += 4) {
            roots.emplace_back(reinterpret_cast<const char16_t*>(buffer + i), 3);
        }
        return roots;
    }

    DriveType driveType(const std::u16string& root) override {
        switch (GetDriveTypeW(wide(root))) {
            case DRIVE_REMOVABLE:
                return DriveType::Removable;
            case DRIVE_FIXED:
                return DriveType::Fixed;
            case DRIVE_REMOTE:
                return DriveType::Remote;
            case DRIVE_CDROM:
                return DriveType::CdRom;
            case DRIVE_RAMDISK:
                return DriveType::RamDisk;
            case DRIVE_NO_ROOT_DIR:
                return DriveType::NoRootDir;
            default:
                return DriveType::Unknown;
        }
    }

    VolumeFormat volumeFormat(const std::u16string& path) override {
        wchar_t volume[MAX_PATH + 1] = {};
        wchar_t format[MAX_PATH + 1] = {};
        if (!GetVolumePathNameW(path.empty() ? L"." : wide(path), volume, MAX_PATH + 1) ||
            !GetVolumeInformationW(volume, nullptr, 0, nullptr, nullptr, nullptr, format,
                                   MAX_PATH + 1)) {
            fail();
            return VolumeFormat::Unknown;
        }
        const std::wstring name = format;
        if (name == L"FAT" || name == L"FAT32" || name == L"FAT12" || name == L"FAT16") {
            return VolumeFormat::Fat;
        }
        if (name == L"exFAT") {
            return VolumeFormat::ExFat;
        }
        return VolumeFormat::Other;
    }

    std::optional<std::vector<std::u16string>> findFiles(const std::u16string& folder) override {
        auto entries = listFolder(folder);
        if (!entries) {
            return std::nullopt;
        }
        std::vector<std::u16string> names = ordinaryFileNames(std::move(*entries));
        if (names.empty()) {
            SetLastError(ERROR_FILE_NOT_FOUND);
            fail();
            return std::nullopt;
        }
        return names;
    }

    std::optional<std::vector<DirectoryEntry>> listFolder(const std::u16string& folder) override {
        std::u16string pattern = folder;
        if (!pattern.empty() && pattern.back() != u'\\' && pattern.back() != u'/') {
            pattern += u'\\';
        }
        pattern += u"*";
        WIN32_FIND_DATAW data{};
        HANDLE search = FindFirstFileW(wide(pattern), &data);
        if (search == INVALID_HANDLE_VALUE) {
            if (GetLastError() == ERROR_FILE_NOT_FOUND) {
                return std::vector<DirectoryEntry>{};  // a root folder with no entry at all
            }
            fail();
            return std::nullopt;
        }
        std::vector<DirectoryEntry> entries;
        do {
            const std::u16string name(reinterpret_cast<const char16_t*>(data.cFileName));
            if (name == u"." || name == u"..") {
                continue;
            }
            DirectoryEntry entry;
            entry.name = name;
            // A reparse point (a symbolic link, a junction) is no file of a card: never followed.
            entry.kind =
                (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 ? EntryKind::Other
                : (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0   ? EntryKind::Folder
                                                                            : EntryKind::File;
            entry.hidden =
                (data.dwFileAttributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) != 0;
            entries.push_back(std::move(entry));
        } while (FindNextFileW(search, &data));
        const DWORD stopped = GetLastError();
        FindClose(search);
        if (stopped != ERROR_NO_MORE_FILES) {
            SetLastError(stopped);
            fail();
            return std::nullopt;
        }
        return entries;
    }

    bool fileExists(const std::u16string& path) override {
        const DWORD attributes = GetFileAttributesW(wide(path));
        return attributes != INVALID_FILE_ATTRIBUTES &&
               (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
    }

    bool moveFile(const std::u16string& from, const std::u16string& to) override {
        return MoveFileW(wide(from), wide(to)) || fail();
    }

    bool replaceFile(const std::u16string& from, const std::u16string& to) override {
        if (refusedAsReadOnly(to)) {
            return fail();
        }
        return MoveFileExW(wide(from), wide(to),
                           MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) ||
               fail();
    }

    bool deleteFile(const std::u16string& path) override {
        if (refusedAsReadOnly(path)) {
            return fail();
        }
        return DeleteFileW(wide(path)) || fail();
    }

    bool copyAttributes(const std::u16string& from, const std::u16string& to) override {
        const DWORD attributes = GetFileAttributesW(wide(from));
        if (attributes == INVALID_FILE_ATTRIBUTES) {
            return fail();
        }
        return SetFileAttributesW(wide(to), attributes) || fail();
    }

    bool folderExists(const std::u16string& path) override {
        const DWORD attributes = GetFileAttributesW(wide(path));
        return attributes != INVALID_FILE_ATTRIBUTES &&
               (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    }

    PathKind pathKind(const std::u16string& path) override {
        // Junctions, links and volume mount points are all reparse points.
        const DWORD attributes = GetFileAttributesW(wide(path));
        if (attributes == INVALID_FILE_ATTRIBUTES) {
            return PathKind::Missing;
        }
        if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
            return PathKind::Redirect;
        }
        return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? PathKind::Folder : PathKind::File;
    }

    bool createFolder(const std::u16string& path) override {
        return CreateDirectoryW(wide(path), nullptr) || fail();
    }

    bool removeFolder(const std::u16string& path) override {
        return RemoveDirectoryW(wide(path)) || fail();
    }

    // The folder's entries are pushed through a handle on the folder itself: backup semantics
    // let CreateFileW open a folder, and FlushFileBuffers needs write access to it. A volume or
    // an account that refuses the handle or the push (Wine, a network drive) leaves the driver's
    // own write-behind, which is all that remains to do: no save fails for it. Only a folder
    // that is not there is a failure.
    bool flushFolder(const std::u16string& folder) override {
        HANDLE handle = CreateFileW(wide(folder), GENERIC_READ | GENERIC_WRITE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        if (handle == INVALID_HANDLE_VALUE) {
            const DWORD error = GetLastError();
            return (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND) || fail();
        }
        FlushFileBuffers(handle);
        CloseHandle(handle);
        return true;
    }

    std::unique_ptr<FileStream> openFile(const std::u16string& path, OpenMode mode) override {
        DWORD access = GENERIC_READ;
        DWORD disposition = OPEN_EXISTING;
        switch (mode) {
            case OpenMode::Read:
            case OpenMode::ReadNoFollow:
                break;
            case OpenMode::ReadWrite:
                access |= GENERIC_WRITE;
                break;
            case OpenMode::Create:
                access |= GENERIC_WRITE;
                disposition = CREATE_ALWAYS;
                break;
            case OpenMode::CreateNew:
                access |= GENERIC_WRITE;
                disposition = CREATE_NEW;
                break;
        }
        if (opensForWriting(mode) && mode != OpenMode::CreateNew && refusedAsReadOnly(path)) {
            fail();
            return nullptr;
        }
        // A file is changed only under its own one name: a reparse point is opened itself, not
        // followed, and refused, as is a file with other hard links. Create looks first, since
        // its open already empties the file.
        const bool writing = opensForWriting(mode);
        const bool ownName = mode != OpenMode::Read;  // not through a reparse point
        if (mode == OpenMode::Create) {
            HANDLE existing =
                CreateFileW(wide(path), FILE_READ_ATTRIBUTES,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
            if (existing != INVALID_HANDLE_VALUE) {
                const DWORD refusal = linkRefusal(existing);
                CloseHandle(existing);
                if (refusal != ERROR_SUCCESS) {
                    SetLastError(refusal);
                    fail();
                    return nullptr;
                }
            }
        }
        // While a file is open for writing, others may read it but not write it. A reader lets
        // a writer in: the in-place cut of a tag reads and writes one file through two streams.
        const DWORD share = writing ? FILE_SHARE_READ : FILE_SHARE_READ | FILE_SHARE_WRITE;
        HANDLE handle = CreateFileW(
            wide(path), access, share, nullptr, disposition,
            FILE_ATTRIBUTE_NORMAL | (ownName ? FILE_FLAG_OPEN_REPARSE_POINT : 0), nullptr);
        if (handle == INVALID_HANDLE_VALUE) {
            fail();
            return nullptr;
        }
        DWORD refusal = writing ? linkRefusal(handle) : ERROR_SUCCESS;
        if (mode == OpenMode::ReadNoFollow) {
            refusal = notAnOrdinaryFile(handle);
        }
        if (refusal != ERROR_SUCCESS) {
            CloseHandle(handle);
            SetLastError(refusal);
            fail();
            return nullptr;
        }
        return std::make_unique<WindowsFileStream>(handle);
    }

    std::unique_ptr<FileLock> lockExclusive(const std::u16string& path) override {
        // A file in the user's temporary folder, named after the identity of what `path` names
        // (volume serial and file index, so every spelling of the path meets), opened shared with
        // nobody: a second open fails even in the same thread, as a second flock does, and a
        // holder that dies closes it. A mutex would let its owning thread in twice.
        const HANDLE target =
            CreateFileW(wide(path), FILE_READ_ATTRIBUTES,
                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                        OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        if (target == INVALID_HANDLE_VALUE) {
            fail();
            return nullptr;
        }
        BY_HANDLE_FILE_INFORMATION identity{};
        const bool known = GetFileInformationByHandle(target, &identity) != 0;
        CloseHandle(target);
        if (!known) {
            fail();
            return nullptr;
        }
        wchar_t folder[MAX_PATH + 1] = {};
        const DWORD length = GetTempPathW(MAX_PATH + 1, folder);
        if (length == 0 || length > MAX_PATH) {
            fail();
            return nullptr;
        }
        char digits[32] = {};
        std::snprintf(digits, sizeof digits, "%08lx-%08lx%08lx",
                      static_cast<unsigned long>(identity.dwVolumeSerialNumber),
                      static_cast<unsigned long>(identity.nFileIndexHigh),
                      static_cast<unsigned long>(identity.nFileIndexLow));
        const std::wstring name = std::wstring(folder) + L"cuiyu-sorter-" +
                                  std::wstring(digits, digits + std::strlen(digits)) + L".lock";
        const HANDLE file =
            CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                        FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
        if (file == INVALID_HANDLE_VALUE) {
            if (GetLastError() == ERROR_SHARING_VIOLATION) {
                t_lastError = ERROR_LOCK_VIOLATION;  // read as ErrorKind::LockHeld
            } else {
                fail();
            }
            return nullptr;
        }
        return std::make_unique<WindowsFileLock>(file);
    }

    std::optional<std::u16string> volumeIdentity(const std::u16string& path) override {
        wchar_t volume[MAX_PATH + 1] = {};
        DWORD serial = 0;
        if (!GetVolumePathNameW(path.empty() ? L"." : wide(path), volume, MAX_PATH + 1) ||
            !GetVolumeInformationW(volume, nullptr, 0, &serial, nullptr, nullptr, nullptr, 0)) {
            fail();
            return std::nullopt;
        }
        // The serial number the format wrote: a card keeps it under any drive letter.
        std::u16string text = u"serial:";
        for (int shift = 28; shift >= 0; shift -= 4) {
            text += u"0123456789ABCDEF"[(serial >> shift) & 0xF];
        }
        return text;
    }

    std::optional<std::uint64_t> freeBytes(const std::u16string& path) override {
        ULARGE_INTEGER available{};
        if (!GetDiskFreeSpaceExW(wide(path), &available, nullptr, nullptr)) {
            fail();
            return std::nullopt;
        }
        return static_cast<std::uint64_t>(available.QuadPart);
    }

    int lastError() const override { return t_lastError; }
    void setLastError(int code) override { t_lastError = code; }

    ErrorKind errorKind(int code) const override {
        return errorKindOf(code, ErrorCodeKind::Windows);
    }

    std::u16string errorText(int code) const override {
        return errorMessage(code, ErrorCodeKind::Windows);
    }
};

}  // namespace

FileSystem& nativeFileSystem() {
    static WindowsFileSystem fileSystem;
    return fileSystem;
}

}  // namespace cuiyu
