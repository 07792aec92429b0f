/*
 * Compares texts with their digit runs read as numbers, and sorts the list by that comparison.
 * compareNatural walks both texts in step, handing a pair of digit runs to compareRuns and any
 * other pair of characters to CompareText. sortNaturally applies it to one column through the
 * list's own sortRows.
 */
#include "tracklist/NaturalSort.h"

#include <vector>

namespace cuiyu {

namespace {

bool isDigit(char16_t c) {
    return c >= u'0' && c <= u'9';
}

// The digit run of `text` that starts at `at`.
std::u16string_view digitRun(std::u16string_view text, std::size_t at) {
    std::size_t end = at;
    while (end < text.size() && isDigit(text[end])) {
        ++end;
    }
    return text.substr(at, end - at);
}

// Two digit runs by value, however long they are.
int compareRuns(std::u16string_view a, std::u16string_view b) {
    // Drops leading zeros: "007" becomes "7", and "000" becomes empty, which makes it equal to
    // "0".
    const auto significant = [](std::u16string_view run) {
        const std::size_t first = run.find_first_not_of(u'0');
        return first == std::u16string_view::npos ? std::u16string_view{} : run.substr(first);
    };
    const std::u16string_view x = significant(a);
    const std::u16string_view y = significant(b);
    // Without leading zeros the longer run is the larger number, so no run is converted to an
    // integer and none can overflow. At equal length, character order is numeric order.
    if (x.size() != y.size()) {
        return x.size() < y.size() ? -1 : 1;
    }
    return x.compare(y) < 0 ? -1 : (x.compare(y) > 0 ? 1 : 0);
}

const std::u16string* columnText(const TrackRow& row, int column) {
    return column == 0 ? &row.caption : row.subItem(column - 1);
}

}  // namespace

int compareNatural(std::u16string_view a, std::u16string_view b) {
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < a.size() && j < b.size()) {
        if (isDigit(a[i]) && isDigit(b[j])) {
            const std::u16string_view x = digitRun(a, i);
            const std::u16string_view y = digitRun(b, j);
            if (const int byValue = compareRuns(x, y); byValue != 0) {
                return byValue;
            }
            // Each side advances by its own run's length, as equal values can differ in length:
            // after "007" and "7" the indexes move by 3 and 1.
            i += x.size();
            j += y.size();
            continue;
        }
        // One character at a time, by the plain sort's rule.
        const int difference = CompareText(a.substr(i, 1), b.substr(j, 1));
        if (difference != 0) {
            return difference;
        }
        ++i;
        ++j;
    }
    // One text has run out with no difference found: the one with characters left sorts after, so
    // "a1" comes before "a1b".
    const bool aLeft = i < a.size();
    const bool bLeft = j < b.size();
    return aLeft == bLeft ? 0 : (aLeft ? 1 : -1);
}

void sortNaturally(TrackList& list, int column, bool ascending) {
    const std::vector<TrackRow>& rows = list.rows();
    list.sortRows(
        [&](std::size_t x, std::size_t y) {
            const std::u16string* a = columnText(rows[x], column);
            const std::u16string* b = columnText(rows[y], column);
            // A row without this sub-item compares equal to whatever row it meets.
            if (a == nullptr || b == nullptr) {
                return 0;
            }
            return compareNatural(*a, *b);
        },
        ascending);
}

}  // namespace cuiyu
