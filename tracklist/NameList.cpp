/*
 * Builds the indented lines of a message box from a callback or a vector of names, calling the
 * callback only for entries that are shown and ending with the total when some are not.
 */
#include "tracklist/NameList.h"

#include "platform/Text.h"

namespace cuiyu {

std::u16string nameList(std::size_t count, const std::function<std::u16string(std::size_t)>& line) {
    std::u16string text;
    for (std::size_t i = 0; i < count && i < kNamesShown; ++i) {
        text += u"\n  ";
        text += line(i);
    }
    if (count > kNamesShown) {
        text += u"\n  …（共" + toText(static_cast<long long>(count)) + u"个）";
    }
    return text;
}

std::u16string nameList(const std::vector<std::u16string>& names) {
    return nameList(names.size(), [&](std::size_t i) { return displayText(names[i]); });
}

}  // namespace cuiyu
