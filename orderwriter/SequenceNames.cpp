/*
 * Builds names by cutting leading digits off a caption or title and, for the file name, putting
 * the padded position there instead.
 */
#include "orderwriter/SequenceNames.h"

#include "platform/Text.h"
#include "tracklist/TrackName.h"

namespace cuiyu {

std::u16string zfnum(std::u16string istr, std::int32_t ilen) {
    // The sign test comes first, since a negative ilen cast to size_t would become huge.
    if (ilen > 0 && istr.size() < static_cast<std::size_t>(ilen)) {
        istr.insert(0, static_cast<std::size_t>(ilen) - istr.size(), u'0');
    }
    return istr;
}

std::u16string getnum(std::u16string_view fstr, std::u16string_view nstr) {
    std::size_t run = 0;
    while (run < fstr.size() && fstr[run] >= u'0' && fstr[run] <= u'9') {
        ++run;
    }
    std::u16string result;
    // Positions start at 1, so a sequence number is never "0" itself.
    if (nstr != u"0") {
        result = nstr;
    }
    result += fstr.substr(run);
    return result;
}

std::int32_t digitWidth(std::size_t trackCount) {
    std::int32_t width = 1;
    while (trackCount >= 10) {
        trackCount /= 10;
        ++width;
    }
    return width;
}

SequenceName sequenceName(const TrackRow& row, std::size_t position, std::int32_t width) {
    SequenceName name;
    name.newfile = getnum(row.caption, zfnum(toText(static_cast<long long>(position)), width));
    name.newtitle = getnum(row.title, u"0");
    // A title of digits only, such as "1999", is stripped to nothing.
    if (name.newtitle.empty()) {
        name.newtitle = getnum(captionStem(row.caption), u"0");
    }
    return name;
}

}  // namespace cuiyu
