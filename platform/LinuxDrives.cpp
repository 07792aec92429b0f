/*
 * Turns the kernel's mount table into a list of volumes and uses sysfs to decide which of them sit
 * on a removable disk. The device number joins the steps: it is parsed from a mount line, resolved
 * to a disk folder under the sysfs root, and matched against stat results when a path's volume has
 * to be identified. The object keeps just its two root paths, so each call reads the system afresh
 * and sees cards put in or pulled since.
 */
#include "platform/LinuxDrives.h"

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <system_error>

namespace cuiyu {

namespace fs = std::filesystem;

namespace {

// mountinfo escapes blanks, tabs, newlines and backslashes as \ooo.
std::string decodeOctalEscapes(const std::string& field) {
    std::string out;
    for (size_t i = 0; i < field.size(); ++i) {
        // The bound leaves room for three digits after the backslash: in "\040" it holds at 0 + 3
        // < 4, and octal 040 becomes a blank. A backslash without three octal digits is copied as
        // it stands.
        if (field[i] == '\\' && i + 3 < field.size()) {
            const std::string digits = field.substr(i + 1, 3);
            if (digits.size() == 3 && digits.find_first_not_of("01234567") == std::string::npos) {
                out += static_cast<char>(std::stoi(digits, nullptr, 8));
                i += 3;
                continue;
            }
        }
        out += field[i];
    }
    return out;
}

// A file that cannot be opened gives an empty line, which callers see as "not 1".
std::string readFirstLine(const fs::path& path) {
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return line;
}

}  // namespace

LinuxDrives::LinuxDrives(std::string procRoot, std::string sysRoot)
    : procRoot_(std::move(procRoot)), sysRoot_(std::move(sysRoot)) {}

// "/media/card" becomes "/media/card/", while "/" stays as it is.
std::string LinuxDrives::rootOf(const std::string& mountPoint) {
    if (!mountPoint.empty() && mountPoint.back() == '/') {
        return mountPoint;
    }
    return mountPoint + "/";
}

bool LinuxDrives::isRemovableDevice(unsigned major, unsigned minor) const {
    if (major == 0) {
        return false;  // anonymous devices: FUSE, tmpfs, overlay, ...
    }
    std::error_code ec;
    const fs::path link = fs::path(sysRoot_) / "dev" / "block" /
                          (std::to_string(major) + ":" + std::to_string(minor));
    // The entry is a link such as dev/block/8:17; it must be resolved first, since the parent
    // taken below has to be the disk's folder and not dev/block.
    const fs::path device = fs::canonical(link, ec);
    if (ec) {
        return false;
    }
    // A partition has no "removable" file of its own: its disk is the folder above it.
    fs::path disk = device;
    if (!fs::exists(disk / "removable", ec) && fs::exists(disk / "partition", ec)) {
        disk = disk.parent_path();
    }
    const std::string name = disk.filename().string();
    // An optical drive reports removable media too, but a disc is no card the program can order.
    if (name.rfind("sr", 0) == 0) {
        return false;
    }
    if (name.rfind("mmcblk", 0) == 0) {
        return true;
    }
    if (readFirstLine(disk / "removable") == "1") {
        return true;
    }
    // The resolved path runs through the bus the disk hangs on, so a USB disk whose flag reads 0
    // still counts.
    const std::string where = disk.string();
    return where.find("/usb") != std::string::npos;
}

std::vector<MountedVolume> LinuxDrives::volumes() const {
    std::vector<MountedVolume> result;
    std::ifstream in(fs::path(procRoot_) / "self" / "mountinfo");
    std::set<std::string> seen;
    std::string line;
    while (std::getline(in, line)) {
        // id parent major:minor root mount-point options [optional...] - type source super
        std::istringstream fields(line);
        std::string id, parent, devNumbers, root, mountPoint, options;
        if (!(fields >> id >> parent >> devNumbers >> root >> mountPoint >> options)) {
            continue;
        }
        std::string word;
        // The number of optional fields varies, so the file system type is found only by passing
        // the "-".
        while (fields >> word && word != "-") {
        }
        MountedVolume volume;
        fields >> volume.fsType >> volume.source;
        // Decoding comes after the split at blanks; done earlier, a blank in a folder's name would
        // cut the field in two.
        volume.mountPoint = decodeOctalEscapes(mountPoint);
        volume.source = decodeOctalEscapes(volume.source);
        const auto colon = devNumbers.find(':');
        if (colon == std::string::npos) {
            continue;
        }
        try {
            volume.major = static_cast<unsigned>(std::stoul(devNumbers.substr(0, colon)));
            volume.minor = static_cast<unsigned>(std::stoul(devNumbers.substr(colon + 1)));
        } catch (const std::exception&) {
            continue;
        }
        // Reached only with valid device numbers, so a line dropped above does not claim its mount
        // point.
        if (!seen.insert(volume.mountPoint).second) {
            continue;
        }
        volume.removable = isRemovableDevice(volume.major, volume.minor);
        result.push_back(std::move(volume));
    }
    return result;
}

std::optional<std::string> LinuxDrives::volumeIdentity(const std::string& path,
                                                       const std::string& uuidFolder) const {
    struct stat where {};
    if (::stat(path.c_str(), &where) != 0) {
        return std::nullopt;
    }
    const unsigned major = ::major(where.st_dev);
    const unsigned minor = ::minor(where.st_dev);
    MountedVolume mount;
    // Without a match the mount stays empty, and the path's own device number is used.
    for (auto& volume : volumes()) {
        if (volume.major == major && volume.minor == minor) {
            mount = std::move(volume);
            break;
        }
    }
    // A FUSE mount has a device number of its own; its source names the card's block device.
    dev_t device = where.st_dev;
    struct stat source {};
    if (mount.source.rfind("/dev/", 0) == 0 && ::stat(mount.source.c_str(), &source) == 0 &&
        S_ISBLK(source.st_mode)) {
        // st_rdev is the device the node stands for; st_dev would be the file system holding the
        // node.
        device = source.st_rdev;
    }
    std::error_code ec;
    // An unreadable or missing folder sets ec and ends the loop, leaving the "device:" form. stat
    // follows the links there to the block devices.
    for (fs::directory_iterator it(uuidFolder, ec), end; !ec && it != end; it.increment(ec)) {
        struct stat named {};
        if (::stat(it->path().c_str(), &named) == 0 && S_ISBLK(named.st_mode) &&
            named.st_rdev == device) {
            return "uuid:" + it->path().filename().string();
        }
    }
    struct statvfs volume {};
    std::string size = "?";
    if (::statvfs(path.c_str(), &volume) == 0) {
        // Blocks are counted in units of f_frsize: 1000 of 4096 bytes give 4096000, and the text
        // ends in "@8:17/4096000" for device 8:17.
        size = std::to_string(static_cast<unsigned long long>(volume.f_blocks) * volume.f_frsize);
    }
    return "device:" + mount.source + "@" + std::to_string(::major(device)) + ":" +
           std::to_string(::minor(device)) + "/" + size;
}

}  // namespace cuiyu
