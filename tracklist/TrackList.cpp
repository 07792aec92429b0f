/*
 * Holds the rows and keeps the selection in step with them: it is a plain index, so an edit that
 * shifts rows must also move or clear it. Single moves swap or rotate in place, while a sort first
 * works out an order of old indices, from which reorder builds the new rows.
 */
#include "tracklist/TrackList.h"

#include <algorithm>
#include <numeric>

namespace cuiyu {

const std::u16string* TrackRow::subItem(int index) const {
    switch (index) {
        case 0:
            return &title;
        case 1:
            return &artist;
        default:
            return nullptr;
    }
}

namespace {

char16_t upperAscii(char16_t c) {
    return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - u'a' + u'A') : c;
}

}  // namespace

// Letters count as capitals, so "ab" comes before "a_": B is 66 and the underscore 95.
int CompareText(std::u16string_view a, std::u16string_view b) {
    const std::size_t common = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < common; ++i) {
        const int difference = int{upperAscii(a[i])} - int{upperAscii(b[i])};
        if (difference != 0) {
            return difference;
        }
    }
    if (a.size() == b.size()) {
        return 0;
    }
    return a.size() < b.size() ? -1 : 1;
}

int CustomSortProc(const TrackRow& Item1, const TrackRow& Item2, int ParamSort, bool ascending) {
    int result = 0;
    if (ParamSort == 0) {
        result = CompareText(Item1.caption, Item2.caption);
    } else {
        const std::u16string* a = Item1.subItem(ParamSort - 1);
        const std::u16string* b = Item2.subItem(ParamSort - 1);
        // A ParamSort outside 0 to 2 ends here for every pair, and the stable sort then leaves the
        // order alone.
        if (a == nullptr || b == nullptr) {
            return 0;
        }
        result = CompareText(*a, *b);
    }
    return ascending ? result : -result;
}

void TrackList::clear() {
    rows_.clear();
    selected_.reset();
}

void TrackList::append(TrackRow row) {
    rows_.push_back(std::move(row));
}

void TrackList::setCaption(std::size_t index, std::u16string caption) {
    rows_.at(index).caption = std::move(caption);
}

// The index must name an existing row, as erase does not check it. With row 4 selected, removing
// row 2 makes the selection 3.
void TrackList::removeRow(std::size_t index) {
    rows_.erase(rows_.begin() + static_cast<std::ptrdiff_t>(index));
    if (selected_) {
        if (*selected_ == index) {
            selected_.reset();
        } else if (*selected_ > index) {
            --*selected_;
        }
    }
}

const TrackRow* TrackList::selectedRow() const {
    return selected_ ? &rows_[*selected_] : nullptr;
}

void TrackList::select(std::optional<std::size_t> index) {
    if (index && *index < rows_.size()) {
        selected_ = index;
    } else {
        selected_.reset();
    }
}

bool TrackList::moveUp() {
    if (!selected_ || *selected_ < 1) {
        return false;
    }
    const std::size_t i = *selected_;
    std::swap(rows_[i - 1], rows_[i]);
    selected_ = i - 1;
    return true;
}

bool TrackList::moveDown() {
    if (!selected_ || *selected_ + 1 >= rows_.size()) {
        return false;
    }
    const std::size_t i = *selected_;
    std::swap(rows_[i], rows_[i + 1]);
    selected_ = i + 1;
    return true;
}

bool TrackList::moveSelectedToPosition(std::int64_t position) {
    if (!selected_ || position < 1 || position > static_cast<std::int64_t>(rows_.size())) {
        return false;
    }
    const auto from = rows_.begin() + static_cast<std::ptrdiff_t>(*selected_);
    const auto to = rows_.begin() + static_cast<std::ptrdiff_t>(position - 1);
    // Rows A B C D with A selected and position 3 give B C A D; with D selected and position 1
    // they give D A B C. The rows between shift by one and keep their order.
    if (to > from) {
        std::rotate(from, from + 1, to + 1);
    } else {
        std::rotate(to, from, from + 1);
    }
    selected_.reset();
    return true;
}

void TrackList::sortByColumn(int column, bool ascending) {
    // CustomSortProc already applies the direction, so sortRows is told true; passing ascending to
    // both would turn a descending sort back.
    sortRows([&](std::size_t a,
                 std::size_t b) { return CustomSortProc(rows_[a], rows_[b], column, ascending); },
             true);
}

// The order must hold each old index exactly once: rows are moved out, so a repeated index would
// find an emptied row and an absent one would lose its row.
void TrackList::reorder(const std::vector<std::size_t>& order) {
    std::vector<TrackRow> sorted;
    sorted.reserve(rows_.size());
    std::optional<std::size_t> selected;
    for (std::size_t place = 0; place < order.size(); ++place) {
        // The new place waits in a local because selected_ must stay the old index during the
        // loop. With order 2, 0, 1 and row 0 selected the result is 1; written straight into
        // selected_, that 1 would match the last entry and become 2.
        if (selected_ && order[place] == *selected_) {
            selected = place;
        }
        sorted.push_back(std::move(rows_[order[place]]));
    }
    rows_ = std::move(sorted);
    selected_ = selected;
}

}  // namespace cuiyu
