#pragma once
// Every name the save puts on a card, with its recogniser: the one home of the layout that
// SaveProtocol.md describes. Apart from the folder, all are upper-case names with a "CY" stem
// that no listed track can be mistaken for: the scratch, journal, marker and lock names live
// only inside the temporary folder, and a placeholder in the root is an empty file.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "orderwriter/CardPaths.h"
#include "platform/FileSystem.h"

namespace cuiyu {

// The temporary folder under the device root.
inline constexpr char16_t kTemporaryFolderName[] = u"cytempfile";
// Inside it: the journal, the draft it is written as, and the marker that says the root may
// hold new names (present from the end of pass 1 on).
inline constexpr char16_t kJournalFileName[] = u"CYJOURNL.TXT";
// The journal's second copy, the same bytes; written before the journal, deleted before it.
inline constexpr char16_t kJournalCopyName[] = u"CYJOURN2.TXT";
inline constexpr char16_t kJournalDraftName[] = u"CYJOURNL.TMP";
inline constexpr char16_t kNewNamesMarkerName[] = u"CYNEWNAM.TXT";
// The two empty files that tell how the system lists a folder (ListingProbe.h), older first;
// made and deleted again before the journal is written.
inline constexpr const char16_t* kListingProbeNames[] = {u"CYPROBE1.TMP", u"CYPROBE2.TMP"};
// Inside it: made by the job that holds the card, gone when that job ends.
inline constexpr char16_t kLockFileName[] = u"CYLOCK.TXT";

// The temporary folder of a device root (device root + "cytempfile", no separator at the end).
std::u16string temporaryFolder(const std::u16string& deviceRoot);

// "CY000001.TRK" for track index 0: the name a track waits under in the temporary folder.
std::u16string scratchName(std::size_t index);
// Whether `name` is a scratch name, or a leftover of a tag rewrite of one ("CY000001.tmp",
// "CY000001~1.tmp").
bool isScratchName(std::u16string_view name);
bool isScratchLeftover(std::u16string_view name);
// The track index a scratch name stands for ("CY000001.TRK" gives 0); nullopt for other names.
std::optional<std::size_t> scratchIndex(std::u16string_view name);
// The scratch name of the track whose tag rewrite left `leftover` ("CY000002~1.tmp" gives
// "CY000002.TRK"); isScratchLeftover(leftover) must hold.
std::u16string scratchNameOfLeftover(std::u16string_view leftover);

// A track's two places: the temporary folder under `scratch`, and the root under `rootName` (its
// new name when a save or a finishing recovery places it, its old name when an undo does).
struct TrackToPlace {
    std::u16string scratch;
    std::u16string rootName;
};

// A track's one move: out of the root to wait under its scratch name, or back under its root
// name. A rename that never replaces (invariant 4); false when it fails, lastError telling why.
enum class TrackMove { Park, Unpark };
bool moveTrack(FileSystem& fs, const std::u16string& deviceRoot,
               const std::u16string& temporaryFolder, const TrackToPlace& track, TrackMove way);

// The journal, its second copy, their draft, the marker or a listing probe.
bool isJournalFile(std::u16string_view name);
bool isLockFile(std::u16string_view name);
// A name of the save's own bookkeeping in the temporary folder (journal files and the lock).
inline bool isBookkeepingFile(std::u16string_view name) {
    return isJournalFile(name) || isLockFile(name);
}

// FAT's long names: the UTF-16 units one long-name entry holds, and the most entries one name
// takes (255 units and its short entry).
inline constexpr std::size_t kLongNameEntryUnits = 13;
inline constexpr std::size_t kMostSlots = 20;
// Placeholder numbers run from 1 below this.
inline constexpr int kPlaceholderNumbers = 10000;

// An empty file in the root that holds directory slots: "CYPH0001.TMP" takes one slot, and
// "CYPH0001_.TMP", "CYPH0001" + 14 "_" + ".TMP", ... one more each 13 characters (FAT's long
// name entries). `slotCount` from 1 to 20.
std::u16string placeholderName(int number, std::size_t slotCount = 1);
bool isPlaceholderName(std::u16string_view name);

// What stands under the temporary folder's name. A job reads or changes nothing inside it unless
// it is a folder of the card itself: a link, junction or mount point there would lead the job's
// moves and deletions off the card, and a file or pipe is none of the save's.
enum class TemporaryFolderState { Absent, Folder, NotAFolder };
TemporaryFolderState temporaryFolderState(FileSystem& fs, const std::u16string& deviceRoot);

// True when the device root holds the journal of an unfinished save (whole or damaged).
bool hasUnfinishedSave(const std::u16string& deviceRoot, FileSystem& fs = nativeFileSystem());

}  // namespace cuiyu
