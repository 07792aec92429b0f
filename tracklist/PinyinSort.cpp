/*
 * Sorts the list by chained comparisons on row indices, each settling what the one before left
 * equal: the title or artist if asked for, the name without its number, then the whole name. One
 * overload works with a collation it is given; the other opens one first and, when that fails,
 * hands back the reason with the list untouched.
 */
#include "tracklist/PinyinSort.h"

#include <utility>
#include <vector>

#include "tracklist/OrderListImport.h"

namespace cuiyu {

namespace {

int sign(int value) {
    return (value > 0) - (value < 0);
}

}  // namespace

int comparePinyin(const PinyinCollation& collation, std::u16string_view a, std::u16string_view b) {
    if (const int collated = collation.compare(a, b); collated != 0) {
        return sign(collated);
    }
    if (const int plain = CompareText(a, b); plain != 0) {
        return sign(plain);
    }
    return sign(a.compare(b));
}

void sortByPinyin(TrackList& list, const PinyinCollation& collation, int column, bool ascending) {
    // Past this check column - 1 is 0 or 1 whenever text() is called, so subItem gives no null
    // pointer there.
    if (column < 0 || column > 2) {
        return;
    }
    const std::vector<TrackRow>& rows = list.rows();
    // Every row's key once, not once for each comparison.
    std::vector<std::u16string> names;
    names.reserve(rows.size());
    for (const TrackRow& row : rows) {
        names.push_back(withoutSequenceNumber(row.caption));
    }
    const auto text = [&](std::size_t index) -> const std::u16string& {
        return *rows[index].subItem(column - 1);
    };
    const auto compareNames = [&](std::size_t x, std::size_t y) {
        if (const int byName = comparePinyin(collation, names[x], names[y]); byName != 0) {
            return byName;
        }
        return comparePinyin(collation, rows[x].caption, rows[y].caption);
    };
    const auto compare = [&](std::size_t x, std::size_t y) {
        if (column != 0) {
            if (const int byText = comparePinyin(collation, text(x), text(y)); byText != 0) {
                return byText;
            }
        }
        return compareNames(x, y);
    };
    // The keys in names are found by row index, which holds because sortRows moves the rows only
    // after the last comparison.
    list.sortRows(compare, ascending);
}

PinyinSortResult sortByPinyin(TrackList& list, int column, bool ascending) {
    PinyinCollationOpening opening = openPinyinCollation();
    if (!opening.collation) {
        return {false, std::move(opening.message)};
    }
    sortByPinyin(list, *opening.collation, column, ascending);
    return {true, {}};
}

}  // namespace cuiyu
