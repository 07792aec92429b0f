/*
 * Works out how many FAT directory entries the new track names need and tests that the card's root
 * can take them. directorySlots() prices one name, and extraSlots() nets new names against old.
 * RootRoom then creates placeholder files until that many slots are taken, recording each path so
 * that release() can delete it. release() must run before the tracks move, or the placeholders
 * still occupy the slots the tracks need; the destructor calls it as well.
 */
#include "orderwriter/RootRoom.h"

#include <algorithm>

#include "orderwriter/CardLayout.h"
#include "platform/Text.h"

namespace cuiyu {

namespace {

constexpr std::u16string_view kShortNameSymbols = u"$%'-_@~`!(){}^#&";

bool isShortNameCharacter(char16_t c) {
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') ||
           kShortNameSymbols.find(c) != std::u16string_view::npos;
}

// One letter case throughout: FAT keeps an all-lower base or extension in the short entry.
bool oneLetterCase(std::u16string_view part) {
    const bool upper =
        std::any_of(part.begin(), part.end(), [](char16_t c) { return c >= u'A' && c <= u'Z'; });
    const bool lower =
        std::any_of(part.begin(), part.end(), [](char16_t c) { return c >= u'a' && c <= u'z'; });
    return !(upper && lower);
}

// Splits at the first dot, so a second dot lands in the extension and rules the name out. Base and
// extension are judged apart: "SONG.mp3" passes, "Song.mp3" does not. Spaces and non-ASCII letters
// make a name long.
bool isShortName(std::u16string_view name) {
    const std::size_t dot = name.find(u'.');
    const std::u16string_view base = name.substr(0, dot);
    const std::u16string_view extension =
        dot == std::u16string_view::npos ? std::u16string_view() : name.substr(dot + 1);
    if (base.empty() || base.size() > 8 || extension.size() > 3 ||
        extension.find(u'.') != std::u16string_view::npos ||
        (dot != std::u16string_view::npos && extension.empty())) {
        return false;
    }
    return std::all_of(base.begin(), base.end(), isShortNameCharacter) &&
           std::all_of(extension.begin(), extension.end(), isShortNameCharacter) &&
           oneLetterCase(base) && oneLetterCase(extension);
}

}  // namespace

std::size_t directorySlots(std::u16string_view name) {
    if (isShortName(name)) {
        return 1;
    }
    // Rounds up: 13 units give 1 + 25/13 = 2 slots, 14 give 1 + 26/13 = 3.
    return 1 + (name.size() + kLongNameEntryUnits - 1) / kLongNameEntryUnits;
}

NameLengthCheck checkNameLengths(FileSystem& fs, const std::u16string& folder,
                                 const std::vector<std::u16string>& names) {
    NameLengthCheck check;
    check.byteLimit = fs.longestNameBytes(folder);
    for (const auto& name : names) {
        // Units and bytes are separate limits, since a non-ASCII character can take several bytes.
        // Without a byte limit only the unit test applies.
        if (name.size() > kLongestNameUnits ||
            (check.byteLimit && pathToBytes(name).size() > *check.byteLimit)) {
            check.tooLong.push_back(name);
        }
    }
    return check;
}

std::size_t extraSlots(const std::vector<std::u16string>& oldNames,
                       const std::vector<std::u16string>& newNames) {
    std::size_t before = 0;
    std::size_t after = 0;
    for (const auto& name : oldNames) {
        before += directorySlots(name);
    }
    for (const auto& name : newNames) {
        after += directorySlots(name);
    }
    // The sizes are unsigned, so a plain subtraction would wrap to a huge count when the new names
    // need fewer slots.
    return after > before ? after - before : 0;
}

RootRoom::Outcome RootRoom::hold(std::size_t slots, std::size_t largest) {
    // At least 1, or the loop below would never reduce slots.
    largest = std::clamp<std::size_t>(largest, 1, kMostSlots);
    int number = 1;
    while (slots > 0) {
        // Runs as long as the longest new name: a root with room in smaller gaps only could
        // not take that name.
        const std::u16string path = inFolder(root_, placeholderName(number++, largest));
        if (fs_.openFile(path, OpenMode::CreateNew)) {
            held_.push_back(path);
            // The last placeholder may overshoot: 5 slots at 3 each go 5, 2, 0, with two files
            // holding 6.
            slots -= std::min(slots, largest);
            continue;
        }
        // Stays set after a taken name is skipped, so error() means something only when the
        // outcome is not Held.
        error_ = fs_.lastError();
        if (fs_.errorKind(error_) == ErrorKind::NameTaken && number < kPlaceholderNumbers) {
            continue;  // a name in use: the next number
        }
        return fs_.errorKind(error_) == ErrorKind::NoSpace ? Outcome::Full : Outcome::Failed;
    }
    return Outcome::Held;
}

bool RootRoom::release() {
    bool released = true;
    for (const auto& path : held_) {
        // A placeholder already gone counts as released. One failure doesn't stop the rest, and
        // error_ changes only on failure, so hold()'s reason survives a successful release.
        if (!fs_.deleteFile(path) && fs_.errorKind(fs_.lastError()) != ErrorKind::NotFound) {
            error_ = fs_.lastError();
            released = false;
        }
    }
    // Forgets failed paths too, so the destructor's call does not retry them.
    held_.clear();
    return released;
}

}  // namespace cuiyu
