#pragma once
// The listing of a device root's tracks: every MP3, WMA and WAV file of the root folder, in the
// file system's directory order, which on a card is the order the player plays.

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/FileSystem.h"
#include "tracklist/TagReader.h"
#include "tracklist/TrackList.h"

namespace cuiyu {

struct ListingResult {
    bool searchFoundEntries = false;  // false: the folder gave no entry at all (or is unreadable)
    std::int32_t rows = 0;            // rows made by this listing
};

// Empties `list`, then adds one row per test that the lower-cased name passes, each test on its
// own: ".mp3" (title and artist read by `tags`), ".wma" (title and author), ".wav" (two empty
// sub-items). The tests match anywhere in the name, so "a.mp3.wma" gives an MP3 row and then a
// WMA row and counts twice. Hidden and system files and folders are never listed.
// The window's track count takes `rows` only when searchFoundEntries is true.
ListingResult filelists(const std::u16string& deviceRoot, TrackList& list, TrackTagReader& tags,
                        FileSystem& fs = nativeFileSystem());

// Takes a listing's rows one at a time, in directory order, as they are made.
class ListingSink {
  public:
    virtual ~ListingSink() = default;
    // Before the first row: how many names the folder gave. Each makes one row, a name with two
    // audio extensions two, any other name none.
    virtual void expectNames(std::size_t count) { (void)count; }
    virtual void addRow(TrackRow row) = 0;
};

// filelists handing each row on as soon as it is made, so that a front end that only prints the
// rows holds none of them (the command-line listing).
ListingResult filelists(const std::u16string& deviceRoot, ListingSink& sink, TrackTagReader& tags,
                        FileSystem& fs = nativeFileSystem());

}  // namespace cuiyu
