#pragma once
// The track list the user orders: rows in list order, one optional selected row, and the edits
// that only change the list (moves, positions, column sort). Both front ends show and edit this
// model; the window only mirrors it.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <numeric>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cuiyu {

// One row: the file name as found on the card, the title (sub-item 0) and the artist, or the
// author of a WMA file (sub-item 1). Every row carries both sub-items; either may be empty.
struct TrackRow {
    std::u16string caption;
    std::u16string title;
    std::u16string artist;

    // Sub-item `index` (0 title, 1 artist), or nullptr when the row has no such sub-item.
    const std::u16string* subItem(int index) const;

    friend bool operator==(const TrackRow&, const TrackRow&) = default;
};

// The run-time library's CompareText: a-z compare as their capitals, every other character by
// its UTF-16 code; when one text begins the other, the shorter comes first. Negative, zero or
// positive.
int CompareText(std::u16string_view a, std::u16string_view b);

// The column sort's comparison. ParamSort 0 compares captions, otherwise sub-item ParamSort - 1;
// a missing sub-item makes the rows equal. `ascending` keeps CompareText's result, false negates
// it.
int CustomSortProc(const TrackRow& Item1, const TrackRow& Item2, int ParamSort, bool ascending);

class TrackList {
  public:
    std::size_t size() const { return rows_.size(); }
    bool empty() const { return rows_.empty(); }
    const std::vector<TrackRow>& rows() const { return rows_; }
    const TrackRow& row(std::size_t index) const { return rows_.at(index); }

    // Removes every row (and the selection).
    void clear();
    void append(TrackRow row);
    // Room for count rows, so that a listing's appends do not move the rows already there.
    void reserve(std::size_t count) { rows_.reserve(count); }
    // An in-place caption edit of the list: the file keeps its name.
    void setCaption(std::size_t index, std::u16string caption);
    // Removes one row; the selection follows the rows that stay (none if it was this row).
    void removeRow(std::size_t index);

    // The list allows one selected row at most. Selecting an index outside the list selects none.
    std::optional<std::size_t> selectedIndex() const { return selected_; }
    const TrackRow* selectedRow() const;
    void select(std::optional<std::size_t> index);

    // Selected row one place up / down; the moved row stays selected. False when nothing moved
    // (no selection, first row up, last row down).
    bool moveUp();
    bool moveDown();
    // The selected row to position `position` (counted from 1): it ends at index position - 1
    // and no row is selected afterwards, also when it keeps its place. A position outside
    // 1..size() or no selection changes nothing (false). Drag and drop uses it too.
    bool moveSelectedToPosition(std::int64_t position);

    // Sorts every row by `column` (0 caption, 1 title, 2 artist) with CustomSortProc, ascending
    // or descending. Rows that compare equal keep their order; the selection follows its row.
    void sortByColumn(int column, bool ascending);
    // Sorts every row by `compare(x, y)` on row indices (negative: x first), ascending or
    // descending. Rows that compare equal keep their order; the selection follows its row. The
    // pinyin and natural sorts share this with the column sort.
    template <class Compare>
    void sortRows(Compare compare, bool ascending) {
        std::vector<std::size_t> order(rows_.size());
        std::iota(order.begin(), order.end(), std::size_t{0});
        std::stable_sort(order.begin(), order.end(), [&](std::size_t x, std::size_t y) {
            const int result = compare(x, y);
            return ascending ? result < 0 : result > 0;
        });
        reorder(order);
    }

  private:
    // The rows as `order` lists their old indices.
    void reorder(const std::vector<std::size_t>& order);

    std::vector<TrackRow> rows_;
    std::optional<std::size_t> selected_;
};

}  // namespace cuiyu
