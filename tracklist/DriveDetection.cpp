/*
 * Turns the system's logical drives into the drive box's items, and the box's text into a device
 * root or an error message. Detection runs removableDriveRoots and then driveBoxItems; the read
 * command hands those items back to chooseDeviceRoot with the text. A folder named elsewhere goes
 * through the same function with no items. Nothing is kept between calls.
 */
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

std::vector<std::u16string> driveBoxItems(const std::vector<std::u16string>& roots) {
    if (roots.empty()) {
        return {kNoRemovableDrive};
    }
    return roots;
}

namespace {

bool endsWithSeparator(const std::u16string& path) {
    // The empty test comes first because back() on an empty string is undefined.
    return !path.empty() && (path.back() == u'/' || path.back() == kPathSeparator);
}

}  // namespace

DeviceRootChoice chooseDeviceRoot(const std::vector<std::u16string>& items,
                                  std::optional<std::size_t> selectedIndex,
                                  const std::u16string& boxText, FileSystem& fileSystem) {
    std::optional<std::u16string> item;
    // An index past the end, or one whose item differs from the text, falls through to a search by
    // text.
    if (selectedIndex && *selectedIndex < items.size() && items[*selectedIndex] == boxText) {
        item = items[*selectedIndex];
    } else {
        for (const auto& candidate : items) {
            if (candidate == boxText) {
                item = candidate;
                break;
            }
        }
    }
    // The placeholder of a detection that found nothing names no drive; it is never a device root.
    if (item && *item != kNoRemovableDrive) {
        return {true, *item, {}};
    }
    if (boxText == kNoRemovableDrive) {
        return {false, {}, u"没有发现移动磁盘，请插入存储卡后重新检测，或输入要读取的文件夹。"};
    }
    // Tested before the folder check, so that empty text gets its own message and not one quoting
    // an empty name.
    if (boxText.empty()) {
        return {false, {}, u"请先选择要读取的磁盘，或输入要读取的文件夹。"};
    }
    if (!fileSystem.folderExists(boxText)) {
        if (fileSystem.fileExists(boxText)) {
            return {false, {}, u"“" + boxText + u"”是文件，不是文件夹，请选择内存卡或文件夹。"};
        }
        return {false, {}, u"磁盘或文件夹“" + boxText + u"”不存在！"};
    }
    std::u16string deviceRoot = boxText;
    // Callers join root and caption directly: without the separator, "D:\music" and "a.mp3" would
    // give "D:\musica.mp3".
    if (!endsWithSeparator(deviceRoot)) {
        deviceRoot += kPathSeparator;
    }
    return {true, std::move(deviceRoot), {}};
}

DeviceRootChoice deviceRootFromFolder(const std::u16string& folder, FileSystem& fileSystem) {
    return chooseDeviceRoot({}, std::nullopt, folder, fileSystem);
}

}  // namespace cuiyu
