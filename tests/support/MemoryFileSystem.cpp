#include "tests/support/MemoryFileSystem.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string_view>

#include "platform/Text.h"

namespace cuiyu::test {

namespace {

constexpr int kMaxSlots = 65536;                   // FAT's bound on one directory
constexpr std::int64_t kMaxFileSize = 0xFFFFFFFF;  // FAT's bound on one file
constexpr std::size_t kMaxNameLength = 255;
constexpr std::int64_t kCopyBlock = 1 << 20;  // as the native streams copy

char16_t upper(char16_t c) {
    return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - u'a' + u'A') : c;
}

bool sameName(std::u16string_view a, std::u16string_view b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(),
                      [](char16_t x, char16_t y) { return upper(x) == upper(y); });
}

std::vector<std::u16string> components(const std::u16string& path) {
    std::vector<std::u16string> parts;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find(u'/', start);
        if (end == std::u16string::npos) {
            end = path.size();
        }
        if (end > start) {
            parts.push_back(path.substr(start, end - start));
        }
        start = end + 1;
    }
    return parts;
}

// 0, or why FAT refuses the name.
int nameError(std::u16string_view name) {
    if (name.empty() || name == u"." || name == u"..") {
        return EINVAL;
    }
    if (name.size() > kMaxNameLength) {
        return ENAMETOOLONG;
    }
    for (char16_t c : name) {
        if (c < 0x20 || std::u16string_view(u"\"*/:<>?\\|").find(c) != std::u16string_view::npos) {
            return EINVAL;
        }
    }
    return 0;
}

bool shortNameCharacter(char16_t c) {
    return (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
           std::u16string_view(u"$%'-_@~`!(){}^#&").find(c) != std::u16string_view::npos;
}

// A name the short entry holds as it is: upper case, 1-8 characters, an optional dot and 1-3.
bool isUpperCaseShortName(std::u16string_view name) {
    const std::size_t dot = name.find(u'.');
    const std::u16string_view base = name.substr(0, dot);
    const std::u16string_view extension =
        dot == std::u16string_view::npos ? std::u16string_view() : name.substr(dot + 1);
    if (base.empty() || base.size() > 8 || extension.size() > 3 ||
        (dot != std::u16string_view::npos && extension.empty())) {
        return false;
    }
    return std::all_of(base.begin(), base.end(), shortNameCharacter) &&
           std::all_of(extension.begin(), extension.end(), shortNameCharacter);
}

}  // namespace

struct MemoryFileSystem::FileData {
    std::string bytes;
    int readers = 0;
    int writers = 0;

    bool open() const { return readers + writers > 0; }
};

struct MemoryFileSystem::Directory {
    bool volumeRoot = false;  // no "." and ".." slots
    int limit = 0;            // 0: none
    int clusters = 1;
    // The slots used so far; its size is the high-water mark, beyond which no slot was ever
    // used. nullptr: free; dotSlot(): "." or "..".
    std::vector<const Node*> slots;
    std::vector<std::unique_ptr<Node>> entries;
};

struct MemoryFileSystem::Node {
    std::u16string name;
    bool hidden = false;
    bool readOnly = false;
    std::shared_ptr<FileData> data;     // a file
    std::unique_ptr<Directory> folder;  // a folder
    Node* parent = nullptr;
    int firstSlot = 0;
    int slotCount = 0;
    std::uint64_t birth = 0;

    bool isFolder() const { return folder != nullptr; }
    bool isOpen() const { return data && data->open(); }
};

const MemoryFileSystem::Node* MemoryFileSystem::dotSlot() {
    static const Node dot;
    return &dot;
}

class MemoryFileSystem::Stream final : public FileStream {
  public:
    Stream(MemoryFileSystem& owner, std::shared_ptr<FileData> data, bool writable)
        : owner_(owner), data_(std::move(data)), writable_(writable) {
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
        if (base + offset < 0) {
            return owner_.fail(EINVAL);
        }
        position_ = base + offset;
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
        const std::int64_t end = position_ + static_cast<std::int64_t>(count);
        if (end > kMaxFileSize) {
            return owner_.fail(EFBIG);
        }
        if (end > static_cast<std::int64_t>(data_->bytes.size())) {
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
        data_->bytes.resize(static_cast<std::size_t>(size));
        return true;
    }

    bool copyFrom(FileStream& source, std::int64_t count) override {
        std::lock_guard guard(owner_.lock_);
        if (count < 0) {
            return owner_.fail(EINVAL);
        }
        if (!writable_) {
            return owner_.fail(EBADF);
        }
        std::string block;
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

    bool flush() override { return true; }

  private:
    MemoryFileSystem& owner_;
    std::shared_ptr<FileData> data_;
    bool writable_;
    std::int64_t position_ = 0;
};

MemoryFileSystem::MemoryFileSystem(Placement placement)
    : placement_(placement), root_(std::make_unique<Node>()) {
    root_->folder = std::make_unique<Directory>();
    root_->folder->volumeRoot = true;
}

MemoryFileSystem::~MemoryFileSystem() = default;

MemoryFileSystem::Node* MemoryFileSystem::resolve(const std::u16string& path, int* error) const {
    Node* node = root_.get();
    for (const auto& part : components(path)) {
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

MemoryFileSystem::Node* MemoryFileSystem::child(const Node& folder, std::u16string_view name) {
    for (const auto& entry : folder.folder->entries) {
        if (sameName(entry->name, name)) {
            return entry.get();
        }
    }
    return nullptr;
}

MemoryFileSystem::Node* MemoryFileSystem::parentOf(const std::u16string& path, std::u16string& name,
                                                   int* error) const {
    auto parts = components(path);
    if (parts.empty()) {
        *error = EINVAL;  // "/" has no parent
        return nullptr;
    }
    name = parts.back();
    parts.pop_back();
    std::u16string parentPath;
    for (const auto& part : parts) {
        parentPath += u'/' + part;
    }
    Node* parent = resolve(parentPath, error);
    if (parent != nullptr && !parent->isFolder()) {
        *error = ENOTDIR;
        return nullptr;
    }
    return parent;
}

const MemoryFileSystem::Node* MemoryFileSystem::volumeOf(const Node& folder) const {
    const Node* node = &folder;
    while (node->parent != nullptr && node->parent != root_.get()) {
        node = node->parent;
    }
    return node;
}

int MemoryFileSystem::slotsFor(std::u16string_view name) {
    if (isUpperCaseShortName(name)) {
        return 1;
    }
    return 1 + static_cast<int>((name.size() + 12) / 13);
}

namespace {

// The first run of `count` free slots that ends by `end`; slots past the high-water mark are
// free. -1 when there is none.
template <typename Slot>
int firstFreeRun(const std::vector<Slot>& slots, int count, int end) {
    int run = 0;
    for (int i = 0; i < end; ++i) {
        const bool free = i >= static_cast<int>(slots.size()) || slots[i] == nullptr;
        run = free ? run + 1 : 0;
        if (run == count) {
            return i + 1 - count;
        }
    }
    return -1;
}

}  // namespace

int MemoryFileSystem::placeFor(const Directory& folder, int slots) const {
    const int capacity = folder.limit > 0 ? folder.limit : kMaxSlots;
    const auto& used = folder.slots;
    switch (placement_) {
        case Placement::FirstFit:
            return firstFreeRun(used, slots, capacity);
        case Placement::AppendThenReuse: {
            int allocated = folder.limit > 0 ? folder.limit : folder.clusters * slotsPerCluster_;
            if (static_cast<int>(used.size()) + slots <= allocated) {
                return static_cast<int>(used.size());
            }
            for (;;) {
                const int run = firstFreeRun(used, slots, allocated);
                if (run >= 0 || allocated >= capacity) {
                    return run;
                }
                allocated = std::min(allocated + slotsPerCluster_, capacity);
            }
        }
        case Placement::NewestFirst: {
            int taken = folder.volumeRoot ? 0 : 2;
            for (const auto& entry : folder.entries) {
                taken += entry->slotCount;
            }
            return taken + slots <= capacity ? 0 : -1;
        }
    }
    return -1;
}

MemoryFileSystem::Node* MemoryFileSystem::insert(Node& folder, std::unique_ptr<Node> node,
                                                 int firstSlot) {
    Directory& directory = *folder.folder;
    node->parent = &folder;
    node->firstSlot = firstSlot;
    node->birth = nextBirth_++;
    if (placement_ != Placement::NewestFirst) {
        const auto end = static_cast<std::size_t>(firstSlot + node->slotCount);
        if (directory.slots.size() < end) {
            directory.slots.resize(end, nullptr);
        }
        std::fill(directory.slots.begin() + firstSlot, directory.slots.begin() + end, node.get());
        if (placement_ == Placement::AppendThenReuse && directory.limit == 0) {
            directory.clusters =
                std::max(directory.clusters,
                         static_cast<int>((end + slotsPerCluster_ - 1) / slotsPerCluster_));
        }
    }
    directory.entries.push_back(std::move(node));
    return directory.entries.back().get();
}

std::unique_ptr<MemoryFileSystem::Node> MemoryFileSystem::detach(Node& node) {
    Directory& directory = *node.parent->folder;
    for (auto& slot : directory.slots) {
        if (slot == &node) {
            slot = nullptr;
        }
    }
    const auto it = std::find_if(directory.entries.begin(), directory.entries.end(),
                                 [&node](const auto& entry) { return entry.get() == &node; });
    std::unique_ptr<Node> owned = std::move(*it);
    directory.entries.erase(it);
    owned->parent = nullptr;
    return owned;
}

int MemoryFileSystem::createEntry(Node& folder, const std::u16string& name, bool isFolder,
                                  EntryOptions options, Node** made) {
    if (const int error = nameError(name); error != 0) {
        return error;
    }
    if (child(folder, name) != nullptr) {
        return EEXIST;
    }
    auto node = std::make_unique<Node>();
    node->name = name;
    node->hidden = options.hidden;
    node->slotCount = slotsFor(name);
    const int first = placeFor(*folder.folder, node->slotCount);
    if (first < 0) {
        return ENOSPC;
    }
    if (isFolder) {
        node->folder = std::make_unique<Directory>();
        node->folder->volumeRoot = &folder == root_.get();
        if (!node->folder->volumeRoot) {
            node->folder->slots = {dotSlot(), dotSlot()};
        }
    } else {
        node->readOnly = options.readOnly;
        node->data = std::make_shared<FileData>();
    }
    Node* inserted = insert(folder, std::move(node), first);
    if (made != nullptr) {
        *made = inserted;
    }
    return 0;
}

std::vector<const MemoryFileSystem::Node*> MemoryFileSystem::entriesInOrder(
    const Directory& folder) const {
    std::vector<const Node*> entries;
    for (const auto& entry : folder.entries) {
        entries.push_back(entry.get());
    }
    if (placement_ == Placement::NewestFirst) {
        std::sort(entries.begin(), entries.end(),
                  [](const Node* a, const Node* b) { return a->birth > b->birth; });
    } else {
        std::sort(entries.begin(), entries.end(),
                  [](const Node* a, const Node* b) { return a->firstSlot < b->firstSlot; });
    }
    return entries;
}

bool MemoryFileSystem::fail(int code) const {
    std::lock_guard guard(lock_);
    lastErrors_[std::this_thread::get_id()] = code;
    return false;
}

std::vector<std::u16string> MemoryFileSystem::logicalDrives() {
    std::lock_guard guard(lock_);
    if (drives_) {
        return *drives_;
    }
    std::vector<std::u16string> roots;
    for (const Node* entry : entriesInOrder(*root_->folder)) {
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
    for (const auto& [name, type] : driveTypes_) {
        if (sameName(name, parts.front())) {
            return type;
        }
    }
    const Node* volume = child(*root_, parts.front());
    return volume != nullptr && volume->isFolder() ? DriveType::Removable : DriveType::NoRootDir;
}

std::optional<std::vector<std::u16string>> MemoryFileSystem::findFiles(
    const std::u16string& folder) {
    std::lock_guard guard(lock_);
    auto entries = listFolder(folder);
    if (!entries) {
        return std::nullopt;
    }
    std::vector<std::u16string> names;
    for (auto& entry : *entries) {
        if (entry.kind == EntryKind::File && !entry.hidden) {
            names.push_back(std::move(entry.name));
        }
    }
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
    for (const Node* entry : entriesInOrder(*node->folder)) {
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
    Node* existing = child(target, name);
    if (existing != nullptr && existing != &source) {
        return EEXIST;
    }
    if (existing == &source && source.name == name) {
        return 0;
    }
    if (source.isOpen()) {
        return EBUSY;
    }
    for (const Node* up = &target; up != nullptr; up = up->parent) {
        if (up == &source) {
            return EINVAL;  // a folder into itself
        }
    }
    // The new entry is placed while the old one still holds its slots, then the old one goes,
    // as the Linux vfat driver renames (also within one folder).
    const int slots = slotsFor(name);
    const int first = placeFor(*target.folder, slots);
    if (first < 0) {
        return ENOSPC;
    }
    auto node = detach(source);
    node->name = name;
    node->slotCount = slots;
    insert(target, std::move(node), first);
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
    if (existing->readOnly) {
        return fail(EACCES);
    }
    if (source->isOpen() || existing->isOpen()) {
        return fail(EBUSY);
    }
    // As a rename over an existing file on vfat: the target's entry stays where it is and
    // takes the source's file; the source's entry goes.
    existing->data = source->data;
    existing->readOnly = source->readOnly;
    existing->hidden = source->hidden;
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
    if (node == root_.get()) {
        return fail(EBUSY);
    }
    if (!node->folder->entries.empty()) {
        return fail(ENOTEMPTY);
    }
    detach(*node);
    return true;
}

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
    const bool writable = mode != OpenMode::Read;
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
    if (mode == OpenMode::Create) {
        node->data->bytes.clear();
    }
    return std::make_unique<Stream>(*this, node->data, writable);
}

int MemoryFileSystem::lastError() const {
    std::lock_guard guard(lock_);
    const auto it = lastErrors_.find(std::this_thread::get_id());
    return it == lastErrors_.end() ? 0 : it->second;
}

std::u16string MemoryFileSystem::errorText(int code) const {
    return fromUtf8(std::strerror(code));
}

void MemoryFileSystem::setSlotsPerCluster(int slots) {
    std::lock_guard guard(lock_);
    slotsPerCluster_ = std::max(1, slots);
}

void MemoryFileSystem::setSlotLimit(const std::u16string& folder, int slots) {
    std::lock_guard guard(lock_);
    int error = 0;
    Node* node = resolve(folder, &error);
    check(node != nullptr && node->isFolder() ? 0 : (error != 0 ? error : ENOTDIR), "setSlotLimit",
          folder);
    node->folder->limit = std::max(0, slots);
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

void MemoryFileSystem::check(int error, const char* what, const std::u16string& path) const {
    if (error != 0) {
        throw std::logic_error(std::string("MemoryFileSystem::") + what + "(" + toUtf8(path) +
                               "): " + std::strerror(error));
    }
}

MemoryFileSystem::Node* MemoryFileSystem::makeFolders(const std::u16string& path) {
    Node* folder = root_.get();
    std::u16string sofar;
    for (const auto& part : components(path)) {
        sofar += u'/' + part;
        Node* next = child(*folder, part);
        if (next == nullptr) {
            check(createEntry(*folder, part, true, {}, &next), "addFolder", sofar);
        }
        check(next->isFolder() ? 0 : ENOTDIR, "addFolder", sofar);
        folder = next;
    }
    return folder;
}

void MemoryFileSystem::addFile(const std::u16string& path, const std::string& bytes,
                               EntryOptions options) {
    std::lock_guard guard(lock_);
    auto parts = components(path);
    check(parts.empty() ? EINVAL : 0, "addFile", path);
    const std::u16string name = parts.back();
    parts.pop_back();
    std::u16string parentPath;
    for (const auto& part : parts) {
        parentPath += u'/' + part;
    }
    Node* folder = makeFolders(parentPath);
    Node* node = nullptr;
    check(createEntry(*folder, name, false, options, &node), "addFile", path);
    node->data->bytes = bytes;
}

void MemoryFileSystem::addFolder(const std::u16string& path, EntryOptions options) {
    std::lock_guard guard(lock_);
    int error = 0;
    check(resolve(path, &error) == nullptr ? 0 : EEXIST, "addFolder", path);
    makeFolders(path)->hidden = options.hidden;
}

void MemoryFileSystem::setAttributes(const std::u16string& path, EntryOptions options) {
    std::lock_guard guard(lock_);
    int error = 0;
    Node* node = resolve(path, &error);
    check(node == nullptr ? error : 0, "setAttributes", path);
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
    for (const Node* entry : entriesInOrder(*node->folder)) {
        names.push_back(entry->name);
    }
    return names;
}

std::string MemoryFileSystem::slotMap(const std::u16string& folder) const {
    std::lock_guard guard(lock_);
    int error = 0;
    const Node* node = resolve(folder, &error);
    check(node == nullptr ? error : (node->isFolder() ? 0 : ENOTDIR), "slotMap", folder);
    const Directory& directory = *node->folder;
    std::string map;
    const auto add = [&map](const std::string& token) { map += (map.empty() ? "" : " ") + token; };
    const auto entryToken = [](const Node& entry) {
        return toUtf8(entry.name) + "[" + std::to_string(entry.slotCount) + "]";
    };
    if (placement_ == Placement::NewestFirst) {
        for (const Node* entry : entriesInOrder(directory)) {
            add(entryToken(*entry));
        }
        return map;
    }
    const bool clustered = placement_ == Placement::AppendThenReuse && directory.limit == 0;
    const int used = static_cast<int>(directory.slots.size());
    for (int i = 0; i < used; ++i) {
        const Node* slot = directory.slots[i];
        const bool tokenStart = slot == nullptr || slot == dotSlot() || slot->firstSlot == i;
        if (clustered && i > 0 && i % slotsPerCluster_ == 0 && tokenStart) {
            add("|");
        }
        if (slot == dotSlot()) {
            add(i == 0 ? "." : "..");
        } else if (slot == nullptr) {
            add("_");
        } else if (slot->firstSlot == i) {
            add(entryToken(*slot));
        }
    }
    const int allocated = directory.limit > 0 ? directory.limit
                          : clustered         ? directory.clusters * slotsPerCluster_
                                              : -1;
    if (allocated < 0) {
        add("~");  // no end: the directory grows as needed
    } else if (allocated > used) {
        add("~" + std::to_string(allocated - used));
    }
    return map;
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
