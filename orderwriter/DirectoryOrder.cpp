#include "orderwriter/DirectoryOrder.h"

#include <algorithm>
#include <optional>
#include <unordered_map>

#include "orderwriter/CardLayout.h"
#include "orderwriter/ListingProbe.h"
#include "platform/Text.h"
#include "tracklist/TrackName.h"

namespace cuiyu {

namespace {

// Positions of the folder's entries, by lower-cased name; nullopt when it cannot be read.
std::optional<std::unordered_map<std::u16string, std::size_t>> positions(
    FileSystem& fs, const std::u16string& folder) {
    const auto entries = fs.listFolder(folder);
    if (!entries) {
        return std::nullopt;
    }
    std::unordered_map<std::u16string, std::size_t> where;
    for (std::size_t i = 0; i < entries->size(); ++i) {
        where.emplace(asciiLower((*entries)[i].name), i);
    }
    return where;
}

}  // namespace

OrderCheck checkOrder(FileSystem& fs, const std::u16string& folder,
                      const std::vector<std::u16string>& names) {
    OrderCheck check;
    const auto entries = fs.listFolder(folder);
    if (!entries) {
        check.readable = false;
        return check;
    }
    check.entries = entries->size();
    std::unordered_map<std::u16string, std::size_t> where;
    for (std::size_t i = 0; i < entries->size(); ++i) {
        where.emplace(asciiLower((*entries)[i].name), i);
    }
    bool anyBefore = false;
    std::size_t previous = 0;
    std::size_t last = 0;
    std::unordered_map<std::u16string, bool> wanted;
    for (std::size_t i = 0; i < names.size(); ++i) {
        const std::u16string lower = asciiLower(names[i]);
        wanted.emplace(lower, true);
        const auto found = where.find(lower);
        if (found == where.end()) {
            check.absent.push_back(i);
            continue;
        }
        if (anyBefore && found->second < previous) {
            check.outOfPlace.push_back(i);
        }
        previous = found->second;
        last = std::max(last, found->second);
        anyBefore = true;
    }
    for (std::size_t i = 0; anyBefore && i < last; ++i) {
        const DirectoryEntry& entry = (*entries)[i];
        if (entry.kind == EntryKind::File && !entry.hidden &&
            (isMp3Name(entry.name) || isWmaName(entry.name) || isWavName(entry.name)) &&
            wanted.count(asciiLower(entry.name)) == 0) {
            check.unlisted.push_back(entry.name);
        }
    }
    return check;
}

struct OrderRepair::Run {
    explicit Run(const std::vector<TrackToPlace>& placed) : tracks(placed) {
        names.reserve(tracks.size());
        for (const auto& track : tracks) {
            names.push_back(track.rootName);
        }
    }

    const std::vector<TrackToPlace>& tracks;
    std::vector<std::u16string> names;  // the tracks' root names, in the wanted order
    int budget = 0;                     // rounds of placeholders at most
    RepairResult result;
    int nextPlaceholder = 1;
    std::vector<std::u16string> placeholders;  // those standing now, oldest first
    int placementsBackwards = 0;  // placeholders in a row that landed before the one made before
    bool newestFirst = false;
    bool placeholdersListedFirst = false;  // the probe's two, ahead of every other entry
    bool givenUp = false;                  // the rest of the tracks come back unchecked
};

RepairResult OrderRepair::run(const std::vector<TrackToPlace>& tracks) {
    Run run(tracks);
    OrderCheck check;
    if (!readBack(run, check)) {
        if (!check.absent.empty()) {
            run.result.failedTrack = check.absent.front();
        }
        return std::move(run.result);
    }
    if (check.outOfPlace.empty()) {
        keep(run, std::move(check));
        return std::move(run.result);
    }
    run.budget = budget_ >= 0 ? budget_ : 64 + 4 * static_cast<int>(check.entries);
    // Two placeholders first: a folder that lists the newer before the older (tmpfs) keeps no
    // slot order, and moving every track out and back would only cost time.
    const auto probed = run.budget >= 2 ? putsNewestFirst(run) : std::optional<bool>(false);
    if (!probed) {
        return std::move(run.result);  // failed
    }
    if (*probed) {
        giveUpOnNewestFirst(run, std::move(check));
        return std::move(run.result);
    }
    if (moveOutAndBack(run, check.outOfPlace.front()) && readBack(run, check)) {
        keep(run, std::move(check));
    }
    return std::move(run.result);
}

bool OrderRepair::readBack(Run& run, OrderCheck& check) {
    check = checkOrder(fs_, root_, run.names);
    if (check.readable && check.absent.empty()) {
        return true;
    }
    run.result.failed = true;
    run.result.errorCode =
        check.readable ? whyAbsent(run.names[check.absent.front()]) : fs_.lastError();
    return false;
}

void OrderRepair::keep(Run& run, OrderCheck check) {
    run.result.inOrder = check.inOrder();
    run.result.outOfPlace = std::move(check.outOfPlace);
    run.result.unlisted = std::move(check.unlisted);
}

void OrderRepair::giveUpOnNewestFirst(Run& run, OrderCheck check) {
    run.result.newestFirst = true;
    // The placeholders listed first, the newer first, and every track before the one placed
    // just before it: a card's driver that lists from memory. Its disk holds the order the
    // placing wrote; the listing cannot show it.
    run.result.listingDistrusted = run.placeholdersListedFirst &&
                                   check.outOfPlace.size() + 1 == run.tracks.size() &&
                                   fs_.volumeFormat(root_) != VolumeFormat::Other;
    if (!run.result.listingDistrusted) {
        keep(run, std::move(check));
    }
}

bool OrderRepair::moveOutAndBack(Run& run, std::size_t first) {
    // From the first track out of place on, every track leaves the root and comes back one by
    // one, each checked against the one before it.
    bool moved = true;
    for (std::size_t i = first; moved && i < run.tracks.size(); ++i) {
        moved = move(run, i, TrackMove::Park);
    }
    for (std::size_t i = first; moved && i < run.tracks.size(); ++i) {
        moved = move(run, i, TrackMove::Unpark) && settle(run, i);
    }
    if (!moved) {
        removePlaceholders(run);  // the failed step's reason stands
        return false;
    }
    run.result.newestFirst = run.newestFirst;
    return removePlaceholders(run) || fail(run);
}

bool OrderRepair::settle(Run& run, std::size_t index) {
    // Where the track landed too early, the room it took goes to a placeholder and it comes back
    // once more: each round uses up free room.
    while (!run.givenUp && !standsAfter(run, index)) {
        if (run.result.placeholders >= run.budget || run.newestFirst) {
            run.givenUp = true;  // this folder keeps no slot order: place the rest unchecked
            break;
        }
        if (!move(run, index, TrackMove::Park)) {
            return false;
        }
        const Placeholder made = addPlaceholder(run);
        if (!move(run, index, TrackMove::Unpark) || made == Placeholder::Failed) {
            return false;
        }
        if (made == Placeholder::NoRoom) {
            run.givenUp = true;  // the folder takes no new entry: nothing more to try
        }
    }
    return true;
}

bool OrderRepair::move(Run& run, std::size_t index, TrackMove way) {
    ++run.result.moves;
    return moveTrack(fs_, root_, temporary_, run.tracks[index], way) || fail(run, index);
}

std::optional<bool> OrderRepair::putsNewestFirst(Run& run) {
    const Placeholder older = addPlaceholder(run);
    const Placeholder newer = older == Placeholder::Made ? addPlaceholder(run) : older;
    bool newestFirst = false;
    if (newer == Placeholder::Made) {
        const auto where = positions(fs_, root_);
        if (where) {
            const auto first = where->find(asciiLower(run.placeholders[0]));
            const auto second = where->find(asciiLower(run.placeholders[1]));
            newestFirst =
                first != where->end() && second != where->end() && second->second < first->second;
            // Listed ahead of everything, as a driver that lists from memory puts what it made.
            run.placeholdersListedFirst = newestFirst && second->second == 0 && first->second == 1;
        }
    }
    if (!removePlaceholders(run) || older == Placeholder::Failed || newer == Placeholder::Failed) {
        fail(run);
        return std::nullopt;
    }
    if (newer == Placeholder::NoRoom) {
        // A full root takes no placeholder: the temporary folder tells how the driver lists.
        const ListingProbe probe = probeListing(fs_, root_, temporary_);
        if (!probe.ok) {
            run.result.failed = true;
            run.result.errorCode = probe.error;
            return std::nullopt;
        }
        newestFirst = probe.newestFirst;
        run.placeholdersListedFirst = probe.newestFirst;
    }
    return newestFirst;
}

bool OrderRepair::standsAfter(Run& run, std::size_t index) {
    const auto where = positions(fs_, root_);
    if (!where) {
        return true;  // unreadable now: the final check tells
    }
    const auto at = [&](const std::u16string& entry) {
        const auto found = where->find(asciiLower(entry));
        return found == where->end() ? std::optional<std::size_t>() : found->second;
    };
    // A folder whose new entries come before the ones made just earlier keeps no slot order
    // (tmpfs lists the newest first): two such placeholders in a row and the repair stops.
    const std::size_t made = run.placeholders.size();
    if (made >= 2) {
        const auto last = at(run.placeholders[made - 1]);
        const auto before = at(run.placeholders[made - 2]);
        if (last && before && *last < *before) {
            run.newestFirst = ++run.placementsBackwards >= 2;
        } else {
            run.placementsBackwards = 0;
        }
    }
    const auto track = at(run.names[index]);
    const auto predecessor = at(run.names[index - 1]);
    return !track || !predecessor || *track > *predecessor;
}

OrderRepair::Placeholder OrderRepair::addPlaceholder(Run& run) {
    // A fresh name: one the folder does not hold.
    while (run.nextPlaceholder < kPlaceholderNumbers) {
        const std::u16string name = placeholderName(run.nextPlaceholder++);
        const std::u16string path = inFolder(root_, name);
        if (fs_.fileExists(path) || fs_.folderExists(path)) {
            continue;
        }
        if (!fs_.openFile(path, OpenMode::CreateNew)) {
            if (fs_.errorKind(fs_.lastError()) == ErrorKind::NoSpace) {
                return Placeholder::NoRoom;
            }
            fail(run);
            return Placeholder::Failed;
        }
        run.placeholders.push_back(name);
        ++run.result.placeholders;
        return Placeholder::Made;
    }
    return Placeholder::NoRoom;
}

bool OrderRepair::removePlaceholders(Run& run) {
    bool removed = true;
    for (const auto& name : run.placeholders) {
        removed = fs_.deleteFile(inFolder(root_, name)) && removed;
    }
    run.placeholders.clear();
    return removed;
}

int OrderRepair::whyAbsent(const std::u16string& name) {
    // Its open fails with the system's own code (not found, or what else keeps it out of sight).
    fs_.setLastError(0);
    (void)fs_.openFile(inFolder(root_, name), OpenMode::ReadNoFollow);
    return fs_.lastError();
}

bool OrderRepair::fail(Run& run, std::optional<std::size_t> track) {
    run.result.failed = true;
    run.result.errorCode = fs_.lastError();
    if (track) {
        run.result.failedTrack = track;
    }
    return false;
}

}  // namespace cuiyu
