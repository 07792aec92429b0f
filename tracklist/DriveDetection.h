#pragma once
// The removable drives of the machine, as the drive button lists them.

#include <string>
#include <vector>

#include "platform/FileSystem.h"

namespace cuiyu {

// The roots of every logical drive whose type is removable, in the system's order.
std::vector<std::u16string> removableDriveRoots(FileSystem& fileSystem = nativeFileSystem());

}  // namespace cuiyu
