#pragma once
// The check and repair of a folder's directory order. A FAT driver puts a new entry where it
// finds room: Linux and macOS take the first run of free slots long enough, Windows first the
// never-used tail of the folder and then the earliest free run. So a track moved back last can
// stand before one moved back earlier. The repair assumes no driver's rule: it moves a track that
// stands too early out and back again, and where it lands too early once more it first gives the
// room it took to a one-slot placeholder file; each round uses up free room, so it ends. A file
// system that keeps no slot order at all (tmpfs, ext4, a full fixed-size FAT16 root) is given up
// on after a bounded number of rounds, with every file in place under its name.
//
// A FAT or exFAT driver may also list a folder from its own memory, the newest entry first,
// while it writes new entries first fit on the disk (exfat-fuse until the card is mounted
// again). Its listing of the tracks just placed in order runs exactly backwards, and two
// placeholders made next stand ahead of everything, the newer first: that listing is not the
// card's order, so the repair moves nothing for it and says so (listingDistrusted); a root with no
// slot left for them is answered for by the temporary folder (ListingProbe.h). On a folder of
// another file system (tmpfs lists the newest first as well) no order exists to read back: that is
// newestFirst.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "orderwriter/CardLayout.h"
#include "platform/FileSystem.h"

namespace cuiyu {

struct OrderCheck {
    bool readable = true;
    // Indexes into the names checked: names found in the folder that stand before the name
    // found before them in the wanted order.
    std::vector<std::size_t> outOfPlace;
    std::vector<std::size_t> absent;  // names not in the folder at all
    std::size_t entries = 0;          // entries the folder holds
    // Audio files the names do not hold that stand before the last name found (a file added to
    // the root meanwhile): a player plays them between the tracks.
    std::vector<std::u16string> unlisted;
    // The one meaning of "in order" (invariant 9): every name found, in the wanted order, and
    // no unlisted audio file before the last of them.
    bool inOrder() const {
        return readable && outOfPlace.empty() && absent.empty() && unlisted.empty();
    }
};

// Compares the order of `names` (wanted order) with the folder's directory order. Names are
// matched without regard to ASCII letter case, as FAT matches them.
OrderCheck checkOrder(FileSystem& fs, const std::u16string& folder,
                      const std::vector<std::u16string>& names);

struct RepairResult {
    bool failed = false;  // a step failed (errorCode); a move: failedTrack tells whose
    int errorCode = 0;
    std::optional<std::size_t> failedTrack;
    bool inOrder = false;                  // OrderCheck::inOrder, after the repair
    std::vector<std::size_t> outOfPlace;   // as OrderCheck, after the repair
    std::vector<std::u16string> unlisted;  // as OrderCheck, after the repair
    int moves = 0;                         // moves the repair made
    int placeholders = 0;                  // placeholders made (all removed again)
    bool newestFirst = false;  // the folder puts new entries first: the repair gave up on it
    // The volume is FAT, exFAT or one the system does not name, and its listing runs newest
    // first over tracks placed in order: not the card's order, so nothing was moved for it.
    bool listingDistrusted = false;
};

class OrderRepair {
  public:
    OrderRepair(FileSystem& fs, std::u16string deviceRoot, std::u16string temporaryFolder)
        : fs_(fs), root_(std::move(deviceRoot)), temporary_(std::move(temporaryFolder)) {}

    // Rounds of placeholders at most; unset, a bound that grows with the folder's entries.
    void setPlaceholderBudget(int budget) { budget_ = budget; }

    // Makes the root hold `tracks` (all in the root under their root names) in this order; each
    // waits under its scratch name while it is out.
    RepairResult run(const std::vector<TrackToPlace>& tracks);

  private:
    struct Run;  // one run's tracks, what it found and did, and its placeholders
    // The root read back; false (failed) when it cannot be read or a track is not in it.
    bool readBack(Run& run, OrderCheck& check);
    // What a reading found, as the run's outcome.
    static void keep(Run& run, OrderCheck check);
    // Whether a new entry lands before the one made just earlier; nullopt when a step failed.
    std::optional<bool> putsNewestFirst(Run& run);
    void giveUpOnNewestFirst(Run& run, OrderCheck check);
    // From `first` on, every track out and back one by one, each made to stand after the one
    // before it; the placeholders removed again.
    bool moveOutAndBack(Run& run, std::size_t first);
    bool settle(Run& run, std::size_t index);
    bool move(Run& run, std::size_t index, TrackMove way);
    bool standsAfter(Run& run, std::size_t index);
    enum class Placeholder { Made, NoRoom, Failed };
    Placeholder addPlaceholder(Run& run);
    bool removePlaceholders(Run& run);
    // The system's reason why a track the listing lacks is not in the root.
    int whyAbsent(const std::u16string& name);
    bool fail(Run& run, std::optional<std::size_t> track = std::nullopt);

    FileSystem& fs_;
    std::u16string root_;
    std::u16string temporary_;
    int budget_ = -1;
};

}  // namespace cuiyu
