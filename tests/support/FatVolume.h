#pragma once
// A real FAT volume for tests (FAT32 unless asked for FAT12 or FAT16): an image made with
// mkfs.vfat, filled with mtools in a chosen directory order, mounted read-write through guestmount
// (a small VM with the Linux vfat driver, since the host kernel has none), and read back from the
// image with mdir and checked with fsck.fat. Booting the VM takes tens of seconds, so a test
// executable shares one mounted volume (sharedFatVolume()) and each test works in a folder of its
// own on it.

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace cuiyu::test {

class FatVolume {
  public:
    // Makes an empty FAT image (fatBits 12, 16 or 32) of the given size in a temporary folder.
    explicit FatVolume(int sizeMiB = 64, int fatBits = 32);
    ~FatVolume();
    FatVolume(const FatVolume&) = delete;
    FatVolume& operator=(const FatVolume&) = delete;

    // Whether this machine can make and mount such a volume (tools present, FUSE usable).
    static bool available(std::string* why = nullptr);

    // Before mounting: folders and files written straight into the image, in the given order.
    bool makeFolder(const std::string& volumePath);
    bool copyIn(const std::filesystem::path& hostFile, const std::string& volumePath);

    bool mount();
    bool unmount();
    bool mounted() const { return mounted_; }

    // The host path of a volume path ("case1/a.mp3") while mounted.
    std::filesystem::path hostPath(const std::string& volumePath = {}) const;
    // Makes the VM write everything through to the image, so that the image can be read.
    void flush();

    // The names of the files (not folders) in a folder of the image, in the order of their
    // directory entries (mdir).
    std::vector<std::string> directoryOrder(const std::string& volumeFolder);
    // The same with the folders among them, each name of a folder followed by "/".
    std::vector<std::string> entryOrder(const std::string& volumeFolder);
    // fsck.fat -n over the image (over a copy with the dirty bit cleared while mounted).
    // Returns true when it finds nothing to mend; its report goes to *report.
    bool check(std::string* report = nullptr);

    // While unmounted: the names of a folder's entries (files and folders) in the order of
    // their directory entries, as fatsort -l lists them; empty with the reason in *why.
    std::vector<std::string> fatsortOrder(const std::string& volumeFolder,
                                          std::string* why = nullptr) const;
    // The bytes of a file of the image (mcopy), mounted or not (flushed first when mounted).
    std::string fileBytes(const std::string& volumePath);

    const std::filesystem::path& image() const { return image_; }

  private:
    std::filesystem::path dir_;
    std::filesystem::path image_;
    std::filesystem::path mountPoint_;
    std::filesystem::path pidFile_;
    int fatBits_ = 32;
    bool mounted_ = false;
};

// The executable's one mounted volume, booted on first use and unmounted (and checked with
// fsck.fat) when the executable ends. nullptr, with a reason, where FAT volumes are unavailable.
// `prefill` writes into the image before the boot; it runs only for the call that boots.
FatVolume* sharedFatVolume(std::string* why = nullptr,
                           const std::function<void(FatVolume&)>& prefill = {});

// A fresh folder of the shared volume for one test, named after the running test.
std::string freshFatFolder(FatVolume& volume);

}  // namespace cuiyu::test
