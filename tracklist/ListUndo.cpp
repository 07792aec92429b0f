/*
 * Records a list's order by caption and puts it back later, and repeats or reverses a rename on
 * both the file and its row. orderOf takes the snapshot that restoreOrder matches against the rows
 * present by then, rebuilding the list only if some row has to move. renameRowTo finds its row
 * through rowCaptioned and touches the caption only once the file has moved.
 */
#include "tracklist/ListUndo.h"

#include <map>

namespace cuiyu {

ListOrder orderOf(const TrackList& list) {
    ListOrder order;
    order.captions.reserve(list.size());
    for (const TrackRow& row : list.rows()) {
        order.captions.push_back(row.caption);
    }
    if (const TrackRow* selected = list.selectedRow()) {
        order.selected = selected->caption;
    }
    return order;
}

bool restoreOrder(TrackList& list, const ListOrder& order) {
    const std::vector<TrackRow>& rows = list.rows();
    // The rows of each caption, in their present order, taken in turn.
    std::map<std::u16string, std::vector<std::size_t>> byCaption;
    // Filled from the last row up, so that back() is the topmost row not yet taken: rows a, b, a
    // give a the indexes {2, 0}, and the first "a" in the order takes row 0.
    for (std::size_t i = rows.size(); i-- > 0;) {
        byCaption[rows[i].caption].push_back(i);
    }
    std::vector<std::size_t> placed;
    placed.reserve(rows.size());
    std::vector<bool> taken(rows.size(), false);
    std::optional<std::size_t> selected;
    for (const std::u16string& caption : order.captions) {
        const auto found = byCaption.find(caption);
        if (found == byCaption.end() || found->second.empty()) {
            continue;
        }
        const std::size_t index = found->second.back();
        found->second.pop_back();
        taken[index] = true;
        // placed.size() is the row's new index, read before the push. Where captions repeat, the
        // first one placed is selected.
        if (!selected && order.selected == caption) {
            selected = placed.size();
        }
        placed.push_back(index);
    }
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (!taken[i]) {
            placed.push_back(i);
        }
    }
    bool moved = false;
    std::vector<TrackRow> arranged;
    arranged.reserve(rows.size());
    for (std::size_t i = 0; i < placed.size(); ++i) {
        // placed holds every index once, so one index out of place means a new order: rows a, b, c
        // with the order c, a give {2, 0, 1}.
        moved = moved || placed[i] != i;
        // Copied, since rows refers to the list's own rows, which clear() below removes.
        arranged.push_back(rows[placed[i]]);
    }
    if (moved) {
        list.clear();
        list.reserve(arranged.size());
        for (TrackRow& row : arranged) {
            list.append(std::move(row));
        }
    }
    // Runs even when no row moved, so the selection can change although the result is false.
    list.select(selected);
    return moved;
}

std::optional<std::size_t> rowCaptioned(const TrackList& list, const std::u16string& caption) {
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (list.row(i).caption == caption) {
            return i;
        }
    }
    return std::nullopt;
}

RenameResult renameRowTo(TrackList& list, const std::u16string& deviceRoot,
                         const std::u16string& from, const std::u16string& to, FileSystem& fs) {
    const std::optional<std::size_t> row = rowCaptioned(list, from);
    if (!row) {
        return {RenameOutcome::NoSelection, {}, {}};
    }
    list.select(*row);
    if (!fs.moveFile(deviceRoot + from, deviceRoot + to)) {
        return {RenameOutcome::MoveFailed,
                u"无法将文件“" + from + u"”改名为“" + to + u"”：" + fs.errorText(fs.lastError()),
                {}};
    }
    list.setCaption(*row, to);
    return {RenameOutcome::Renamed, {}, to};
}

}  // namespace cuiyu
