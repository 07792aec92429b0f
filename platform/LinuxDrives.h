#pragma once
// Removable-drive detection on Linux: the mounted file systems whose block device is a
// removable disk (sysfs "removable" = 1, an SD/MMC card, or a disk attached over USB), optical
// drives (sr*) excepted.
// The /proc and /sys roots are parameters so that tests can feed a fake tree.

#include <optional>
#include <string>
#include <vector>

namespace cuiyu {

struct MountedVolume {
    std::string mountPoint;  // as the kernel reports it, escapes decoded
    std::string source;      // e.g. /dev/sdb1
    std::string fsType;      // e.g. vfat
    unsigned major = 0;
    unsigned minor = 0;
    bool removable = false;
};

class LinuxDrives {
  public:
    explicit LinuxDrives(std::string procRoot = "/proc", std::string sysRoot = "/sys");

    // Every mounted volume of /proc/self/mountinfo, in its order, each mount point once.
    std::vector<MountedVolume> volumes() const;
    bool isRemovableDevice(unsigned major, unsigned minor) const;

    // What tells the volume holding `path` from others: "uuid:" and the file system's UUID (a FAT
    // volume's serial number) as udev names it in `uuidFolder`, so that the same card put in again
    // is known, under another mount or device number too. Without such a name: "device:", the
    // mount's source and device number and the volume's size, which cannot tell two cards of one
    // size in the same reader apart. nullopt when `path` cannot be looked at (errno tells why).
    std::optional<std::string> volumeIdentity(
        const std::string& path, const std::string& uuidFolder = "/dev/disk/by-uuid") const;

    // The mount point with a trailing '/', the form the rest of the program calls a root.
    static std::string rootOf(const std::string& mountPoint);

  private:
    std::string procRoot_;
    std::string sysRoot_;
};

}  // namespace cuiyu
