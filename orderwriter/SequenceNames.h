#pragma once
// The new names a save gives: every file's name begins with its list position, zero-filled to
// one width for the whole save, and every title loses its leading number.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "tracklist/TrackList.h"

namespace cuiyu {

// istr with "0" put in front until it is at least ilen characters long.
std::u16string zfnum(std::u16string istr, std::int32_t ilen);
// fstr with its leading run of ASCII digits replaced by nstr; nstr "0" strips the run instead.
std::u16string getnum(std::u16string_view fstr, std::u16string_view nstr);

// The number of decimal digits of trackCount (1 for 0 to 9).
std::int32_t digitWidth(std::size_t trackCount);

struct SequenceName {
    std::u16string newfile;
    std::u16string newtitle;
};

// The names of the row at `position` (counted from 1) in a save whose positions have `width`
// digits: newfile from the caption, newtitle from the title, or from the caption's stem when the
// title gives nothing.
SequenceName sequenceName(const TrackRow& row, std::size_t position, std::int32_t width);

}  // namespace cuiyu
