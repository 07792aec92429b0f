#pragma once
// One FAT directory as a row of 32-byte slots, and the rules by which drivers place a new entry
// in it. The order of a listing is the order of the entries' slots, and a player plays a
// card's root in that order; drivers differ in where a new entry goes, hence the rules.
//
// An entry takes one slot for its short name plus one per 13 UTF-16 units of its long name; a
// name that is a valid upper-case 8.3 name ("README.TXT") has no long name. That is the rule of
// Linux vfat's default mount ("a.mp3" takes two slots); Windows would store "a.mp3" in one.
// A subfolder's directory starts with its "." and ".." slots; a volume root has none.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace cuiyu::test {

enum class Placement {
    // Linux and macOS drivers: the first run of free slots long enough, from the start of the
    // directory, else at its end.
    FirstFit,
    // The Windows driver: into the never-used tail of the directory's clusters (after the
    // highest slot ever used) while it has room; then the earliest free run long enough
    // (never-used slots of the clusters count as free); when none, the directory grows by a
    // cluster and that search is made again, so an entry may begin in the old cluster's tail.
    AppendThenReuse,
    // The simplest embedded drivers: always after the highest slot ever used; a freed slot is
    // never used again, so a folder whose slots have all been used once has no room left.
    AppendOnly,
    // First fit, and a rename within one folder to a name of no more slots rewrites the entry
    // where it stands, as Windows does (moves between folders still make a new entry).
    RenameInPlace,
    // tmpfs: no slot order at all; a listing gives the newest entry first.
    NewestFirst,
    // First fit on the card, but the listing gives the newest entry first (a layer between the
    // card and the program that keeps an order of its own): what is read back is not the order
    // a player plays.
    NewestFirstListing,
    // exfat-fuse: the slots are taken first fit, but a listing comes from the driver's memory:
    // the entries made since the folder was mounted first, newest first, then the entries read
    // at mount in slot order. remount() reads the slots afresh.
    FirstFitListedNewestFirst,
};

// The slots an entry of this name takes.
int fatSlotsFor(std::u16string_view name);

class FatDirectory {
  public:
    // The caller's name for an entry; 0 and 1 are taken.
    using EntryId = std::uint64_t;

    FatDirectory(Placement placement, bool volumeRoot, int slotsPerCluster);

    // AppendThenReuse: the size of the clusters the directory grows by.
    void setSlotsPerCluster(int slotCount) { slotsPerCluster_ = slotCount; }
    // A fixed number of slots (a FAT16 root holds 512); 0: the directory grows up to FAT's
    // bound of 65536.
    void setLimit(int slotCount) { limit_ = slotCount; }

    // Where a new entry of `count` slots goes by the rule: its first slot, or -1 when there is
    // no room. Changes nothing: a rename looks for room while the old entry still holds its own.
    int find(int count) const;
    // Puts an entry at a place find() gave, as the newest entry.
    void add(EntryId id, int first, int count);
    // Frees the entry's slots; the high-water mark stays where it is.
    void remove(EntryId id);
    // RenameInPlace: keeps the entry where it stands with `count` slots, the rest freed, when
    // that is no more than it has. False (and nothing changed) otherwise or under another rule.
    bool renameInPlace(EntryId id, int count);

    // The entries in directory order, the order a player plays (NewestFirst: the newest first).
    std::vector<EntryId> order() const;
    // The entries in the order a listing gives them (the newest first under NewestFirst and
    // NewestFirstListing, else directory order).
    std::vector<EntryId> listing() const;
    // FirstFitListedNewestFirst: every entry now counts as read at mount.
    void remount() { mountedBefore_ = nextBirth_; }
    // The slots on one line: an entry as name[slots] ("." and ".." as they are), a freed slot
    // as "_", the never-used rest of the allocated slots as "~count" (a bare "~" where the
    // directory grows as needed), and with AppendThenReuse a "|" where a cluster begins with an
    // entry or a freed slot. NewestFirst has no slots: its entries are shown in listing order.
    std::string map(const std::function<std::string(EntryId)>& name) const;

  private:
    struct Entry {
        EntryId id;
        int first;
        int count;
        std::uint64_t birth;
    };

    int firstFreeRun(int count, int end) const;
    std::vector<EntryId> sorted(bool newestFirst) const;
    int allocated() const;  // AppendThenReuse: the slots of the clusters (or the limit)

    Placement placement_;
    int reserved_;  // the "." and ".." slots
    int slotsPerCluster_;
    int limit_ = 0;
    int clusters_ = 1;
    // The slots used so far: its size is the high-water mark, beyond which no slot was ever
    // used. Each holds kFree, kDot or an entry's id.
    std::vector<EntryId> slots_;
    std::vector<Entry> entries_;
    std::uint64_t nextBirth_ = 0;
    std::uint64_t mountedBefore_ = 0;  // entries born earlier were read at mount
};

}  // namespace cuiyu::test
