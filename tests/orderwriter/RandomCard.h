#pragma once
// Random cards for the save's property test: a description small enough to print as a test case
// (the root's entries in the order they were written, the list's order, the driver's rule, a
// fixed-size root), the card it builds, and the one stop a save meets (a call that fails, or the
// card pulled after a call). rapidcheck generates and shrinks the descriptions; a shrunk one
// that showed a fault is pasted as it is printed into a plain test.

#include <rapidcheck.h>

#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

#include "tests/orderwriter/CardFixture.h"

namespace cuiyu::test {

struct SpecEntry {
    enum class Kind {
        Listed,    // a track the list holds
        Unlisted,  // an audio file the list does not hold
        Other,     // a file that is no track
        Hidden,    // a hidden file (audio-named or not)
        Folder,    // a sub-folder holding `files` files (and a folder of its own past two)
        Gap,       // a file deleted again once the card is written: free slots between entries
        // A file named as the new name of the `twinOf`-th listed track (in list order) with its
        // letters' case swapped: the same name where the card matches that case, else another.
        Twin,
    };
    Kind kind = Kind::Other;
    std::u16string name;  // Twin: none (it follows the list)
    int files = 0;        // Folder
    std::size_t twinOf = 0;
    bool hidden = false;  // Twin
};

struct CardSpec {
    Placement rule = Placement::FirstFit;
    bool foldsBeyondAscii = false;  // "Ä" and "ä" one letter, as Windows' FAT has it
    int rootSlots = 0;              // a fixed root (224 or 512 slots); 0: it grows
    int freeSlots = 0;              // a fixed root: the never-used slots left at its end
    std::vector<SpecEntry> entries;
    // The listed tracks in list order, each by its rank among the Listed entries.
    std::vector<std::size_t> order;
    bool keepNames = false;  // the save keeps every name (else it numbers them)
};

// How a save is stopped: the `at`-th card-changing call fails with `error`, or the card is
// pulled right after it (crash); at 0: not at all. Recovery then finishes or undoes.
struct SaveStop {
    bool crash = false;
    int at = 0;
    int error = 0;
    bool finish = true;
};

// What a built card holds beyond Card's own record.
struct BuiltCard {
    std::vector<TrackRow> rows;            // the list
    std::vector<std::size_t> listed;       // the card's track indexes in list order
    std::vector<std::u16string> oldNames;  // of the listed tracks, in the root's order before
};

// Writes the described card onto `card` (made with spec.rule). Entries the card refuses (a name
// it already holds in other letter case, no room left) are left out, as a user could not have
// made them either.
BuiltCard buildCard(const CardSpec& spec, Card& card);

// A name's letters in the other case: those beyond ASCII where it has any, else the ASCII ones.
std::u16string swapCase(const std::u16string& name);

// Printed as C++ that builds the same description, for a regression case.
void showValue(const CardSpec& spec, std::ostream& os);
void showValue(const SaveStop& stop, std::ostream& os);

rc::Gen<CardSpec> genCardSpec();
// A stop among the `calls` card-changing calls of a save (calls > 0).
rc::Gen<SaveStop> genSaveStop(int calls);

}  // namespace cuiyu::test
