#pragma once
// Pieces of the save's and the recovery's messages to the user.

#include <string>
#include <vector>

#include "platform/FileSystem.h"
#include "platform/Text.h"

namespace cuiyu {

// Names one a line: the first ten, and how many there are in all.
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

// The save's note on rows whose file was not on the card; empty when there were none.
inline std::u16string skippedNote(const std::vector<std::u16string>& missing) {
    if (missing.empty()) {
        return {};
    }
    return u"\n\n以下曲目在内存卡上没有找到，已跳过：" + nameList(missing);
}

// "：" and the system's reason for an error code.
inline std::u16string reason(FileSystem& fs, int code) {
    return u"：" + fs.errorText(code);
}

}  // namespace cuiyu
