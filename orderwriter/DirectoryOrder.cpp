#include "orderwriter/DirectoryOrder.h"

#include <algorithm>
#include <cerrno>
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

RepairResult OrderRepair::run(const std::vector<OrderedTrack>& tracks) {
    RepairResult result;
    std::vector<std::u16string> names;
    names.reserve(tracks.size());
    for (const auto& track : tracks) {
        names.push_back(track.name);
    }
    OrderCheck check = checkOrder(fs_, root_, names);
    if (!check.readable || !check.absent.empty()) {
        result.failed = true;
        result.errorCode = fs_.lastError();
        if (!check.absent.empty()) {
            result.failedTrack = check.absent.front();
            result.errorCode = ENOENT;
        }
        return result;
    }
    if (check.outOfPlace.empty()) {
        result.inOrder = true;
        result.unlisted = std::move(check.unlisted);
        return result;
    }
    if (budget_ < 0) {
        budget_ = 64 + 4 * static_cast<int>(check.entries);
    }
    // Two placeholders first: a folder that lists the newer before the older (tmpfs) keeps no
    // slot order, and moving every track out and back would only cost time.
    const auto probed = budget_ >= 2 ? putsNewestFirst(result) : std::optional<bool>(false);
    if (!probed) {
        return result;  // failed
    }
    if (*probed) {
        result.newestFirst = true;
        // The placeholders listed first, the newer first, and every track before the one placed
        // just before it: a card's driver that lists from memory. Its disk holds the order the
        // placing wrote; the listing cannot show it.
        result.listingDistrusted = placeholdersListedFirst_ &&
                                   check.outOfPlace.size() + 1 == tracks.size() &&
                                   fs_.volumeFormat(root_) != VolumeFormat::Other;
        if (!result.listingDistrusted) {
            result.outOfPlace = std::move(check.outOfPlace);
            result.unlisted = std::move(check.unlisted);
        }
        return result;
    }

    // From the first track out of place on, every track leaves the root and comes back one by
    // one, each checked against the one before it.
    const std::size_t first = check.outOfPlace.front();
    for (std::size_t i = first; i < tracks.size(); ++i) {
        if (!park(tracks[i], result, i)) {
            removePlaceholders();
            return result;
        }
    }
    bool givenUp = false;
    for (std::size_t i = first; i < tracks.size(); ++i) {
        if (!unpark(tracks[i], result, i)) {
            removePlaceholders();
            return result;
        }
        while (!givenUp && !standsAfter(tracks[i].name, tracks[i - 1].name)) {
            if (result.placeholders >= budget_ || newestFirst_) {
                givenUp = true;  // this folder keeps no slot order: place the rest unchecked
                break;
            }
            if (!park(tracks[i], result, i)) {
                removePlaceholders();
                return result;
            }
            const Placeholder made = addPlaceholder(result);
            if (!unpark(tracks[i], result, i) || made == Placeholder::Failed) {
                removePlaceholders();
                return result;
            }
            if (made == Placeholder::NoRoom) {
                givenUp = true;  // the folder takes no new entry: nothing more to try
            }
        }
    }
    result.newestFirst = newestFirst_;
    if (!removePlaceholders()) {
        result.failed = true;
        result.errorCode = fs_.lastError();
        return result;
    }
    check = checkOrder(fs_, root_, names);
    if (!check.readable || !check.absent.empty()) {
        result.failed = true;
        result.errorCode = check.readable ? ENOENT : fs_.lastError();
        return result;
    }
    result.inOrder = check.inOrder();
    result.outOfPlace = std::move(check.outOfPlace);
    result.unlisted = std::move(check.unlisted);
    return result;
}

std::optional<bool> OrderRepair::putsNewestFirst(RepairResult& result) {
    const Placeholder older = addPlaceholder(result);
    const Placeholder newer = older == Placeholder::Made ? addPlaceholder(result) : older;
    bool newestFirst = false;
    if (newer == Placeholder::Made) {
        const auto where = positions(fs_, root_);
        if (where) {
            const auto first = where->find(asciiLower(placeholderNames_[0]));
            const auto second = where->find(asciiLower(placeholderNames_[1]));
            newestFirst =
                first != where->end() && second != where->end() && second->second < first->second;
            // Listed ahead of everything, as a driver that lists from memory puts what it made.
            placeholdersListedFirst_ = newestFirst && second->second == 0 && first->second == 1;
        }
    }
    if (!removePlaceholders() || older == Placeholder::Failed || newer == Placeholder::Failed) {
        result.failed = true;
        result.errorCode = fs_.lastError();
        return std::nullopt;
    }
    if (newer == Placeholder::NoRoom) {
        // A full root takes no placeholder: the temporary folder tells how the driver lists.
        const ListingProbe probe = probeListing(fs_, root_, temporary_);
        if (!probe.ok) {
            result.failed = true;
            result.errorCode = probe.error;
            return std::nullopt;
        }
        newestFirst = probe.newestFirst;
        placeholdersListedFirst_ = probe.newestFirst;
    }
    return newestFirst;
}

bool OrderRepair::park(const OrderedTrack& track, RepairResult& result, std::size_t index) {
    ++result.moves;
    if (fs_.moveFile(inFolder(root_, track.name), inFolder(temporary_, track.scratch))) {
        return true;
    }
    result.failed = true;
    result.errorCode = fs_.lastError();
    result.failedTrack = index;
    return false;
}

bool OrderRepair::unpark(const OrderedTrack& track, RepairResult& result, std::size_t index) {
    ++result.moves;
    if (fs_.moveFile(inFolder(temporary_, track.scratch), inFolder(root_, track.name))) {
        return true;
    }
    result.failed = true;
    result.errorCode = fs_.lastError();
    result.failedTrack = index;
    return false;
}

bool OrderRepair::standsAfter(const std::u16string& name, const std::u16string& previous) {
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
    if (placeholders_.size() >= 2) {
        const auto last = at(placeholderNames_[placeholders_.size() - 1]);
        const auto before = at(placeholderNames_[placeholders_.size() - 2]);
        if (last && before && *last < *before) {
            newestFirst_ = ++placementsBackwards_ >= 2;
        } else {
            placementsBackwards_ = 0;
        }
    }
    const auto track = at(name);
    const auto predecessor = at(previous);
    return !track || !predecessor || *track > *predecessor;
}

OrderRepair::Placeholder OrderRepair::addPlaceholder(RepairResult& result) {
    // A fresh name: one the folder does not hold.
    while (nextPlaceholder_ < 10000) {
        const std::u16string name = placeholderName(nextPlaceholder_++);
        const std::u16string path = inFolder(root_, name);
        if (fs_.fileExists(path) || fs_.folderExists(path)) {
            continue;
        }
        if (!fs_.openFile(path, OpenMode::CreateNew)) {
            if (fs_.errorKind(fs_.lastError()) == ErrorKind::NoSpace) {
                return Placeholder::NoRoom;
            }
            result.failed = true;
            result.errorCode = fs_.lastError();
            return Placeholder::Failed;
        }
        placeholders_.push_back(path);
        placeholderNames_.push_back(name);
        ++result.placeholders;
        return Placeholder::Made;
    }
    return Placeholder::NoRoom;
}

bool OrderRepair::removePlaceholders() {
    bool removed = true;
    for (const auto& path : placeholders_) {
        removed = fs_.deleteFile(path) && removed;
    }
    placeholders_.clear();
    placeholderNames_.clear();
    return removed;
}

}  // namespace cuiyu
