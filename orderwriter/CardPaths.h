#pragma once
// Paths of the save: the device root ends with the separator, the temporary folder does not.

#include <string>
#include <string_view>

#include "platform/FileSystem.h"

namespace cuiyu {

// folder + separator (unless it ends with one) + name.
inline std::u16string inFolder(const std::u16string& folder, std::u16string_view name) {
    std::u16string path = folder;
    if (!path.empty() && path.back() != kPathSeparator && path.back() != u'/') {
        path += kPathSeparator;
    }
    path += name;
    return path;
}

}  // namespace cuiyu
