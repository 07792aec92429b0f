#include "tracklist/DriveDetection.h"

namespace cuiyu {

std::vector<std::u16string> removableDriveRoots(FileSystem& fileSystem) {
    std::vector<std::u16string> roots;
    for (const auto& root : fileSystem.logicalDrives()) {
        if (fileSystem.driveType(root) == DriveType::Removable) {
            roots.push_back(root);
        }
    }
    return roots;
}

}  // namespace cuiyu
