#pragma once
// An order given as a list of file names, one a line (a text file a script or an editor wrote):
// the rows of the list, put in the order the lines name them. Every row must be named exactly
// once; a name the listing gave twice (a.mp3.wma) is named twice, its lines taking its rows in
// list order.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "tracklist/TrackList.h"

namespace cuiyu {

struct NamedLine {
    std::size_t line = 0;  // counted from 1
    std::u16string name;

    friend bool operator==(const NamedLine&, const NamedLine&) = default;
};

struct OrderFromNamesResult {
    bool ok = false;
    std::vector<TrackRow> rows;           // ok: every row once, in the lines' order
    std::vector<NamedLine> unknown;       // lines that name no row
    std::vector<NamedLine> repeated;      // lines naming a row that earlier lines took already
    std::vector<std::u16string> missing;  // rows no line names, in list order
    std::u16string message;               // !ok: Chinese, naming each line and row above
};

// UTF-8 text (a leading byte-order mark is skipped): lines end with LF, a CR before it is
// dropped, lines of blanks and tabs only are passed over; names compare exactly.
OrderFromNamesResult orderFromNames(const std::vector<TrackRow>& rows, std::string_view utf8Text);

}  // namespace cuiyu
