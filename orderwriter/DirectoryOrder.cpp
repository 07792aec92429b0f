#include "orderwriter/DirectoryOrder.h"

#include <algorithm>
#include <cerrno>
#include <optional>
#include <unordered_map>

#include "orderwriter/CardPaths.h"
#include "orderwriter/SequenceNames.h"
#include "platform/Text.h"

namespace cuiyu {

namespace {

constexpr std::u16string_view kPlaceholderStem = u"cyph";
constexpr std::u16string_view kPlaceholderExtension = u".tmp";
constexpr std::size_t kPlaceholderDigits = 4;

std::u16string placeholderName(int number) {
    return u"CYPH" + zfnum(toText(number), static_cast<std::int32_t>(kPlaceholderDigits)) + u".TMP";
}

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

bool isPlaceholderName(std::u16string_view name) {
    const std::u16string lower = asciiLower(name);
    if (lower.size() !=
            kPlaceholderStem.size() + kPlaceholderDigits + kPlaceholderExtension.size() ||
        !lower.starts_with(kPlaceholderStem) || !lower.ends_with(kPlaceholderExtension)) {
        return false;
    }
    for (std::size_t i = kPlaceholderStem.size(); i < kPlaceholderStem.size() + kPlaceholderDigits;
         ++i) {
        if (lower[i] < u'0' || lower[i] > u'9') {
            return false;
        }
    }
    return true;
}

OrderCheck checkOrder(FileSystem& fs, const std::u16string& folder,
                      const std::vector<std::u16string>& names) {
    OrderCheck check;
    const auto where = positions(fs, folder);
    if (!where) {
        check.readable = false;
        return check;
    }
    check.entries = where->size();
    bool anyBefore = false;
    std::size_t previous = 0;
    for (std::size_t i = 0; i < names.size(); ++i) {
        const auto found = where->find(asciiLower(names[i]));
        if (found == where->end()) {
            check.absent.push_back(i);
            continue;
        }
        if (anyBefore && found->second < previous) {
            check.outOfPlace.push_back(i);
        }
        previous = found->second;
        anyBefore = true;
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
        // A track missing from the listing is no failed call: its reason is that it is not there.
        result.errorCode = check.readable ? ENOENT : fs_.lastError();
        result.failedTrack = check.absent.empty() ? 0 : check.absent.front();
        return result;
    }
    if (check.outOfPlace.empty()) {
        result.inOrder = true;
        return result;
    }
    if (budget_ < 0) {
        budget_ = 64 + 4 * static_cast<int>(check.entries);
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
    return result;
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
            if (fs_.lastError() == ENOSPC) {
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
