#pragma once
// The list sorted in pinyin order (platform/PinyinCollation.h), apart from the column click's
// order: both front ends sort through here.

#include <string>
#include <string_view>

#include "platform/PinyinCollation.h"
#include "tracklist/TrackList.h"

namespace cuiyu {

// A total order: the collation, then CompareText, then UTF-16 code by code, so that only equal
// texts compare equal and a sort does not hang on the order it starts from. (The systems'
// collations differ here and there, e.g. in the reading of a character with two: ICU reads 重庆
// as chong, Wine as zhong.)
int comparePinyin(const PinyinCollation& collation, std::u16string_view a, std::u16string_view b);

// Sorts the rows on `column` (0 file name, 1 title, 2 artist) by comparePinyin, ascending or
// descending (the whole order turned round); the selection follows its row. File names are
// compared with their leading sequence number set aside first ("03画眉.mp3" as "画眉.mp3"), so
// that a saved card sorts by its names, not by its old positions; the whole names then decide
// between names that are the same without them. Rows of the same title or artist go by their
// file names, so the result does not depend on the order before; only rows of the same file
// name keep theirs.
void sortByPinyin(TrackList& list, const PinyinCollation& collation, int column, bool ascending);

struct PinyinSortResult {
    bool sorted = false;
    std::u16string message;  // Chinese: why the collation could not be opened (list unchanged)
};

// Opens the collation and sorts with it.
PinyinSortResult sortByPinyin(TrackList& list, int column, bool ascending);

}  // namespace cuiyu
