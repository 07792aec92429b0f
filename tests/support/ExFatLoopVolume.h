#pragma once
// A real exFAT volume mounted through exfat-fuse: an image file on a loop device, made with
// mkfs.exfat and mounted with mount.exfat-fuse, the FUSE driver that lists a folder from its own
// memory, the newest entry first, while it writes new entries first fit on the disk. A mount
// takes a moment, so each test makes its own. The directory order of the root is read from the
// device by this helper's own reader, fsck.exfat checks the volume; both only while unmounted.
// The destructor unmounts and releases the loop device, also when a test failed part-way.

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace cuiyu::test {

class ExFatLoopVolume {
  public:
    // Makes the image, attaches it to a free loop device and formats it; throws
    // std::runtime_error where a step fails.
    explicit ExFatLoopVolume(int sizeMiB = 32);
    ~ExFatLoopVolume();
    ExFatLoopVolume(const ExFatLoopVolume&) = delete;
    ExFatLoopVolume& operator=(const ExFatLoopVolume&) = delete;

    // Whether this machine can make and mount such a volume (root, tools, loop devices, FUSE).
    static bool available(std::string* why = nullptr);

    // A fresh mount: the driver reads the folders from the disk again.
    bool mount();
    // Unmounts and waits for the driver to end, so that the disk holds everything.
    bool unmount();
    bool mounted() const { return driver_ > 0; }

    // The host path of a volume path ("a.mp3"; empty: the root) while mounted.
    std::filesystem::path hostPath(const std::string& volumePath = {}) const;

    // While unmounted: the names of the root's files and folders in the order of their
    // directory entries on the disk, or an empty list with the reason in *why.
    std::vector<std::string> rootOrder(std::string* why = nullptr) const;
    // While unmounted: fsck.exfat -n over the device; true when it finds nothing to mend.
    bool check(std::string* report = nullptr) const;

  private:
    std::filesystem::path dir_;
    std::filesystem::path image_;
    std::filesystem::path mountPoint_;
    std::string device_;  // "/dev/loopN"
    pid_t driver_ = 0;    // mount.exfat-fuse, run in the foreground
};

}  // namespace cuiyu::test
