#pragma once
// The listing of a device root's tracks: every MP3, WMA and WAV file of the root folder, in the
// file system's directory order, which on a card is the order the player plays.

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

}  // namespace cuiyu
