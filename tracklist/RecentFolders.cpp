/*
 * Keeps the list of recent folders short and free of doubles, and picks from it what can be
 * offered now. Both functions compare folders through a key with unified separators but hand on
 * the spelling they were given; letter case still counts.
 */
#include "tracklist/RecentFolders.h"

#include <algorithm>

namespace cuiyu {

namespace {

// One folder however its separators are written: a detected "E:/" and a typed "E:\" are one.
std::u16string folderKey(std::u16string folder) {
    std::replace(folder.begin(), folder.end(), kPathSeparator, u'/');
    return folder;
}

bool sameFolder(const std::u16string& a, const std::u16string& b) {
    return folderKey(a) == folderKey(b);
}

}  // namespace

std::vector<std::u16string> withRecentFolder(std::vector<std::u16string> recent,
                                             const std::u16string& folder) {
    // Erased before the insert, so the newest spelling stays and the folder stands once, at the
    // head.
    recent.erase(
        std::remove_if(recent.begin(), recent.end(),
                       [&folder](const std::u16string& kept) { return sameFolder(kept, folder); }),
        recent.end());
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
            return std::any_of(names.begin(), names.end(), [&folder](const std::u16string& name) {
                return sameFolder(name, folder);
            });
        };
        // The file system is asked last, and only about folders the text checks let through.
        if (folder.empty() || seen(items) || seen(offered) || !fileSystem.folderExists(folder)) {
            continue;
        }
        offered.push_back(folder);
        if (offered.size() == kRecentFolderCount) {
            // Stopping here also spares the remaining folders their look at the disk.
            break;
        }
    }
    return offered;
}

}  // namespace cuiyu
