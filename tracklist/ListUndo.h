#pragma once
// What an undo of a list edit needs from the list: the order to put back, and a rename to put
// back. A step names rows by caption, not by index: a delete between the step and its undo takes
// a row away, and the step still puts the other rows back as they stood.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "platform/FileSystem.h"
#include "tracklist/ListCommands.h"
#include "tracklist/TrackList.h"

namespace cuiyu {

// The rows' order by caption, with the selected row.
struct ListOrder {
    std::vector<std::u16string> captions;
    std::optional<std::u16string> selected;

    friend bool operator==(const ListOrder&, const ListOrder&) = default;
};

ListOrder orderOf(const TrackList& list);

// Puts the rows in `order`: each caption it names takes the next row of that caption (the same
// name twice takes them in turn), names no row has any more are passed by, and rows it does not
// name follow in their present order. The row it had selected is selected again, or none. False
// when the order did not change.
bool restoreOrder(TrackList& list, const ListOrder& order);

// The index of the row whose caption is `caption`, or none.
std::optional<std::size_t> rowCaptioned(const TrackList& list, const std::u16string& caption);

// Moves device root + `from` to device root + `to` and gives the row captioned `from` the caption
// `to`, selecting it: the rename put back, or done again. Never replaces an existing file.
// NoSelection when no row has that caption (the file was deleted meanwhile); MoveFailed with the
// reason when the file system refused.
RenameResult renameRowTo(TrackList& list, const std::u16string& deviceRoot,
                         const std::u16string& from, const std::u16string& to, FileSystem& fs);

}  // namespace cuiyu
