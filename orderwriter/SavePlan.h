#pragma once
// What a save will do, worked out before anything on the card changes: each row's old and new
// name and new title, and which rows stand for a file an earlier row already takes. A save that
// keeps the names plans each new name as the old one: the same job then changes only the order.

#include <cstddef>
#include <string>
#include <vector>

#include "tracklist/TrackList.h"

namespace cuiyu {

struct PlannedTrack {
    std::size_t position = 0;  // counted from 1; its sequence number even when no file uses it
    TrackRow row;              // as the list held it when the save started
    std::u16string newfile;
    std::u16string newtitle;
    // A later row with a caption an earlier row has (a name listed both as MP3 and as WMA): the
    // earlier row takes the file, and this row's sequence number is used by no file.
    bool repeated = false;
    // A sub-folder's entry (row.caption its name): it keeps its name and only takes its place
    // among the tracks; position 0, as it has no sequence number.
    bool folder = false;
};

// Where a folder's sub-folders stand among its tracks.
enum class FolderPlacement { First, Last };

// Numbered: each name begins with its position (SequenceNames.h). Kept: each name stays, and
// the title stamped is the name without its extension, so that the tag says what the name does.
std::vector<PlannedTrack> planSave(const std::vector<TrackRow>& rows, bool keepNames = false);

// The plan with the sub-folders' entries, in the given order, before or after the tracks.
std::vector<PlannedTrack> withFolders(std::vector<PlannedTrack> plan,
                                      const std::vector<std::u16string>& folders,
                                      FolderPlacement placement);

}  // namespace cuiyu
