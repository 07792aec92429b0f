#pragma once
// The column sort with numbers read as numbers: runs of ASCII digits compare by value, so that
// 2竹鸡 comes before 10竹鸡 (the plain column sort puts 10 first). Everything else compares as
// CompareText does.

#include <string_view>

#include "tracklist/TrackList.h"

namespace cuiyu {

// CompareText, but where both texts have a run of ASCII digits at the same place the runs
// compare by value (leading zeros do not count); runs of equal value go on with what follows.
int compareNatural(std::u16string_view a, std::u16string_view b);

// Sorts the rows on `column` (0 caption, 1 title, 2 artist) by compareNatural, ascending or
// descending. Rows that compare equal keep their order; the selection follows its row.
void sortNaturally(TrackList& list, int column, bool ascending);

}  // namespace cuiyu
