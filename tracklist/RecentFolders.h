#pragma once
// The folders read last, which the drive box offers below the detected drives.

#include <cstddef>
#include <string>
#include <vector>

#include "platform/FileSystem.h"

namespace cuiyu {

inline constexpr std::size_t kRecentFolderCount = 8;

// `recent` (newest first) with `folder` put at its head: a folder already in it (its separators
// written either way) moves up rather than standing twice, and the oldest beyond kRecentFolderCount
// fall off.
std::vector<std::u16string> withRecentFolder(std::vector<std::u16string> recent,
                                             const std::u16string& folder);

// The recent folders the drive box offers after its detected `items`: those that still exist,
// newest first, none of them twice nor one of the items again.
std::vector<std::u16string> offeredRecentFolders(const std::vector<std::u16string>& recent,
                                                 const std::vector<std::u16string>& items,
                                                 FileSystem& fileSystem);

}  // namespace cuiyu
