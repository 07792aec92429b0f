#pragma once
// The removable drives of the machine, as the drive detection lists them, and the device root the
// read command takes from the drive box.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "platform/FileSystem.h"

namespace cuiyu {

// The item the drive box shows when the detection found no removable drive.
inline constexpr char16_t kNoRemovableDrive[] = u"没有发现移动磁盘";

// The roots of every logical drive whose type is removable, in the system's order.
std::vector<std::u16string> removableDriveRoots(FileSystem& fileSystem = nativeFileSystem());

// The drive box's items after a detection: the roots, or the single kNoRemovableDrive item.
std::vector<std::u16string> driveBoxItems(const std::vector<std::u16string>& roots);

struct DeviceRootChoice {
    bool ok = false;
    std::u16string deviceRoot;  // ok: the device root, ending with the path separator
    std::u16string message;     // !ok: Chinese text for the error box
};

// The device root for the read command. The drive box's text decides: when it is the text of an
// item (normally the selected one) that item is the device root, as listed by the detection; any
// other text is a folder the user typed, used when it names an existing folder (a separator is
// added if missing). A typed text that names no folder gives !ok and a "…不存在" message, one that
// names a file a "…是文件，不是文件夹" message: the caller lists nothing and shows the message.
DeviceRootChoice chooseDeviceRoot(const std::vector<std::u16string>& items,
                                  std::optional<std::size_t> selectedIndex,
                                  const std::u16string& boxText,
                                  FileSystem& fileSystem = nativeFileSystem());

// A folder named outside the drive box (the command-line tool's argument) as the device root, by
// the rule for a typed folder above.
DeviceRootChoice deviceRootFromFolder(const std::u16string& folder,
                                      FileSystem& fileSystem = nativeFileSystem());

}  // namespace cuiyu
