#include "tracklist/RecentFolders.h"

#include <algorithm>

namespace cuiyu {

std::vector<std::u16string> withRecentFolder(std::vector<std::u16string> recent,
                                             const std::u16string& folder) {
    recent.erase(std::remove(recent.begin(), recent.end(), folder), recent.end());
    recent.insert(recent.begin(), folder);
    if (recent.size() > kRecentFolderCount) {
        recent.resize(kRecentFolderCount);
    }
    return recent;
}

std::vector<std::u16string> offeredRecentFolders(const std::vector<std::u16string>& recent,
                                                 const std::vector<std::u16string>& items,
                                                 FileSystem& fileSystem) {
    std::vector<std::u16string> offered;
    for (const std::u16string& folder : recent) {
        const auto seen = [&folder](const std::vector<std::u16string>& names) {
            return std::find(names.begin(), names.end(), folder) != names.end();
        };
        if (folder.empty() || seen(items) || seen(offered) || !fileSystem.folderExists(folder)) {
            continue;
        }
        offered.push_back(folder);
        if (offered.size() == kRecentFolderCount) {
            break;
        }
    }
    return offered;
}

}  // namespace cuiyu
