#pragma once
// Names in the user's messages: one a line, the first ten, and how many there are in all.

#include <string>
#include <vector>

#include "platform/Text.h"

namespace cuiyu {

inline std::u16string nameList(const std::vector<std::u16string>& names) {
    constexpr std::size_t kShown = 10;
    std::u16string text;
    for (std::size_t i = 0; i < names.size() && i < kShown; ++i) {
        text += u"\n  ";
        text += displayText(names[i]);
    }
    if (names.size() > kShown) {
        text += u"\n  …（共" + toText(static_cast<long long>(names.size())) + u"个）";
    }
    return text;
}

}  // namespace cuiyu
