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
    bool inOrder() const { return readable && outOfPlace.empty() && absent.empty(); }
};

// Compares the order of `names` (wanted order) with the folder's directory order. Names are
// matched without regard to ASCII letter case, as FAT matches them.
OrderCheck checkOrder(FileSystem& fs, const std::u16string& folder,
                      const std::vector<std::u16string>& names);

// A track in the root under `name`, with a free name in the temporary folder to wait under.
struct OrderedTrack {
    std::u16string name;
    std::u16string scratch;
};

struct RepairResult {
    bool failed = false;  // a step failed (errorCode); a move: failedTrack tells whose
    int errorCode = 0;
    std::optional<std::size_t> failedTrack;
    bool inOrder = false;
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

    // Makes the root hold `tracks` (all in the root under their names) in this order.
    RepairResult run(const std::vector<OrderedTrack>& tracks);

  private:
    bool park(const OrderedTrack& track, RepairResult& result, std::size_t index);
    bool unpark(const OrderedTrack& track, RepairResult& result, std::size_t index);
    bool standsAfter(const std::u16string& name, const std::u16string& previous);
    // Whether a new entry lands before the one made just earlier; nullopt when a step failed.
    std::optional<bool> putsNewestFirst(RepairResult& result);
    enum class Placeholder { Made, NoRoom, Failed };
    Placeholder addPlaceholder(RepairResult& result);
    bool removePlaceholders();

    FileSystem& fs_;
    std::u16string root_;
    std::u16string temporary_;
    int budget_ = -1;
    int nextPlaceholder_ = 1;
    std::vector<std::u16string> placeholders_;  // paths
    std::vector<std::u16string> placeholderNames_;
    int placementsBackwards_ = 0;
    bool newestFirst_ = false;
    bool placeholdersListedFirst_ = false;  // the probe's two, ahead of every other entry
};

}  // namespace cuiyu
