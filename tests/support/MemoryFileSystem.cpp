/*
 * Keeps a tree of folders and files in memory and answers file system calls on it with the
 * refusals and entry order of a FAT card. The folders directly under "/" stand for volumes. Each
 * folder holds its nodes next to a FatDirectory that places their ids in slots, and the two are
 * changed together by insert() and detach(). Paths are resolved part by part, and failures are
 * errno codes kept per thread. Tests build the tree with set-up calls that throw instead, and
 * streams share the file's bytes and open counts with its node. One recursive mutex guards the
 * tree, so a locked method can call another.
 */
#include "tests/support/MemoryFileSystem.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string_view>
#include <unordered_map>

#include "platform/Text.h"

namespace cuiyu::test {

namespace {

constexpr std::int64_t kMaxFileSize = 0xFFFFFFFF;  // FAT's bound on one file
// Counted in UTF-16 units; the limit in longestNameBytes_ is a separate one, counted in encoded
// bytes.
constexpr std::size_t kMaxNameLength = 255;
constexpr std::int64_t kCopyBlock = 1 << 20;  // as the native streams copy

char16_t upper(char16_t c) {
    return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - u'a' + u'A') : c;
}

// The upper case of the letters of Latin-1, Greek and Cyrillic too, as the up-case table of
// Windows' FAT has them ("ä" is "Ä").
char16_t upperBeyondAscii(char16_t c) {
    const auto shifted = [c](int by) { return static_cast<char16_t>(c - by); };
    // Three ranges lie 0x20 above their capitals, so U+0430 becomes U+0410. Left out are U+00F7,
    // the division sign, which is no letter, and U+03C2, the final sigma, which has no capital
    // 0x20 below it.
    if ((c >= 0xE0 && c <= 0xFE && c != 0xF7) || (c >= 0x3B1 && c <= 0x3C9 && c != 0x3C2) ||
        (c >= 0x430 && c <= 0x44F)) {
        return shifted(0x20);
    }
    // This Cyrillic row lies 0x50 above its capitals: U+0451 becomes U+0401.
    if (c >= 0x450 && c <= 0x45F) {
        return shifted(0x50);
    }
    return upper(c);
}

bool sameName(std::u16string_view a, std::u16string_view b, bool foldBeyondAscii) {
    const auto fold = foldBeyondAscii ? upperBeyondAscii : upper;
    // Folding maps one unit to one unit, so names of different length cannot match, and the size
    // test also keeps std::equal within b.
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(),
                      [fold](char16_t x, char16_t y) { return fold(x) == fold(y); });
}

// Either separator: the core joins names with the platform's own, '\\' on Windows.
constexpr std::u16string_view kSeparators = u"/\\";

// The next non-empty part of a separated path from *start on, which moves past it; empty at the
// end.
std::u16string_view nextPart(std::u16string_view path, std::size_t* start) {
    // Empty parts are skipped, so "//a/b" gives "a" and leaves *start at 4, one past the
    // separator. After a last part without a separator *start is one past the end of the path,
    // which ends the next call at once.
    while (*start < path.size()) {
        std::size_t end = path.find_first_of(kSeparators, *start);
        if (end == std::u16string_view::npos) {
            end = path.size();
        }
        const std::u16string_view part = path.substr(*start, end - *start);
        *start = end + 1;
        if (!part.empty()) {
            return part;
        }
    }
    return {};
}

std::vector<std::u16string> components(std::u16string_view path) {
    std::vector<std::u16string> parts;
    std::size_t start = 0;
    for (auto part = nextPart(path, &start); !part.empty(); part = nextPart(path, &start)) {
        parts.emplace_back(part);
    }
    return parts;
}

// The path up to its last part, and that part ("" for "/").
std::pair<std::u16string_view, std::u16string_view> splitLast(std::u16string_view path) {
    // Trailing separators go first, so "/card/a/" splits into "/card" and "a", just as "/card/a"
    // does. A single part such as "/card" leaves an empty parent path, which resolve() takes as
    // "/".
    while (!path.empty() && kSeparators.find(path.back()) != std::u16string_view::npos) {
        path.remove_suffix(1);
    }
    const std::size_t slash = path.find_last_of(kSeparators);
    if (slash == std::u16string_view::npos) {
        return {std::u16string_view(), path};
    }
    return {path.substr(0, slash), path.substr(slash + 1)};
}

// 0, or why FAT refuses the name.
int nameError(std::u16string_view name) {
    if (name.empty() || name == u"." || name == u"..") {
        return EINVAL;
    }
    if (name.size() > kMaxNameLength) {
        return ENAMETOOLONG;
    }
    // Both separators are in the set, though a name cut from a path by splitLast() cannot hold
    // one.
    constexpr std::u16string_view kRefused = u"\"*/:<>?\\|";
    for (char16_t c : name) {
        if (c < 0x20 || kRefused.find(c) != std::u16string_view::npos) {
            return EINVAL;
        }
    }
    return 0;
}

}  // namespace

// A file's contents and its open counts. They are held apart from the node because streams share
// them, and because replaceFile() hands them from one entry to another.
struct MemoryFileSystem::FileData {
    std::string bytes;
    int readers = 0;
    int writers = 0;

    bool open() const { return readers + writers > 0; }
};

// One folder's contents, held twice: slots knows the order and place of the ids, entries owns the
// nodes in no order that callers see. An id in one must be in the other, or entriesInOrder()
// throws.
struct MemoryFileSystem::Directory {
    FatDirectory slots;
    std::vector<std::unique_ptr<Node>> entries;
};

// A file or a folder: exactly one of data and folder is set. parent is null for "/" and for a node
// between detach() and insert().
struct MemoryFileSystem::Node {
    std::u16string name;
    bool hidden = false;
    bool readOnly = false;
    std::shared_ptr<FileData> data;     // a file
    std::unique_ptr<Directory> folder;  // a folder
    Node* parent = nullptr;
    // The node's key in its parent's slots. insert() gives a fresh one each time, so a rename that
    // moves the entry changes it and a rename in place keeps it.
    FatDirectory::EntryId id = 0;

    bool isFolder() const { return folder != nullptr; }
    // A folder has no data and thus never counts as open, even with open files inside it.
    bool isOpen() const { return data && data->open(); }
};

// A position over a file's shared bytes. The file system must outlive it, as even the destructor
// takes the owner's mutex.
class MemoryFileSystem::Stream final : public FileStream {
  public:
    Stream(MemoryFileSystem& owner, std::shared_ptr<FileData> data, bool writable)
        : owner_(owner), data_(std::move(data)), writable_(writable) {
        // Takes no lock itself: openFile() builds the stream while holding the mutex, after
        // checking these same counts.
        ++(writable_ ? data_->writers : data_->readers);
    }
    ~Stream() override {
        std::lock_guard guard(owner_.lock_);
        --(writable_ ? data_->writers : data_->readers);
    }
    Stream(const Stream&) = delete;
    Stream& operator=(const Stream&) = delete;

    bool seek(std::int64_t offset, SeekOrigin origin) override {
        std::lock_guard guard(owner_.lock_);
        std::int64_t base = 0;
        if (origin == SeekOrigin::Current) {
            base = position_;
        } else if (origin == SeekOrigin::End) {
            base = static_cast<std::int64_t>(data_->bytes.size());
        }
        std::int64_t target = 0;
        // The position changes only once the target is known to be valid. One past the end is
        // allowed: reads there give 0 bytes, and a write fills the gap with zeros.
        if (__builtin_add_overflow(base, offset, &target) || target < 0) {
            return owner_.fail(EINVAL);
        }
        position_ = target;
        return true;
    }

    std::int64_t position() const override { return position_; }

    std::int64_t size() override {
        std::lock_guard guard(owner_.lock_);
        return static_cast<std::int64_t>(data_->bytes.size());
    }

    std::size_t read(void* buffer, std::size_t count) override {
        std::lock_guard guard(owner_.lock_);
        const auto size = static_cast<std::int64_t>(data_->bytes.size());
        if (position_ >= size) {
            return 0;
        }
        // The end of the file cuts the read short without an error: with 10 bytes and position 8,
        // a request for 5 copies 2 and leaves the position at 10.
        const auto n = static_cast<std::size_t>(
            std::min<std::int64_t>(static_cast<std::int64_t>(count), size - position_));
        std::memcpy(buffer, data_->bytes.data() + position_, n);
        position_ += static_cast<std::int64_t>(n);
        return n;
    }

    bool write(const void* buffer, std::size_t count) override {
        std::lock_guard guard(owner_.lock_);
        if (!writable_) {
            return owner_.fail(EBADF);
        }
        // The first test keeps the cast and the subtraction in range for the second. At position
        // 4294967290 a write of 5 bytes just fits, ending at 4294967295, and one of 6 is refused
        // before a byte is changed.
        if (count > static_cast<std::uint64_t>(kMaxFileSize) ||
            position_ > kMaxFileSize - static_cast<std::int64_t>(count)) {
            return owner_.fail(EFBIG);
        }
        const std::int64_t end = position_ + static_cast<std::int64_t>(count);
        if (end > static_cast<std::int64_t>(data_->bytes.size())) {
            // resize() adds zero bytes, which is what a later read finds between the old end and a
            // position that was beyond it.
            data_->bytes.resize(static_cast<std::size_t>(end));
        }
        if (count > 0) {
            std::memcpy(data_->bytes.data() + position_, buffer, count);
        }
        position_ = end;
        return true;
    }

    bool setSize(std::int64_t size) override {
        std::lock_guard guard(owner_.lock_);
        if (!writable_) {
            return owner_.fail(EBADF);
        }
        if (size < 0) {
            return owner_.fail(EINVAL);
        }
        if (size > kMaxFileSize) {
            return owner_.fail(EFBIG);
        }
        // Growing adds zeros and shrinking drops the tail. The position stays, so after a cut it
        // can lie past the new end.
        data_->bytes.resize(static_cast<std::size_t>(size));
        return true;
    }

    bool copyFrom(FileStream& source, std::int64_t count) override {
        // Held over the whole copy, so no other thread changes the tree between two blocks. It
        // works only because the mutex is recursive: write() locks it again, as does the source
        // when it is a stream of this file system.
        std::lock_guard guard(owner_.lock_);
        if (count < 0) {
            return owner_.fail(EINVAL);
        }
        if (!writable_) {
            return owner_.fail(EBADF);
        }
        std::string block;
        // Copies from the source's current position to this stream's own, both moving on. 2.5 MiB
        // goes as blocks of 1, 1 and 0.5 MiB. A source that ends early gives EIO, and the blocks
        // written before stay in the file.
        for (std::int64_t left = count; left > 0;) {
            const auto want = static_cast<std::size_t>(std::min(left, kCopyBlock));
            block.resize(want);
            if (source.read(block.data(), want) != want) {
                return owner_.fail(EIO);
            }
            if (!write(block.data(), want)) {
                return false;
            }
            left -= static_cast<std::int64_t>(want);
        }
        return true;
    }

    // Writes go straight into the file's bytes, so nothing is waiting to be flushed.
    bool flush() override { return true; }

  private:
    MemoryFileSystem& owner_;
    std::shared_ptr<FileData> data_;
    bool writable_;
    std::int64_t position_ = 0;
};

// Starts with an empty "/". A volume comes into being as a folder made directly in it.
MemoryFileSystem::MemoryFileSystem(Placement placement)
    : placement_(placement), root_(std::make_unique<Node>()) {
    root_->folder = std::make_unique<Directory>(
        Directory{FatDirectory(placement, /*volumeRoot=*/true, slotsPerCluster_), {}});
}

// Defined here, where Node is complete: the unique_ptr to the root needs the full type to delete
// it.
MemoryFileSystem::~MemoryFileSystem() = default;

// Walks from "/" one part at a time; "" and "/" both give the root. *error is set only on failure:
// ENOENT for a missing part, ENOTDIR where a part follows a file, as in "/card/a.mp3/x". The names
// "." and ".." have no special meaning and are never found, since no entry can bear them.
MemoryFileSystem::Node* MemoryFileSystem::resolve(std::u16string_view path, int* error) const {
    Node* node = root_.get();
    std::size_t start = 0;
    for (auto part = nextPart(path, &start); !part.empty(); part = nextPart(path, &start)) {
        if (!node->isFolder()) {
            *error = ENOTDIR;
            return nullptr;
        }
        node = child(*node, part);
        if (node == nullptr) {
            *error = ENOENT;
            return nullptr;
        }
    }
    return node;
}

// Finds an entry by its folded name, so "a.mp3" also finds "A.MP3". The node passed in must be a
// folder.
MemoryFileSystem::Node* MemoryFileSystem::child(const Node& folder,
                                                std::u16string_view name) const {
    for (const auto& entry : folder.folder->entries) {
        if (sameName(entry->name, name, foldsBeyondAscii_)) {
            return entry.get();
        }
    }
    return nullptr;
}

// Splits off the last part and resolves the rest, for calls whose target need not exist yet. The
// name keeps the caller's spelling, which is what a new or renamed entry will show. EINVAL comes
// back only for a path without any part.
MemoryFileSystem::Node* MemoryFileSystem::parentOf(std::u16string_view path, std::u16string& name,
                                                   int* error) const {
    const auto [parentPath, last] = splitLast(path);
    if (last.empty()) {
        *error = EINVAL;  // "/" has no parent
        return nullptr;
    }
    name = last;
    Node* parent = resolve(parentPath, error);
    if (parent != nullptr && !parent->isFolder()) {
        *error = ENOTDIR;
        return nullptr;
    }
    return parent;
}

// Climbs to the node directly below "/": for "/card/a/b" that is "/card". Given the root it
// returns the root. Comparing two results tells whether a move crosses volumes.
const MemoryFileSystem::Node* MemoryFileSystem::volumeOf(const Node& folder) const {
    const Node* node = &folder;
    while (node->parent != nullptr && node->parent != root_.get()) {
        node = node->parent;
    }
    return node;
}

// The slots must be free, as found by a find() on this folder with no change to it in between. The
// returned pointer stays good when the vector grows, as the nodes themselves do not move.
MemoryFileSystem::Node* MemoryFileSystem::insert(Node& folder, std::unique_ptr<Node> node,
                                                 int firstSlot, int slots) {
    node->parent = &folder;
    node->id = nextId_++;
    folder.folder->slots.add(node->id, firstSlot, slots);
    folder.folder->entries.push_back(std::move(node));
    return folder.folder->entries.back().get();
}

// Takes the node out of both halves of its parent and hands over ownership. A caller that ignores
// the result destroys the node, with everything below it. The node must have a parent.
std::unique_ptr<MemoryFileSystem::Node> MemoryFileSystem::detach(Node& node) {
    Directory& directory = *node.parent->folder;
    directory.slots.remove(node.id);
    const auto it = std::find_if(directory.entries.begin(), directory.entries.end(),
                                 [&node](const auto& entry) { return entry.get() == &node; });
    std::unique_ptr<Node> owned = std::move(*it);
    directory.entries.erase(it);
    owned->parent = nullptr;
    return owned;
}

// Makes an entry and returns 0 or an errno code. The tree is changed only after the last check, so
// a failure leaves it as it was and *made untouched. options.readOnly counts for files alone.
int MemoryFileSystem::createEntry(Node& folder, const std::u16string& name, bool isFolder,
                                  EntryOptions options, Node** made) {
    if (const int error = nameError(name); error != 0) {
        return error;
    }
    if (longestNameBytes_ && pathToBytes(name).size() > *longestNameBytes_) {
        return ENAMETOOLONG;
    }
    // The test folds case, so "SONG.MP3" is refused beside "song.mp3".
    if (child(folder, name) != nullptr) {
        return EEXIST;
    }
    auto node = std::make_unique<Node>();
    node->name = name;
    node->hidden = options.hidden;
    const int slots = fatSlotsFor(name);
    const int first = folder.folder->slots.find(slots);
    if (first < 0) {
        return ENOSPC;
    }
    if (isFolder) {
        // A folder made in "/" is a volume, and its slots are set up as a volume root's; deeper
        // ones as ordinary folders.
        node->folder = std::make_unique<Directory>(Directory{
            FatDirectory(placement_, /*volumeRoot=*/&folder == root_.get(), slotsPerCluster_), {}});
    } else {
        node->readOnly = options.readOnly;
        node->data = std::make_shared<FileData>();
    }
    Node* inserted = insert(folder, std::move(node), first, slots);
    if (made != nullptr) {
        *made = inserted;
    }
    return 0;
}

// Joins the order kept by the slots with the nodes. Listing is the order folder listings are given
// in, Directory the one order() and entries() show. The map saves a search through all entries for
// every id.
std::vector<const MemoryFileSystem::Node*> MemoryFileSystem::entriesInOrder(const Directory& folder,
                                                                            Order order) const {
    std::unordered_map<FatDirectory::EntryId, const Node*> byId;
    for (const auto& entry : folder.entries) {
        byId.emplace(entry->id, entry.get());
    }
    std::vector<const Node*> entries;
    const auto ids = order == Order::Listing ? folder.slots.listing() : folder.slots.order();
    for (const FatDirectory::EntryId id : ids) {
        entries.push_back(byId.at(id));
    }
    return entries;
}

const MemoryFileSystem::Node* MemoryFileSystem::entryWithId(const Directory& folder,
                                                            FatDirectory::EntryId id) {
    for (const auto& entry : folder.entries) {
        if (entry->id == id) {
            return entry.get();
        }
    }
    return nullptr;
}

bool MemoryFileSystem::fail(int code) const {
    std::lock_guard guard(lock_);
    // Each thread has its own last error, so a failure in one does not change what lastError()
    // tells another. A success does not clear it.
    lastErrors_[std::this_thread::get_id()] = code;
    return false;
}

std::vector<std::u16string> MemoryFileSystem::logicalDrives() {
    std::lock_guard guard(lock_);
    // A list set by setLogicalDrives() wins over the tree. Otherwise each folder in "/" is a
    // drive, "card" being told as "/card/", and files there are passed over.
    if (drives_) {
        return *drives_;
    }
    std::vector<std::u16string> roots;
    for (const Node* entry : entriesInOrder(*root_->folder, Order::Listing)) {
        if (entry->isFolder()) {
            roots.push_back(u'/' + entry->name + u'/');
        }
    }
    return roots;
}

DriveType MemoryFileSystem::driveType(const std::u16string& root) {
    std::lock_guard guard(lock_);
    const auto parts = components(root);
    if (parts.size() != 1) {
        return DriveType::NoRootDir;
    }
    // A type set by a test is looked up first and holds even without such a folder. Only a path of
    // one part is a root: "/card/music" gives NoRootDir.
    for (const auto& [name, type] : driveTypes_) {
        if (sameName(name, parts.front(), false)) {
            return type;
        }
    }
    const Node* volume = child(*root_, parts.front());
    return volume != nullptr && volume->isFolder() ? DriveType::Removable : DriveType::NoRootDir;
}

VolumeFormat MemoryFileSystem::volumeFormat(const std::u16string& path) {
    std::lock_guard guard(lock_);
    const auto parts = components(path);
    // Only the volume has to exist, not the rest of the path. This comes before the set formats,
    // so setting one does not bring a volume into being.
    if (parts.empty() || child(*root_, parts.front()) == nullptr) {
        fail(ENOENT);
        return VolumeFormat::Unknown;
    }
    for (const auto& [name, format] : volumeFormats_) {
        if (sameName(name, parts.front(), false)) {
            return format;
        }
    }
    // tmpfs keeps no slot order: a folder of another system than a card's.
    return placement_ == Placement::NewestFirst ? VolumeFormat::Other : VolumeFormat::Fat;
}

std::optional<std::vector<std::u16string>> MemoryFileSystem::findFiles(
    const std::u16string& folder) {
    std::lock_guard guard(lock_);
    auto entries = listFolder(folder);
    if (!entries) {
        return std::nullopt;
    }
    std::vector<std::u16string> names = ordinaryFileNames(std::move(*entries));
    // A folder with no ordinary file is a failure with ENOENT here, while listFolder() gives an
    // empty list for an empty folder. When listFolder() itself fails, its code stands.
    if (names.empty()) {
        fail(ENOENT);
        return std::nullopt;
    }
    return names;
}

std::optional<std::vector<DirectoryEntry>> MemoryFileSystem::listFolder(
    const std::u16string& folder) {
    std::lock_guard guard(lock_);
    int error = 0;
    const Node* node = resolve(folder, &error);
    if (node == nullptr || !node->isFolder()) {
        fail(node == nullptr ? error : ENOTDIR);
        return std::nullopt;
    }
    std::vector<DirectoryEntry> entries;
    for (const Node* entry : entriesInOrder(*node->folder, Order::Listing)) {
        entries.push_back(
            {entry->name, entry->isFolder() ? EntryKind::Folder : EntryKind::File, entry->hidden});
    }
    return entries;
}

bool MemoryFileSystem::fileExists(const std::u16string& path) {
    std::lock_guard guard(lock_);
    int error = 0;
    const Node* node = resolve(path, &error);
    return node != nullptr && !node->isFolder();
}

bool MemoryFileSystem::moveFile(const std::u16string& from, const std::u16string& to) {
    std::lock_guard guard(lock_);
    // Counted before any check, as in the other counted calls, so refused ones count too.
    ++calls_.moves;
    int error = 0;
    Node* source = resolve(from, &error);
    std::u16string name;
    Node* target = source != nullptr ? parentOf(to, name, &error) : nullptr;
    if (target != nullptr) {
        error = renameEntry(*source, *target, name);
    }
    return error == 0 || fail(error);
}

// Gives an entry a new name, a new folder or both, and returns 0 or an errno code; moveFile() and
// replaceFile() share it. The node object is kept, so a moved folder's children still point to the
// right parent. All checks come before the first change.
int MemoryFileSystem::renameEntry(Node& source, Node& target, const std::u16string& name) {
    if (source.parent == nullptr || source.parent == root_.get()) {
        return EBUSY;  // "/" or a volume root
    }
    if (volumeOf(*source.parent) != volumeOf(target)) {
        return EXDEV;
    }
    if (const int error = nameError(name); error != 0) {
        return error;
    }
    if (longestNameBytes_ && pathToBytes(name).size() > *longestNameBytes_) {
        return ENAMETOOLONG;
    }
    Node* existing = child(target, name);
    // Finding the source itself is no clash: it is a change of case, "a.mp3" to "A.mp3". With
    // exactly the same name there is nothing to do, and that succeeds even while the file is open.
    if (existing != nullptr && existing != &source) {
        return EEXIST;
    }
    if (existing == &source && source.name == name) {
        return 0;
    }
    if (source.isOpen()) {
        return EBUSY;
    }
    // Climbs from the target folder: moving "/card/a" to "/card/a/b/c" meets "/card/a" on the way
    // up. Letting it through would cut the folder off from the tree in a ring.
    for (const Node* up = &target; up != nullptr; up = up->parent) {
        if (up == &source) {
            return EINVAL;  // a folder into itself
        }
    }
    // The new entry is placed while the old one still holds its slots, then the old one goes,
    // as the Linux vfat driver renames (also within one folder); Windows rewrites an entry in
    // place where the new name fits its slots.
    const int slots = fatSlotsFor(name);
    if (source.parent == &target && target.folder->slots.renameInPlace(source.id, slots)) {
        source.name = name;
        return 0;
    }
    // Looked up before detach(), so a full folder gives ENOSPC with the source still in its place,
    // and the new slots cannot be those the source holds.
    const int first = target.folder->slots.find(slots);
    if (first < 0) {
        return ENOSPC;
    }
    auto node = detach(source);
    node->name = name;
    insert(target, std::move(node), first, slots);
    return 0;
}

bool MemoryFileSystem::replaceFile(const std::u16string& from, const std::u16string& to) {
    std::lock_guard guard(lock_);
    ++calls_.replaces;
    int error = 0;
    Node* source = resolve(from, &error);
    if (source == nullptr) {
        return fail(error);
    }
    if (source->isFolder()) {
        return fail(EISDIR);
    }
    std::u16string name;
    Node* target = parentOf(to, name, &error);
    if (target == nullptr) {
        return fail(error);
    }
    Node* existing = child(*target, name);
    // With no other file at the target this is a plain rename, with its checks and error codes.
    if (existing == nullptr || existing == source) {
        error = renameEntry(*source, *target, name);  // nothing to replace
        return error == 0 || fail(error);
    }
    if (volumeOf(*source->parent) != volumeOf(*target)) {
        return fail(EXDEV);
    }
    if (existing->isFolder()) {
        return fail(EISDIR);
    }
    // Only the target's read-only mark refuses the replace; the source's is carried over to the
    // target below.
    if (existing->readOnly) {
        return fail(EACCES);
    }
    if (source->isOpen() || existing->isOpen()) {
        return fail(EBUSY);
    }
    // As a rename over an existing file on vfat: the target's entry stays where it is and
    // takes the source's file; the source's entry goes.
    existing->data = source->data;
    // The target entry keeps its name, id and slots: putting "/card/tmp" over "/card/B.mp3" leaves
    // "B.mp3" at its old place in the order, now with the bytes and attributes of "tmp".
    existing->readOnly = source->readOnly;
    existing->hidden = source->hidden;
    // Has to come last, as dropping the returned node destroys the source. The bytes live on
    // through the target's share of them.
    detach(*source);
    return true;
}

bool MemoryFileSystem::deleteFile(const std::u16string& path) {
    std::lock_guard guard(lock_);
    ++calls_.deletions;
    int error = 0;
    Node* node = resolve(path, &error);
    if (node == nullptr) {
        return fail(error);
    }
    if (node->isFolder()) {
        return fail(EISDIR);
    }
    if (node->readOnly) {
        return fail(EACCES);
    }
    if (node->isOpen()) {
        return fail(EBUSY);
    }
    detach(*node);
    return true;
}

bool MemoryFileSystem::copyAttributes(const std::u16string& from, const std::u16string& to) {
    std::lock_guard guard(lock_);
    int error = 0;
    const Node* source = resolve(from, &error);
    Node* target = source != nullptr ? resolve(to, &error) : nullptr;
    if (target == nullptr) {
        return fail(error);
    }
    // Only the read-only mark is copied, not the hidden one. A folder as the target is left
    // unchanged and still counts as a success.
    if (!target->isFolder()) {
        target->readOnly = source->readOnly;
    }
    return true;
}

bool MemoryFileSystem::folderExists(const std::u16string& path) {
    std::lock_guard guard(lock_);
    int error = 0;
    const Node* node = resolve(path, &error);
    return node != nullptr && node->isFolder();
}

bool MemoryFileSystem::createFolder(const std::u16string& path) {
    std::lock_guard guard(lock_);
    ++calls_.folderCreations;
    int error = 0;
    std::u16string name;
    Node* parent = parentOf(path, name, &error);
    if (parent == nullptr) {
        // parentOf() tells EINVAL only for a path without a name, which is "/" itself, and that
        // folder exists already.
        return fail(error == EINVAL ? EEXIST : error);
    }
    error = createEntry(*parent, name, true, {}, nullptr);
    return error == 0 || fail(error);
}

bool MemoryFileSystem::removeFolder(const std::u16string& path) {
    std::lock_guard guard(lock_);
    ++calls_.folderRemovals;
    int error = 0;
    Node* node = resolve(path, &error);
    if (node == nullptr) {
        return fail(error);
    }
    if (!node->isFolder()) {
        return fail(ENOTDIR);
    }
    // Only "/" is refused as such; an empty volume folder can be removed. The root also has no
    // parent for detach() to use.
    if (node == root_.get()) {
        return fail(EBUSY);
    }
    if (!node->folder->entries.empty()) {
        return fail(ENOTEMPTY);
    }
    detach(*node);
    return true;
}

namespace {

// Holds one key in the file system's set of locked paths and takes it out when destroyed. The
// mutex is the file system's own, so the lock must not outlive it.
class MemoryLock final : public FileLock {
  public:
    MemoryLock(std::recursive_mutex& mutex, std::shared_ptr<std::set<std::u16string>> held,
               std::u16string key)
        : mutex_(mutex), held_(std::move(held)), key_(std::move(key)) {}
    ~MemoryLock() override {
        std::lock_guard guard(mutex_);
        held_->erase(key_);
    }
    MemoryLock(const MemoryLock&) = delete;
    MemoryLock& operator=(const MemoryLock&) = delete;

  private:
    std::recursive_mutex& mutex_;
    std::shared_ptr<std::set<std::u16string>> held_;
    std::u16string key_;
};

}  // namespace

std::unique_ptr<FileLock> MemoryFileSystem::lockExclusive(const std::u16string& path) {
    std::lock_guard guard(lock_);
    int error = 0;
    if (resolve(path, &error) == nullptr) {
        fail(error);
        return nullptr;
    }
    // The key is the path text in lower case without trailing slashes: "/Card/Music/" and
    // "/card/music" are the same lock. A lone "/" is kept.
    std::u16string key = asciiLower(path);
    while (key.size() > 1 && key.back() == u'/') {
        key.pop_back();
    }
    // Never waits: a key already in the set fails with EWOULDBLOCK, also for the thread that holds
    // it. Opens, moves and deletions do not look at the set, so the lock shuts out other
    // lockExclusive() calls alone.
    if (!locks_->insert(key).second) {
        fail(EWOULDBLOCK);
        return nullptr;
    }
    return std::make_unique<MemoryLock>(lock_, locks_, std::move(key));
}

std::optional<std::size_t> MemoryFileSystem::longestNameBytes(const std::u16string& folder) {
    (void)folder;
    return longestNameBytes_;
}

// Has nothing to write out; it checks that the folder exists and counts the call, so that a test
// can see the flush was asked for.
bool MemoryFileSystem::flushFolder(const std::u16string& folder) {
    std::lock_guard guard(lock_);
    ++calls_.folderFlushes;
    int error = 0;
    const Node* node = resolve(folder, &error);
    if (node == nullptr) {
        return fail(error);
    }
    return node->isFolder() || fail(ENOTDIR);
}

std::unique_ptr<FileStream> MemoryFileSystem::openFile(const std::u16string& path, OpenMode mode) {
    std::lock_guard guard(lock_);
    ++calls_.opens;
    const bool creates = mode == OpenMode::Create || mode == OpenMode::CreateNew;
    if (creates) {
        ++calls_.fileCreations;
    }
    int error = 0;
    std::u16string name;
    Node* folder = parentOf(path, name, &error);
    if (folder == nullptr) {
        fail(error);
        return nullptr;
    }
    Node* node = child(*folder, name);
    const bool writable = opensForWriting(mode);
    if (node != nullptr) {
        if (node->isFolder()) {
            error = EISDIR;
        } else if (mode == OpenMode::CreateNew) {
            error = EEXIST;
        } else if (writable && node->readOnly) {
            error = EACCES;
        } else if (writable ? node->isOpen() : node->data->writers > 0) {
            error = EBUSY;  // shared for reading only
        }
    } else if (!creates) {
        error = ENOENT;
    } else {
        error = createEntry(*folder, name, false, {}, &node);
    }
    if (error != 0) {
        fail(error);
        return nullptr;
    }
    // Emptied only after all checks, so a refused Create leaves the old contents. The entry itself
    // stays, with its slots and attributes.
    if (mode == OpenMode::Create) {
        node->data->bytes.clear();
    }
    return std::make_unique<Stream>(*this, node->data, writable);
}

int MemoryFileSystem::lastError() const {
    std::lock_guard guard(lock_);
    const auto it = lastErrors_.find(std::this_thread::get_id());
    // A thread that has had no failure yet gets 0.
    return it == lastErrors_.end() ? 0 : it->second;
}

std::u16string MemoryFileSystem::errorText(int code) const {
    return errorMessage(code, ErrorCodeKind::Posix);
}

ErrorKind MemoryFileSystem::errorKind(int code) const {
    return errorKindOf(code, ErrorCodeKind::Posix);
}

void MemoryFileSystem::setSlotsPerCluster(int slots) {
    std::lock_guard guard(lock_);
    // Values below 1 become 1. The member is for folders made later; the recursive call below
    // brings those that exist, from "/" down, to the same size.
    slotsPerCluster_ = std::max(1, slots);
    setSlotsPerCluster(*root_, slotsPerCluster_);
}

void MemoryFileSystem::setSlotsPerCluster(Node& folder, int slots) {
    folder.folder->slots.setSlotsPerCluster(slots);
    for (const auto& entry : folder.folder->entries) {
        if (entry->isFolder()) {
            setSlotsPerCluster(*entry, slots);
        }
    }
}

void MemoryFileSystem::setSlotLimit(const std::u16string& folder, int slots) {
    std::lock_guard guard(lock_);
    int error = 0;
    Node* node = resolve(folder, &error);
    // A path that ends at a file resolves without an error code, hence the ENOTDIR put in by hand.
    // Only this folder gets the limit, not those inside it, and a negative one counts as 0.
    check(node != nullptr && node->isFolder() ? 0 : (error != 0 ? error : ENOTDIR), "setSlotLimit",
          folder);
    node->folder->slots.setLimit(std::max(0, slots));
}

void MemoryFileSystem::setLogicalDrives(std::vector<std::u16string> roots) {
    std::lock_guard guard(lock_);
    drives_ = std::move(roots);
}

void MemoryFileSystem::setDriveType(const std::u16string& root, DriveType type) {
    std::lock_guard guard(lock_);
    const auto parts = components(root);
    check(parts.size() == 1 ? 0 : EINVAL, "setDriveType", root);
    driveTypes_[parts.front()] = type;
}

void MemoryFileSystem::setVolumeFormat(const std::u16string& root, VolumeFormat format) {
    std::lock_guard guard(lock_);
    const auto parts = components(root);
    check(parts.size() == 1 ? 0 : EINVAL, "setVolumeFormat", root);
    volumeFormats_[parts.front()] = format;
}

// For the set-up and inspection calls: an error there is a mistake in the test, so it throws with
// the call and path in the text instead of going to lastError().
void MemoryFileSystem::check(int error, const char* what, std::u16string_view path) const {
    if (error != 0) {
        throw std::logic_error(std::string("MemoryFileSystem::") + what + "(" + toUtf8(path) +
                               "): " + std::strerror(error));
    }
}

// Goes down the path and makes what is missing, returning the last folder, or "/" for an empty
// path. Folders made before a failure stay.
MemoryFileSystem::Node* MemoryFileSystem::makeFolders(std::u16string_view path) {
    Node* folder = root_.get();
    std::size_t start = 0;
    for (auto part = nextPart(path, &start); !part.empty(); part = nextPart(path, &start)) {
        Node* next = child(*folder, part);
        const int error = next == nullptr
                              ? createEntry(*folder, std::u16string(part), true, {}, &next)
                          : next->isFolder() ? 0
                                             : ENOTDIR;
        // Names the path up to the failing part: for "/a/b" with a file at "/a" it tells "/a".
        // Throwing here also keeps a null next from being used below.
        check(error, "addFolder", path.substr(0, start - 1));
        folder = next;
    }
    return folder;
}

void MemoryFileSystem::addFile(const std::u16string& path, const std::string& bytes,
                               EntryOptions options) {
    std::lock_guard guard(lock_);
    const auto [parentPath, name] = splitLast(path);
    check(name.empty() ? EINVAL : 0, "addFile", path);
    Node* node = nullptr;
    // An existing entry of that name is refused with EEXIST, not overwritten. Missing parent
    // folders are made first, and none of this counts in calls().
    check(createEntry(*makeFolders(parentPath), std::u16string(name), false, options, &node),
          "addFile", path);
    node->data->bytes = bytes;
}

void MemoryFileSystem::addFolder(const std::u16string& path, EntryOptions options) {
    std::lock_guard guard(lock_);
    int error = 0;
    check(resolve(path, &error) == nullptr ? 0 : EEXIST, "addFolder", path);
    // Parents made on the way stay visible; the hidden mark goes to the last folder alone.
    makeFolders(path)->hidden = options.hidden;
}

void MemoryFileSystem::setAttributes(const std::u16string& path, EntryOptions options) {
    std::lock_guard guard(lock_);
    int error = 0;
    Node* node = resolve(path, &error);
    check(node == nullptr ? error : 0, "setAttributes", path);
    // Sets both marks at once, so an option left at its default replaces what the entry had. A
    // folder is never marked read-only.
    node->hidden = options.hidden;
    node->readOnly = options.readOnly && !node->isFolder();
}

std::string MemoryFileSystem::bytes(const std::u16string& path) const {
    std::lock_guard guard(lock_);
    int error = 0;
    const Node* node = resolve(path, &error);
    check(node == nullptr ? error : (node->isFolder() ? EISDIR : 0), "bytes", path);
    return node->data->bytes;
}

bool MemoryFileSystem::exists(const std::u16string& path) const {
    std::lock_guard guard(lock_);
    int error = 0;
    return resolve(path, &error) != nullptr;
}

std::vector<std::u16string> MemoryFileSystem::order(const std::u16string& folder) const {
    std::lock_guard guard(lock_);
    int error = 0;
    const Node* node = resolve(folder, &error);
    check(node == nullptr ? error : (node->isFolder() ? 0 : ENOTDIR), "order", folder);
    std::vector<std::u16string> names;
    // The Directory order, which can differ from the Listing order that listFolder() and
    // findFiles() give.
    for (const Node* entry : entriesInOrder(*node->folder, Order::Directory)) {
        names.push_back(entry->name);
    }
    return names;
}

std::vector<EntryState> MemoryFileSystem::entries(const std::u16string& folder) const {
    std::lock_guard guard(lock_);
    int error = 0;
    const Node* node = resolve(folder, &error);
    check(node == nullptr ? error : (node->isFolder() ? 0 : ENOTDIR), "entries", folder);
    std::vector<EntryState> states;
    for (const Node* entry : entriesInOrder(*node->folder, Order::Directory)) {
        // A folder has no data to read, so its bytes are told as an empty string.
        states.push_back({entry->name, entry->isFolder(), entry->hidden, entry->readOnly,
                          entry->isFolder() ? std::string() : entry->data->bytes});
    }
    return states;
}

void MemoryFileSystem::remount() {
    std::lock_guard guard(lock_);
    // A std::function because the lambda calls itself by name. The reference it captures is to
    // this local, which is good as the walk ends before the method returns.
    const std::function<void(Node&)> remountFolder = [&remountFolder](Node& folder) {
        folder.folder->slots.remount();
        for (const auto& entry : folder.folder->entries) {
            if (entry->isFolder()) {
                remountFolder(*entry);
            }
        }
    };
    remountFolder(*root_);
}

std::string MemoryFileSystem::slotMap(const std::u16string& folder) const {
    std::lock_guard guard(lock_);
    int error = 0;
    const Node* node = resolve(folder, &error);
    check(node == nullptr ? error : (node->isFolder() ? 0 : ENOTDIR), "slotMap", folder);
    // The slots know only ids, so the map asks back for each name. Every id in use has its node,
    // as insert() and detach() change both sides together.
    return node->folder->slots.map(
        [node](FatDirectory::EntryId id) { return toUtf8(entryWithId(*node->folder, id)->name); });
}

CallCounts MemoryFileSystem::calls() const {
    std::lock_guard guard(lock_);
    return calls_;
}

void MemoryFileSystem::resetCalls() {
    std::lock_guard guard(lock_);
    calls_ = {};
}

}  // namespace cuiyu::test
