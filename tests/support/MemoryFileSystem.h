#pragma once
// A complete file system held in memory whose folders are FAT directories of 32-byte slots
// (FatDirectory), listed in the order of their entries' slots, with the placement rule of a
// chosen driver. Tests of the save job so run on every driver's rule without a VM. Needs no
// GoogleTest: fuzz targets use it too.
//
// Paths are UTF-16, '/'-separated and absolute ("/card/a.mp3"; a trailing separator is
// allowed; an empty path is "/"; '\\' separates too, as it does on Windows). Every folder directly
// under "/" is a volume root ("/card/"): like a FAT root it has no "." and ".." slots, and moves
// between two volumes fail (EXDEV). Deeper folders start with those two slots. Names match ignoring
// ASCII letter case (also Latin-1, Greek and Cyrillic case where setFoldsBeyondAscii says so, as
// Windows' FAT does) and keep the case they were created with.
//
// A move (also within one folder, also to another spelling of the same name) writes a new
// entry by the rule while the old one still holds its slots, then frees them, as vfat renames.
// replaceFile over an existing file keeps the target's entry (slots and name) and gives it the
// source's file, as a rename over an existing file does on vfat.
//
// Files are shared as on the players' home platform (every open lets others read, not write):
// an open for writing is refused (EBUSY) while the file is open, an open for reading while it
// is open for writing, and an open file is neither moved, replaced nor deleted.
//
// Streams must not outlive the file system. Calls are serialised by one lock, so a worker
// thread may use it beside the test's thread; lastError() is per thread.

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/FileSystem.h"
#include "tests/support/FatDirectory.h"

namespace cuiyu::test {

struct EntryOptions {
    bool hidden = false;    // hidden or system attribute
    bool readOnly = false;  // files only
};

// An entry as a test helper sees it.
struct EntryState {
    std::u16string name;
    bool folder = false;
    bool hidden = false;
    bool readOnly = false;
    std::string bytes;  // a file's
};

// Calls made through the FileSystem interface, failed ones included.
struct CallCounts {
    int moves = 0;
    int replaces = 0;
    int fileCreations = 0;  // opens with Create or CreateNew
    int folderCreations = 0;
    int deletions = 0;  // deleteFile
    int folderRemovals = 0;
    int opens = 0;  // all modes
    int folderFlushes = 0;
};

class MemoryFileSystem final : public FileSystem {
  public:
    explicit MemoryFileSystem(Placement placement = Placement::FirstFit);
    ~MemoryFileSystem() override;
    MemoryFileSystem(const MemoryFileSystem&) = delete;
    MemoryFileSystem& operator=(const MemoryFileSystem&) = delete;

    // The FileSystem interface.
    std::vector<std::u16string> logicalDrives() override;
    DriveType driveType(const std::u16string& root) override;
    // A volume's format is Fat, as its directories are, unless setVolumeFormat says otherwise.
    VolumeFormat volumeFormat(const std::u16string& path) override;
    std::optional<std::vector<std::u16string>> findFiles(const std::u16string& folder) override;
    std::optional<std::vector<DirectoryEntry>> listFolder(const std::u16string& folder) override;
    bool fileExists(const std::u16string& path) override;
    bool moveFile(const std::u16string& from, const std::u16string& to) override;
    bool replaceFile(const std::u16string& from, const std::u16string& to) override;
    bool deleteFile(const std::u16string& path) override;
    bool copyAttributes(const std::u16string& from, const std::u16string& to) override;
    bool folderExists(const std::u16string& path) override;
    bool createFolder(const std::u16string& path) override;
    bool removeFolder(const std::u16string& path) override;
    bool flushFolder(const std::u16string& folder) override;
    std::unique_ptr<FileStream> openFile(const std::u16string& path, OpenMode mode) override;
    int lastError() const override;
    void setLastError(int code) override { fail(code); }
    std::u16string errorText(int code) const override;
    // errno codes on every system, as lastError() gives them.
    ErrorKind errorKind(int code) const override;
    // Held per path (letter case ignored) until the lock object goes, as flock holds them.
    std::unique_ptr<FileLock> lockExclusive(const std::u16string& path) override;
    std::optional<std::size_t> longestNameBytes(const std::u16string& folder) override;

    // Settings.
    Placement placement() const { return placement_; }
    // AppendThenReuse only: slots per cluster (16: 512-byte clusters, so that reuse shows
    // after a few entries).
    void setSlotsPerCluster(int slotCount);
    // A fixed number of slots for the folder (a FAT16 root holds 512); a new entry that finds
    // no room fails with ENOSPC. 0 lifts the limit.
    void setSlotLimit(const std::u16string& folder, int slotCount);
    // By default the volume roots ("/card/"), in directory order, all removable.
    void setLogicalDrives(std::vector<std::u16string> roots);
    void setDriveType(const std::u16string& root, DriveType type);
    // A limit on names in UTF-8 bytes, as ext4 and tmpfs have (255), beside FAT's 255 units:
    // longer names are refused (ENAMETOOLONG) and longestNameBytes tells it. Unset: none.
    void setLongestNameBytes(std::optional<std::size_t> bytes) { longestNameBytes_ = bytes; }
    // What volumeFormat reports for a volume root ("/card/").
    void setVolumeFormat(const std::u16string& root, VolumeFormat format);
    // Whether "Äpfel.mp3" and "äpfel.mp3" are one name (Windows) or two (Linux vfat over UTF-8).
    // Set before any entry is made.
    void setFoldsBeyondAscii(bool folds) { foldsBeyondAscii_ = folds; }

    // Test helpers. Each places its entry by the rule, like a driver would, so that a test
    // builds a card in a given order; missing parent folders are made first. They throw
    // std::logic_error where the file system refuses.
    void addFile(const std::u16string& path, const std::string& bytes = {},
                 EntryOptions options = {});
    void addFolder(const std::u16string& path, EntryOptions options = {});
    void setAttributes(const std::u16string& path, EntryOptions options);
    // Throws std::logic_error when there is no such file.
    std::string bytes(const std::u16string& path) const;
    // A file or folder of that name.
    bool exists(const std::u16string& path) const;
    // All entry names of the folder (files, folders, hidden ones) in directory order: the order a
    // player plays, which under NewestFirstListing is not the order listFolder gives.
    std::vector<std::u16string> order(const std::u16string& folder) const;
    // The folder's entries in directory order with their attributes and bytes, in one pass.
    std::vector<EntryState> entries(const std::u16string& folder) const;
    // FirstFitListedNewestFirst: the card unmounted and mounted again, so that every folder is
    // listed in directory order until new entries come.
    void remount();
    // The folder's slots on one line (UTF-8), for failure messages (FatDirectory::map).
    std::string slotMap(const std::u16string& folder) const;
    CallCounts calls() const;
    void resetCalls();

  private:
    struct FileData;
    struct Node;
    struct Directory;
    class Stream;
    friend class Stream;

    enum class Order { Directory, Listing };

    Node* child(const Node& folder, std::u16string_view name) const;
    // nullptr with *error set when the path names nothing.
    Node* resolve(std::u16string_view path, int* error) const;
    // The folder that would hold `path`, and the entry's name in it.
    Node* parentOf(std::u16string_view path, std::u16string& name, int* error) const;
    const Node* volumeOf(const Node& folder) const;
    Node* insert(Node& folder, std::unique_ptr<Node> node, int firstSlot, int slotCount);
    std::unique_ptr<Node> detach(Node& node);
    // Each returns 0 or an errno code.
    int createEntry(Node& folder, const std::u16string& name, bool isFolder, EntryOptions options,
                    Node** made);
    int renameEntry(Node& source, Node& target, const std::u16string& name);
    std::vector<const Node*> entriesInOrder(const Directory& folder, Order order) const;
    static const Node* entryWithId(const Directory& folder, FatDirectory::EntryId id);
    void setSlotsPerCluster(Node& folder, int slotCount);
    bool fail(int code) const;
    // For the helpers: throws std::logic_error for an error other than 0.
    void check(int error, const char* what, std::u16string_view path) const;
    Node* makeFolders(std::u16string_view path);

    Placement placement_;
    int slotsPerCluster_ = 16;
    std::unique_ptr<Node> root_;
    FatDirectory::EntryId nextId_ = 2;  // 0 and 1 are the directory's own
    std::optional<std::vector<std::u16string>> drives_;
    std::map<std::u16string, DriveType> driveTypes_;
    std::map<std::u16string, VolumeFormat> volumeFormats_;
    CallCounts calls_;
    std::optional<std::size_t> longestNameBytes_;
    bool foldsBeyondAscii_ = false;
    std::shared_ptr<std::set<std::u16string>> locks_ = std::make_shared<std::set<std::u16string>>();
    mutable std::map<std::thread::id, int> lastErrors_;
    mutable std::recursive_mutex lock_;
};

}  // namespace cuiyu::test
