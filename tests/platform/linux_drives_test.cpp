/*
 * Checks how mounted volumes are listed and classed as removable by building a small proc and sys
 * tree in a temporary folder and pointing LinuxDrives at it. Each mount line in that tree carries
 * a major:minor number, and a symlink of the same name under sys/dev/block leads to the device
 * folder whose path and flags decide the answer. The volume identity test uses the real system
 * instead, since it compares a temporary folder with the mounted /proc.
 */
#include "platform/LinuxDrives.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>

#include "tests/support/TempDir.h"

namespace cuiyu {
namespace {

namespace fs = std::filesystem;

// A fake /proc and /sys: an NVMe system disk, a USB stick, an SD card on the MMC bus, an
// internal card reader that reports removable media, a FUSE mount, and two optical drives with a
// disc in them (internal and on USB), which report removable media too.
class FakeMachine {
  public:
    FakeMachine() {
        const fs::path proc = dir_.path() / "proc" / "self";
        fs::create_directories(proc);
        // The third field, such as 8:17, is the key that addDevice must repeat. The kernel writes
        // a space in a mount point as \040, so USB\040STICK has to come back as "USB STICK". No
        // device is added for 0:50, and the last line has no fields to parse.
        std::ofstream(proc / "mountinfo")
            << "22 1 259:2 / / rw,relatime shared:1 - ext4 /dev/nvme0n1p2 rw\n"
               "30 22 8:17 / /media/user/USB\\040STICK rw,nosuid shared:7 - vfat /dev/sdb1 rw\n"
               "31 22 179:1 / /media/user/SDCARD rw - vfat /dev/mmcblk0p1 rw\n"
               "32 22 0:50 / /mnt/remote rw - fuse.sshfs host: rw\n"
               "33 22 8:33 / /media/user/READER rw - vfat /dev/sdc1 rw\n"
               "34 22 8:33 / /media/user/READER rw - vfat /dev/sdc1 rw\n"
               "35 22 11:0 / /media/user/DVD ro - iso9660 /dev/sr0 ro\n"
               "36 22 11:1 / /media/user/USB\\040DVD ro - udf /dev/sr1 ro\n"
               "garbage line\n";
        addDevice("259:2", "devices/pci0000:00/0000:00:1d.0/nvme/nvme0/nvme0n1", "nvme0n1p2", "0");
        // The removable flag is 0 here, so only the usb part of the path can mark this disk as
        // removable.
        addDevice("8:17", "devices/pci0000:00/0000:00:14.0/usb1/1-1/1-1:1.0/host2/block/sdb",
                  "sdb1", "0");
        // The empty flag leaves out the removable file altogether, so the answer has to come from
        // the mmc path.
        addDevice("179:1", "devices/platform/mmc/mmc0/mmc0:0001/block/mmcblk0", "mmcblk0p1", "");
        addDevice("8:33", "devices/pci0000:00/0000:00:17.0/ata3/host3/block/sdc", "sdc1", "1");
        addDevice("11:0",
                  "devices/pci0000:00/0000:00:17.0/ata2/host1/target1:0:0/1:0:0:0/block/sr0", "",
                  "1");
        addDevice("11:1", "devices/pci0000:00/0000:00:14.0/usb2/2-3/2-3:1.0/host4/block/sr1", "",
                  "1");
    }

    LinuxDrives drives() const {
        return LinuxDrives((dir_.path() / "proc").string(), (dir_.path() / "sys").string());
    }

  private:
    // An empty partition: the file system sits on the whole disk (a disc).
    void addDevice(const std::string& numbers, const std::string& diskPath,
                   const std::string& partition, const std::string& removable) {
        const fs::path sys = dir_.path() / "sys";
        const fs::path disk = sys / diskPath;
        // With an empty partition this is the disk folder itself, and the symlink below then
        // points at the disk.
        fs::create_directories(disk / partition);
        if (!partition.empty()) {
            std::ofstream(disk / partition / "partition") << "1\n";
        }
        // The flag belongs to the disk, one level above the partition the symlink leads to.
        if (!removable.empty()) {
            std::ofstream(disk / "removable") << removable << "\n";
        }
        fs::create_directories(sys / "dev" / "block");
        // The target is relative to sys/dev/block, so ../.. climbs back to sys.
        fs::create_symlink(fs::path("../..") / diskPath / partition,
                           sys / "dev" / "block" / numbers);
    }

    test::TempDir dir_;
};

TEST(LinuxDrives, FindsUsbStickSdCardAndCardReaderButNotSystemDiskFuseOrOpticalDrives) {
    FakeMachine machine;
    const auto volumes = machine.drives().volumes();
    // Nine lines less the repeated mount and the garbage line give seven. This must be an ASSERT
    // because the loop below indexes expected by the size of volumes.
    ASSERT_EQ(volumes.size(), 7u);  // the doubled READER mount counts once
    struct Expected {
        std::string mountPoint;
        bool removable;
    };
    // Listed in mountinfo order, since the loop compares by position.
    const Expected expected[] = {{"/", false},
                                 {"/media/user/USB STICK", true},
                                 {"/media/user/SDCARD", true},
                                 {"/mnt/remote", false},
                                 {"/media/user/READER", true},
                                 {"/media/user/DVD", false},
                                 {"/media/user/USB DVD", false}};
    for (size_t i = 0; i < volumes.size(); ++i) {
        EXPECT_EQ(volumes[i].mountPoint, expected[i].mountPoint);
        EXPECT_EQ(volumes[i].removable, expected[i].removable) << volumes[i].mountPoint;
    }
    EXPECT_EQ(volumes[1].fsType, "vfat");
    EXPECT_EQ(volumes[1].source, "/dev/sdb1");
}

TEST(LinuxDrives, MissingProcOrSysMeansNoDrives) {
    LinuxDrives nowhere("/nonexistent-proc", "/nonexistent-sys");
    EXPECT_TRUE(nowhere.volumes().empty());
    EXPECT_FALSE(nowhere.isRemovableDevice(8, 1));
}

TEST(LinuxDrives, VolumeIdentityIsOneTextPerVolume) {
    test::TempDir dir;
    fs::create_directories(dir.path() / "卡" / "子目录");
    const LinuxDrives drives;
    const auto folder = drives.volumeIdentity(dir.path().string());
    ASSERT_TRUE(folder.has_value());
    // A subfolder gives the same text as its parent because both lie on one volume.
    EXPECT_EQ(drives.volumeIdentity((dir.path() / "卡" / "子目录").string()), folder);
    // procfs is a volume of its own.
    const auto proc = drives.volumeIdentity("/proc");
    ASSERT_TRUE(proc.has_value());
    EXPECT_NE(proc, folder);
    // Without udev's names the device and size stand in.
    const auto unnamed = drives.volumeIdentity(dir.path().string(), "/nonexistent-by-uuid");
    ASSERT_TRUE(unnamed.has_value());
    EXPECT_EQ(unnamed->rfind("device:", 0), 0u) << *unnamed;

    // Cleared first so that ENOENT below cannot be left over from an earlier call.
    errno = 0;
    EXPECT_EQ(drives.volumeIdentity((dir.path() / "没有").string()), std::nullopt);
    EXPECT_EQ(errno, ENOENT);
}

TEST(LinuxDrives, RootOfEndsWithOneSeparator) {
    EXPECT_EQ(LinuxDrives::rootOf("/media/card"), "/media/card/");
    // The root already ends with a separator and must not gain a second.
    EXPECT_EQ(LinuxDrives::rootOf("/"), "/");
}

}  // namespace
}  // namespace cuiyu
