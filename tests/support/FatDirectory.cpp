/*
 * Models a directory twice over: a row of slots, which decides where there is room, and a list of
 * entries, which gives the orders. A caller asks find() for a place and passes it to add(), which
 * stamps the entry with a rising birth number; add(), remove() and renameInPlace() keep both views
 * in step. Directory order follows first slots and newest-first order follows births. Under
 * NewestFirst entries take no slots, and the list alone counts.
 */
#include "tests/support/FatDirectory.h"

#include <algorithm>

namespace cuiyu::test {

namespace {

// These values share the slots with the callers' ids, so an entry's id must be 2 or more.
constexpr FatDirectory::EntryId kFree = 0;
constexpr FatDirectory::EntryId kDot = 1;
constexpr int kMaxSlots = 65536;  // FAT's bound on one directory

// Lower-case letters, spaces and characters beyond ASCII fail here, which sends the name to a long
// entry.
bool shortNameCharacter(char16_t c) {
    constexpr std::u16string_view kPunctuation = u"$%'-_@~`!(){}^#&";
    return (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
           kPunctuation.find(c) != std::u16string_view::npos;
}

// A name the short entry holds as it is: upper case, 1-8 characters, an optional dot and 1-3.
bool isUpperCaseShortName(std::u16string_view name) {
    // Splits at the first dot. A second dot falls into the extension, where the character test
    // refuses it, so "A.B.C" needs a long name.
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

int fatSlotsFor(std::u16string_view name) {
    if (isUpperCaseShortName(name)) {
        return 1;
    }
    // Rounds up to whole groups of 13: a long name of 13 units takes 2 slots, one of 14 takes 3.
    return 1 + static_cast<int>((name.size() + 12) / 13);
}

FatDirectory::FatDirectory(Placement placement, bool volumeRoot, int slotsPerCluster)
    : placement_(placement), reserved_(volumeRoot ? 0 : 2), slotsPerCluster_(slotsPerCluster) {
    // Dot slots are neither free nor owned by an entry, so no search or removal ever gives them
    // out.
    slots_.assign(static_cast<std::size_t>(reserved_), kDot);
}

// The first run of `count` free slots that ends by `end`; slots past the high-water mark are
// free. -1 when there is none.
int FatDirectory::firstFreeRun(int count, int end) const {
    int run = 0;
    for (int i = 0; i < end; ++i) {
        const bool free = i >= static_cast<int>(slots_.size()) || slots_[i] == kFree;
        run = free ? run + 1 : 0;
        if (run == count) {
            // i is the last slot of the run: 3 free slots ending at 7 begin at 5.
            return i + 1 - count;
        }
    }
    return -1;
}

int FatDirectory::allocated() const {
    // A fixed limit counts as allocated from the start; otherwise the size follows the clusters
    // reached so far.
    return limit_ > 0 ? limit_ : clusters_ * slotsPerCluster_;
}

int FatDirectory::find(int count) const {
    const int capacity = limit_ > 0 ? limit_ : kMaxSlots;
    const int used = static_cast<int>(slots_.size());
    switch (placement_) {
        case Placement::FirstFit:
        case Placement::RenameInPlace:
        case Placement::NewestFirstListing:
        case Placement::FirstFitListedNewestFirst:
            // Searching up to the capacity, not just the slots used, lets a run begin in freed
            // slots at the end and go on past the high-water mark.
            return firstFreeRun(count, capacity);
        case Placement::AppendOnly:
            return used + count <= capacity ? used : -1;
        case Placement::AppendThenReuse: {
            int end = allocated();
            if (used + count <= end) {
                return used;
            }
            // With 16 slots per cluster, 15 used and 3 wanted, the tail is too short. If no
            // earlier run fits, end becomes 32 and the entry begins at slot 15, across the
            // boundary. slotsPerCluster_ must be above zero, or end would never move.
            for (;;) {
                const int run = firstFreeRun(count, end);
                if (run >= 0 || end >= capacity) {
                    return run;
                }
                end = std::min(end + slotsPerCluster_, capacity);
            }
        }
        // Place 0 only says that there is room. The sizes are still added up so that a limit holds
        // here too.
        case Placement::NewestFirst: {
            int taken = reserved_;
            for (const auto& entry : entries_) {
                taken += entry.count;
            }
            return taken + count <= capacity ? 0 : -1;
        }
    }
    return -1;
}

// Writes over the slots without looking, so first must come from find() for the same count, with
// no change in between, and must not be -1.
void FatDirectory::add(EntryId id, int first, int count) {
    entries_.push_back({id, first, count, nextBirth_++});
    if (placement_ == Placement::NewestFirst) {
        return;
    }
    const auto end = static_cast<std::size_t>(first + count);
    if (slots_.size() < end) {
        slots_.resize(end, kFree);
    }
    std::fill(slots_.begin() + first, slots_.begin() + static_cast<std::ptrdiff_t>(end), id);
    if (placement_ == Placement::AppendThenReuse && limit_ == 0) {
        // An entry ending at slot 18 with 16 per cluster needs (18 + 15) / 16 = 2 clusters. The
        // max keeps an entry placed early from shrinking the directory.
        clusters_ =
            std::max(clusters_, static_cast<int>((end + slotsPerCluster_ - 1) / slotsPerCluster_));
    }
}

void FatDirectory::remove(EntryId id) {
    // The id stands in each slot of its entry, so one replace frees them all. The row keeps its
    // length, which is what AppendOnly and AppendThenReuse go by.
    std::replace(slots_.begin(), slots_.end(), id, kFree);
    std::erase_if(entries_, [id](const Entry& entry) { return entry.id == id; });
}

bool FatDirectory::renameInPlace(EntryId id, int count) {
    const auto entry =
        std::find_if(entries_.begin(), entries_.end(), [id](const Entry& e) { return e.id == id; });
    if (placement_ != Placement::RenameInPlace || entry == entries_.end() || count > entry->count) {
        return false;
    }
    // Only the tail is freed: an entry at slot 4 cut from 5 slots to 3 gives back 7 and 8. Its id
    // and birth stay the same.
    std::fill(slots_.begin() + entry->first + count, slots_.begin() + entry->first + entry->count,
              kFree);
    entry->count = count;
    return true;
}

std::vector<FatDirectory::EntryId> FatDirectory::order() const {
    return sorted(placement_ == Placement::NewestFirst);
}

std::vector<FatDirectory::EntryId> FatDirectory::listing() const {
    if (placement_ == Placement::FirstFitListedNewestFirst) {
        std::vector<Entry> made;
        for (const auto& entry : entries_) {
            // With births 0 and 1 before remount() and 2 and 3 after it, the listing starts 3, 2,
            // and the older two follow in slot order. Before the first remount() all entries count
            // as new.
            if (entry.birth >= mountedBefore_) {
                made.push_back(entry);
            }
        }
        std::sort(made.begin(), made.end(),
                  [](const Entry& a, const Entry& b) { return a.birth > b.birth; });
        std::vector<EntryId> ids;
        for (const auto& entry : made) {
            ids.push_back(entry.id);
        }
        for (const EntryId id : order()) {
            // The search cannot fail, since order() takes its ids from entries_.
            const auto entry = std::find_if(entries_.begin(), entries_.end(),
                                            [id](const Entry& e) { return e.id == id; });
            if (entry->birth < mountedBefore_) {
                ids.push_back(id);
            }
        }
        return ids;
    }
    return sorted(placement_ == Placement::NewestFirst ||
                  placement_ == Placement::NewestFirstListing);
}

// Sorts a copy, so entries_ stays in the order of adding. Births differ, and so do first slots
// where slots are used, so no ties arise.
std::vector<FatDirectory::EntryId> FatDirectory::sorted(bool newestFirst) const {
    std::vector<Entry> sorted = entries_;
    if (newestFirst) {
        std::sort(sorted.begin(), sorted.end(),
                  [](const Entry& a, const Entry& b) { return a.birth > b.birth; });
    } else {
        std::sort(sorted.begin(), sorted.end(),
                  [](const Entry& a, const Entry& b) { return a.first < b.first; });
    }
    std::vector<EntryId> ids;
    for (const auto& entry : sorted) {
        ids.push_back(entry.id);
    }
    return ids;
}

std::string FatDirectory::map(const std::function<std::string(EntryId)>& name) const {
    std::string line;
    const auto add = [&line](const std::string& token) {
        line += (line.empty() ? "" : " ") + token;
    };
    const auto entryToken = [&name](const Entry& entry) {
        return name(entry.id) + "[" + std::to_string(entry.count) + "]";
    };
    const auto entryOf = [this](EntryId id) {
        // Dereferenced without a check: an id found in a slot must also be in entries_.
        return *std::find_if(entries_.begin(), entries_.end(),
                             [id](const Entry& entry) { return entry.id == id; });
    };
    if (placement_ == Placement::NewestFirst) {
        for (const EntryId id : order()) {
            add(entryToken(entryOf(id)));
        }
        return line;
    }
    const bool clustered = placement_ == Placement::AppendThenReuse && limit_ == 0;
    const int used = static_cast<int>(slots_.size());
    for (int i = 0; i < used; ++i) {
        const EntryId slot = slots_[i];
        // An entry prints once, at its first slot; its other slots print nothing.
        const bool entryStart = slot != kFree && slot != kDot && entryOf(slot).first == i;
        // No bar is drawn where an entry runs across the boundary, as its single token already
        // stands before it.
        if (clustered && i > 0 && i % slotsPerCluster_ == 0 &&
            (slot == kFree || slot == kDot || entryStart)) {
            add("|");
        }
        if (slot == kDot) {
            add(i == 0 ? "." : "..");
        } else if (slot == kFree) {
            add("_");
        } else if (entryStart) {
            add(entryToken(entryOf(slot)));
        }
    }
    // -1 stands for a directory with no fixed end. With 16 slots allocated and 5 used the line
    // ends in "~11".
    const int end = placement_ == Placement::AppendThenReuse || limit_ > 0 ? allocated() : -1;
    if (end < 0) {
        add("~");  // no end: the directory grows as needed
    } else if (end > used) {
        add("~" + std::to_string(end - used));
    }
    return line;
}

}  // namespace cuiyu::test
