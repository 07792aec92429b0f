#pragma once
// The save's journal: written into the temporary folder and pushed to the card before the first
// track moves, so that a save cut short can be finished or undone. It names every moved track's
// old and new name in list order and its place in the root's order before the save.
//
// Where a track can be, and what the marker says: SaveProtocol.md. The names: CardLayout.h.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "orderwriter/CardLayout.h"
#include "platform/FileSystem.h"

namespace cuiyu {

struct JournalTrack {
    std::size_t position = 0;  // list position, from 1
    std::size_t oldRank = 0;   // place among the tracks in the root's order before the save
    std::u16string oldName;
    std::u16string newName;

    friend bool operator==(const JournalTrack&, const JournalTrack&) = default;
};

struct Journal {
    bool clearTags = false;
    std::vector<JournalTrack> tracks;  // in list order; track i waits as scratchName(i)

    friend bool operator==(const Journal&, const Journal&) = default;
};

std::string renderJournal(const Journal& journal);
// nullopt for anything that is not a complete journal.
std::optional<Journal> parseJournal(std::string_view bytes);

// Sets the marker (the root may hold new names from now on) and pushes it to the card.
bool markNewNames(FileSystem& fs, const std::u16string& temporaryFolder);
// Deletes the journal, then the marker and a draft. The journal goes first: a marker without a
// journal means nothing, but a journal without its marker would send a recovery looking for the
// old names. False, with nothing more deleted, when the journal is there and cannot go.
bool clearJournal(FileSystem& fs, const std::u16string& temporaryFolder);

// Writes the journal as a draft, pushes it to the card, and only then gives it its final name,
// so that a journal under kJournalFileName is always whole. False when any step failed.
bool writeJournal(FileSystem& fs, const std::u16string& temporaryFolder, const Journal& journal);
// The journal of the temporary folder, or nullopt when there is none (or none that is whole).
std::optional<Journal> readJournal(FileSystem& fs, const std::u16string& temporaryFolder);

}  // namespace cuiyu
