#pragma once
// The save's journal: written into the temporary folder and pushed to the card before the first
// track moves, so that a save cut short can be finished or undone. It names every moved track's
// old and new name in list order and its place in the root's order before the save. It checks
// itself (a checksum, names that stay inside the folder) and stands on the card twice, so that
// one damaged copy is read from the other; journal-format.txt gives its bytes.
//
// Where a track can be, and what the marker says: SaveProtocol.md. The names: CardLayout.h.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "orderwriter/CardLayout.h"
#include "orderwriter/TrackFingerprint.h"
#include "platform/FileSystem.h"

namespace cuiyu {

struct JournalTrack {
    JournalTrack() = default;
    JournalTrack(std::size_t listPosition, std::size_t rank, std::u16string old,
                 std::u16string renamed, std::optional<TrackFingerprint> bytes = std::nullopt)
        : position(listPosition),
          oldRank(rank),
          oldName(std::move(old)),
          newName(std::move(renamed)),
          fingerprint(std::move(bytes)) {}

    std::size_t position = 0;  // list position, from 1
    std::size_t oldRank = 0;   // place among the tracks in the root's order before the save
    std::u16string oldName;
    std::u16string newName;
    // The track's bytes when the journal was written; none in a journal of an earlier version.
    std::optional<TrackFingerprint> fingerprint;
    // A sub-folder's own entry, moved within its parent like a track and back under its name:
    // no fingerprint, no stamping, nothing inside it moves.
    bool folder = false;

    friend bool operator==(const JournalTrack&, const JournalTrack&) = default;
};

struct Journal {
    bool clearTags = false;
    // The save keeps every track's name and changes only the order: each new name is the old
    // one. A journal of an earlier version is one of a numbered save.
    bool keepNames = false;
    // The ranks were read from a listing that runs newest first (ListingProbe.h): the root's
    // order before the save is not known, and an undo that puts it back says so.
    bool oldOrderListedNewestFirst = false;
    std::vector<JournalTrack> tracks;  // in list order; track i waits as scratchName(i)

    friend bool operator==(const Journal&, const Journal&) = default;
};

// CRC-32 (IEEE 802.3, zlib's crc32) of the bytes: the journal's "check" line.
std::uint32_t journalChecksum(std::string_view bytes);
// Whether a name read from a journal can only mean an entry of the folder it is joined to: one
// path component: not empty, without a slash, backslash or NUL, and neither "." nor "..".
bool isSingleComponentName(std::u16string_view name);

// Version 5 where a folder entry is journaled, else version 4, which older builds read too.
std::string renderJournal(const Journal& journal);
// nullopt for anything that is not a complete journal of version 5 or 4 (or of version 3, which
// has no names line, or 2, which has no fingerprints either) whose checksum matches and whose
// every name is a single component; with kept names, every new name must be its old one.
std::optional<Journal> parseJournal(std::string_view bytes);

// Whether anything stands under either copy's name in the folder, a journal to trust or not (a
// folder or a link there is a damaged journal, never no journal).
bool journalPresent(FileSystem& fs, const std::u16string& temporaryFolder);

// How a step on the journal's files went: the error of the call that failed first, never one a
// clean-up after it left behind.
struct JournalStep {
    bool ok = true;
    int error = 0;  // 0 with !ok: refused before any call (a name that is no single component)
    explicit operator bool() const { return ok; }
};

// Sets the marker (the root may hold new names from now on) and pushes it to the card.
JournalStep markNewNames(FileSystem& fs, const std::u16string& temporaryFolder);
// Deletes the marker and pushes the folder (a recovery that undoes a save after pass 1).
JournalStep unmarkNewNames(FileSystem& fs, const std::u16string& temporaryFolder);
// Deletes both copies of the journal (the second copy, then the journal), then the marker, a
// draft and what a stopped listing probe left. The journal goes before the marker: a marker without
// a journal means nothing, but a journal without its marker would send a recovery looking for the
// old names. The second copy goes before the journal, so that the journal's deletion stays the one
// moment the save ends. Fails, with nothing more deleted, when a copy is there and cannot go; an
// empty folder in the place of one of these files goes too. A marker or draft that cannot go fails
// it as well, after the journal is gone: the next job of the card clears them (they mean nothing
// without it).
JournalStep clearJournal(FileSystem& fs, const std::u16string& temporaryFolder);

// Writes each copy as a draft, pushes it to the card, and only then gives it its name (the
// second copy first), so that a copy under its name was whole when it got it. False when any
// step failed, and, with nothing written, when a name is not a single component (a backslash
// in a name on a folder that allows one): such a journal would not be trusted.
JournalStep writeJournal(FileSystem& fs, const std::u16string& temporaryFolder,
                         const Journal& journal);
// The journal of the temporary folder: the journal if it can be trusted, else its second copy
// if that can; nullopt when there is none or neither can be trusted. A copy is read only when its
// name is an ordinary file itself (a link, pipe or folder there is no journal to trust).
std::optional<Journal> readJournal(FileSystem& fs, const std::u16string& temporaryFolder);

}  // namespace cuiyu
