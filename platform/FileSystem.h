#pragma once
// The file services the core needs from the operating system, behind one interface so that
// tests can put a recording or fault-injecting implementation in the native one's place.
// Paths are UTF-16 texts; a device root ends with the path separator.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ErrorKind.h"

namespace cuiyu {

#ifdef _WIN32
inline constexpr char16_t kPathSeparator = u'\\';
#else
inline constexpr char16_t kPathSeparator = u'/';
#endif

enum class SeekOrigin { Begin, Current, End };

enum class OpenMode {
    Read,       // existing file, read only
    ReadWrite,  // existing file
    Create,     // makes the file or empties an existing one; read and write
    CreateNew,  // makes the file; fails when the name exists (never destroys a file)
    // Existing file, read only, only where the name itself is an ordinary file: a link is not
    // followed (the program's own files on the card, which nothing may lead elsewhere).
    ReadNoFollow,
};

// Whether a stream of this mode may write.
inline bool opensForWriting(OpenMode mode) {
    return mode != OpenMode::Read && mode != OpenMode::ReadNoFollow;
}

enum class DriveType { Unknown, NoRootDir, Removable, Fixed, Remote, CdRom, RamDisk };

// The file system a folder lies on, as far as the order of its entries goes: FAT and exFAT keep
// the entries in the order they were written, which is what a player plays; others (ext4, tmpfs,
// NTFS) sort or hash them. Unknown where the system does not tell (a FUSE mount).
enum class VolumeFormat { Unknown, Fat, ExFat, Other };

// One entry of a folder as its directory holds it.
enum class EntryKind { File, Folder, Other };

// What a path names, looked at without following it.
enum class PathKind {
    Missing,
    File,
    Folder,
    Redirect,  // a link, junction or mount point: it leads somewhere else
    Other,     // a device, pipe or socket
};

struct DirectoryEntry {
    std::u16string name;
    EntryKind kind = EntryKind::File;  // Other: a link, device or pipe (never on a card)
    bool hidden = false;               // hidden or system (FAT attributes; a leading dot elsewhere)

    friend bool operator==(const DirectoryEntry&, const DirectoryEntry&) = default;
};

class FileStream {
  public:
    virtual ~FileStream() = default;

    virtual bool seek(std::int64_t offset, SeekOrigin origin) = 0;
    virtual std::int64_t position() const = 0;
    // -1 when the size cannot be told.
    virtual std::int64_t size() = 0;
    // May return fewer bytes than asked near the end; 0 at the end or on failure.
    virtual std::size_t read(void* buffer, std::size_t count) = 0;
    // All bytes or failure.
    virtual bool write(const void* buffer, std::size_t count) = 0;
    // Cuts (or extends) the file in place; the position is left where it was.
    virtual bool setSize(std::int64_t size) = 0;
    // Copies count bytes from source's position to this stream's position, advancing both.
    virtual bool copyFrom(FileStream& source, std::int64_t count) = 0;
    // Pushes written data to the medium.
    virtual bool flush() = 0;

    bool readExact(void* buffer, std::size_t count) { return read(buffer, count) == count; }
};

// A folder held open while the object lives, whose files are then opened by their names alone:
// the system looks up one name rather than walking the whole path again (a listing opens every
// track of the card's root).
class OpenFolder {
  public:
    virtual ~OpenFolder() = default;
    // Opens the file named `name` directly inside the folder, as openFile(folder + name,
    // OpenMode::Read) does; nullptr when it cannot. A folder or pipe put in the file's place since
    // the folder was listed may open and then fail at its first read.
    virtual std::unique_ptr<FileStream> openForReading(const std::u16string& name) = 0;
};

// An exclusive advisory lock, held while the object lives (see FileSystem::lockExclusive).
class FileLock {
  public:
    virtual ~FileLock() = default;
};

class FileSystem {
  public:
    virtual ~FileSystem() = default;

    // Roots of all mounted volumes, in the system's order.
    virtual std::vector<std::u16string> logicalDrives() = 0;
    virtual DriveType driveType(const std::u16string& root) = 0;
    // The file system of the volume that holds `path` (a folder or a file).
    virtual VolumeFormat volumeFormat(const std::u16string& path) = 0;

    // Names of the folder's ordinary files (no folders, no hidden or system entries), in the
    // file system's own directory order. nullopt when the search finds no entry at all or the
    // folder cannot be read. An empty folder text means the current working folder.
    virtual std::optional<std::vector<std::u16string>> findFiles(const std::u16string& folder) = 0;
    // Every entry of the folder but "." and "..", files and folders, hidden ones included, in the
    // file system's directory order. An empty folder gives an empty list; nullopt only when the
    // folder cannot be read (lastError() tells why).
    virtual std::optional<std::vector<DirectoryEntry>> listFolder(const std::u16string& folder) = 0;

    virtual bool fileExists(const std::u16string& path) = 0;
    // Renames a directory entry within one volume. Never replaces an existing target.
    virtual bool moveFile(const std::u16string& from, const std::u16string& to) = 0;
    // Puts a finished file in place of another in one step (the rewrite of a tagged file).
    // Refuses a read-only target, as deleteFile does.
    virtual bool replaceFile(const std::u16string& from, const std::u16string& to) = 0;
    virtual bool deleteFile(const std::u16string& path) = 0;
    // Gives `to` the permission bits of `from`, where the platform has them.
    virtual bool copyAttributes(const std::u16string& from, const std::u16string& to) = 0;

    virtual bool folderExists(const std::u16string& path) = 0;
    // What `path` names, the entry itself: a link or a folder another volume is mounted on is a
    // Redirect, never what it leads to. Where the platform has no such entries, a file or a
    // folder as fileExists and folderExists tell.
    virtual PathKind pathKind(const std::u16string& path) {
        return folderExists(path) ? PathKind::Folder
               : fileExists(path) ? PathKind::File
                                  : PathKind::Missing;
    }
    virtual bool createFolder(const std::u16string& path) = 0;
    // Only an empty folder goes.
    virtual bool removeFolder(const std::u16string& path) = 0;
    // Pushes the folder's entries (renames, creations, removals) and the volume's pending writes
    // to the medium, so that a card pulled afterwards holds them. True where the platform offers
    // no such push.
    virtual bool flushFolder(const std::u16string& folder) = 0;

    // nullptr when the file cannot be opened; lastError() tells why. ReadWrite and Create refuse
    // a read-only file, as deleteFile does.
    virtual std::unique_ptr<FileStream> openFile(const std::u16string& path, OpenMode mode) = 0;
    // The whole of a file, read once from its start to its end without asking its size: an
    // ordinary file, or a pipe or device (what a shell's "<(…)" or /dev/stdin names). nullopt when
    // it cannot be opened or read (a folder cannot); lastError() tells why. Where the platform
    // opens no pipe: what openFile opens.
    virtual std::optional<std::string> readWhole(const std::u16string& path);
    // `folder` ends with the path separator, as a device root does, or is empty for the current
    // working folder. nullptr when the folder cannot be opened. Where the platform opens no file
    // by a folder's handle: each open goes through openFile with the joined path.
    virtual std::unique_ptr<OpenFolder> openFolder(const std::u16string& folder);

    // Takes an exclusive advisory lock named by the folder or file at `path`, held while the
    // returned object lives, without waiting. nullptr when another holder has it (another process,
    // or another lock object of this one; lastError() is then of kind LockHeld) or the path cannot
    // be opened. A holder that dies gives its lock up. Where the platform has no such lock: a lock
    // that holds nothing.
    virtual std::unique_ptr<FileLock> lockExclusive(const std::u16string& path) {
        (void)path;
        return std::make_unique<FileLock>();
    }
    // The longest file name the folder's file system takes, in bytes of the platform's path
    // encoding (UTF-8 on Linux); nullopt when the system does not tell.
    virtual std::optional<std::size_t> longestNameBytes(const std::u16string& folder) {
        (void)folder;
        return std::nullopt;
    }

    // The bytes still free for new data on the volume that holds `path`; nullopt when the system
    // does not tell.
    virtual std::optional<std::uint64_t> freeBytes(const std::u16string& path) {
        (void)path;
        return std::nullopt;
    }

    // What tells the volume that holds `path` from any other one, the same card put in again
    // included: the file system's serial number or UUID where the system tells it. Texts compare
    // equal for one volume. nullopt when the path cannot be looked at or the system tells nothing.
    virtual std::optional<std::u16string> volumeIdentity(const std::u16string& path) {
        (void)path;
        return std::nullopt;
    }

    // The system's code of this thread's last failed operation (errno or GetLastError).
    virtual int lastError() const = 0;
    // Sets what lastError() tells: 0 before a step whose failure may tell no code of its own, or
    // a step's own code put back after the clean-up calls that followed it (KeepLastError).
    virtual void setLastError(int code) = 0;
    // What a code of lastError() means; the core decides by this, never by the code's number.
    virtual ErrorKind errorKind(int code) const = 0;
    // The words for an error code in the user's error boxes: a Chinese reason for the common ones,
    // the system's text for the rest, and the code (see ErrorText.h).
    virtual std::u16string errorText(int code) const = 0;
};

// The clean-up after a failed step (a temporary file deleted, bytes put back) may fail as well;
// its caller is to read the step's own code from lastError(), not the clean-up's, so the code
// there when the object is made is put back when it goes.
class KeepLastError {
  public:
    explicit KeepLastError(FileSystem& fs) : fs_(fs), code_(fs.lastError()) {}
    ~KeepLastError() { fs_.setLastError(code_); }
    KeepLastError(const KeepLastError&) = delete;
    KeepLastError& operator=(const KeepLastError&) = delete;

  private:
    FileSystem& fs_;
    const int code_;
};

// The names findFiles gives from a folder's entries: ordinary files that are neither hidden nor
// system files, in directory order.
inline std::vector<std::u16string> ordinaryFileNames(std::vector<DirectoryEntry> entries) {
    std::vector<std::u16string> names;
    for (auto& entry : entries) {
        if (entry.kind == EntryKind::File && !entry.hidden) {
            names.push_back(std::move(entry.name));
        }
    }
    return names;
}

// The operating system's file services; stateless apart from the per-thread last error.
FileSystem& nativeFileSystem();

}  // namespace cuiyu
