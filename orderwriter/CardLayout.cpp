/*
 * Builds the names the save gives its own files and recognises them again, ignoring letter case by
 * lowering a name before it is compared. Each builder and its recogniser rely on the same digit
 * counts and stem, so a change to one form has to reach both. Only moveTrack and
 * temporaryFolderState touch the file system; everything else works on strings alone.
 */
#include "orderwriter/CardLayout.h"

#include <algorithm>

#include "orderwriter/SequenceNames.h"
#include "platform/Text.h"

namespace cuiyu {

namespace {

constexpr std::size_t kScratchDigits = 6;
constexpr std::size_t kPlaceholderDigits = 4;
constexpr std::u16string_view kPlaceholderStem = u"cyph";
constexpr std::u16string_view kPlaceholderExtension = u".tmp";

// False for empty text, so "CY000001~.tmp", with no digits after the tilde, is no leftover.
bool isAsciiDigits(std::u16string_view text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char16_t c) { return c >= u'0' && c <= u'9'; });
}

std::u16string lowered(std::u16string_view name) {
    return asciiLower(name);
}

}  // namespace

std::u16string temporaryFolder(const std::u16string& deviceRoot) {
    return inFolder(deviceRoot, kTemporaryFolderName);
}

// Numbers start at 1, so index 999998 is the last that fits the six digits scratchIndex reads
// back.
std::u16string scratchName(std::size_t index) {
    return u"CY" +
           zfnum(toText(static_cast<long long>(index + 1)),
                 static_cast<std::int32_t>(kScratchDigits)) +
           u".TRK";
}

bool isScratchName(std::u16string_view name) {
    const std::u16string lower = lowered(name);
    return lower.size() == 2 + kScratchDigits + 4 && lower.starts_with(u"cy") &&
           lower.ends_with(u".trk") &&
           isAsciiDigits(std::u16string_view(lower).substr(2, kScratchDigits));
}

bool isScratchLeftover(std::u16string_view name) {
    // A tag rewrite writes "CY000001.tmp", then "CY000001~1.tmp" and so on, beside the track.
    const std::u16string lower = lowered(name);
    // The length test comes first: from 12 units on, substr cannot throw and the subtraction below
    // cannot wrap. "CY000001~12.tmp" has 15 units, which leaves 15 - 2 - 6 - 4 = 3 for the rest,
    // "~12".
    if (lower.size() < 2 + kScratchDigits + 4 || !lower.starts_with(u"cy") ||
        !lower.ends_with(u".tmp") ||
        !isAsciiDigits(std::u16string_view(lower).substr(2, kScratchDigits))) {
        return false;
    }
    const std::u16string_view rest = std::u16string_view(lower).substr(
        2 + kScratchDigits, lower.size() - 2 - kScratchDigits - 4);
    return rest.empty() || (rest.front() == u'~' && isAsciiDigits(rest.substr(1)));
}

std::u16string scratchNameOfLeftover(std::u16string_view leftover) {
    // The stem keeps the case it was found in: "cy000002~1.tmp" gives "cy000002.TRK".
    return std::u16string(leftover.substr(0, 2 + kScratchDigits)) + u".TRK";
}

bool isJournalFile(std::u16string_view name) {
    const std::u16string lower = lowered(name);
    return lower == lowered(kJournalFileName) || lower == lowered(kJournalCopyName) ||
           lower == lowered(kJournalDraftName) || lower == lowered(kNewNamesMarkerName) ||
           lower == lowered(kListingProbeNames[0]) || lower == lowered(kListingProbeNames[1]);
}

bool isLockFile(std::u16string_view name) {
    return lowered(name) == lowered(kLockFileName);
}

std::u16string placeholderName(int number, std::size_t slotCount) {
    const std::size_t slots = std::clamp<std::size_t>(slotCount, 1, kMostSlots);
    std::u16string name =
        u"CYPH" + zfnum(toText(number), static_cast<std::int32_t>(kPlaceholderDigits));
    // For three slots, 13 * 2 = 26 units, less 8 for stem and digits and 4 for the extension,
    // gives 14 underscores; the short entry is the third slot. For one slot the length would be 0
    // and the unsigned subtraction would wrap, hence the test.
    if (slots > 1) {
        // A long name of exactly (slots - 1) entries: 13 units each.
        const std::size_t length = kLongNameEntryUnits * (slots - 1);
        name.append(length - name.size() - kPlaceholderExtension.size(), u'_');
    }
    return name + u".TMP";
}

bool isPlaceholderName(std::u16string_view name) {
    const std::u16string lower = lowered(name);
    const std::size_t digitsEnd = kPlaceholderStem.size() + kPlaceholderDigits;
    if (lower.size() < digitsEnd + kPlaceholderExtension.size() ||
        !lower.starts_with(kPlaceholderStem) || !lower.ends_with(kPlaceholderExtension) ||
        !isAsciiDigits(
            std::u16string_view(lower).substr(kPlaceholderStem.size(), kPlaceholderDigits))) {
        return false;
    }
    const std::u16string_view padding = std::u16string_view(lower).substr(
        digitsEnd, lower.size() - digitsEnd - kPlaceholderExtension.size());
    // True for empty padding, which is the one-slot name. Any count of underscores passes, not
    // just those placeholderName makes.
    return std::all_of(padding.begin(), padding.end(), [](char16_t c) { return c == u'_'; });
}

std::optional<std::size_t> scratchIndex(std::u16string_view name) {
    if (!isScratchName(name)) {
        return std::nullopt;
    }
    std::size_t number = 0;
    for (const char16_t c : name.substr(2, kScratchDigits)) {
        number = number * 10 + static_cast<std::size_t>(c - u'0');
    }
    // "CY000000.TRK" passes isScratchName but stands for no track, and subtracting 1 from 0 would
    // wrap.
    return number == 0 ? std::nullopt : std::optional<std::size_t>(number - 1);
}

bool moveTrack(FileSystem& fs, const std::u16string& deviceRoot,
               const std::u16string& temporaryFolder, const TrackToPlace& track, TrackMove way) {
    const std::u16string inRoot = inFolder(deviceRoot, track.rootName);
    const std::u16string waiting = inFolder(temporaryFolder, track.scratch);
    return way == TrackMove::Park ? fs.moveFile(inRoot, waiting) : fs.moveFile(waiting, inRoot);
}

TemporaryFolderState temporaryFolderState(FileSystem& fs, const std::u16string& deviceRoot) {
    // Whatever is neither missing nor a plain folder ends as NotAFolder, so an unexpected kind
    // keeps the job out.
    switch (fs.pathKind(temporaryFolder(deviceRoot))) {
        case PathKind::Missing:
            return TemporaryFolderState::Absent;
        case PathKind::Folder:
            return TemporaryFolderState::Folder;
        default:
            return TemporaryFolderState::NotAFolder;
    }
}

}  // namespace cuiyu
