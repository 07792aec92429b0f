/*
 * Drives command-line tools on one image file: mtools commands and fsck.fat work on the image
 * directly, while tests reach the same volume through the mount point. The two views agree only
 * after the mounted side has been synced, so the reading methods that may run while mounted call
 * flush() first. Preparing folders and files comes before mount(), and fatsortOrder() needs the
 * volume unmounted. At the end of the run, the shared instance held by the GoogleTest environment
 * is unmounted before it is checked.
 */
#include "tests/support/FatVolume.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "tests/support/FileBytes.h"

namespace cuiyu::test {

namespace fs = std::filesystem;

namespace {

// Wraps text in single quotes for the shell. A quote inside closes the string, adds an escaped
// quote and opens it again: it's becomes 'it'\''s'.
std::string quote(const std::string& text) {
    std::string out = "'";
    for (char c : text) {
        if (c == '\'') {
            out += "'\\''";
        } else {
            out += c;
        }
    }
    return out + "'";
}

// mtools addresses the image given with -i as the drive "::". Leading slashes are dropped first,
// so "a/b" and "/a/b" both give "::/a/b", and an empty path gives the root, "::/".
std::string volumeSpec(const std::string& volumePath) {
    std::string path = volumePath;
    while (!path.empty() && path.front() == '/') {
        path.erase(0, 1);
    }
    return "::/" + path;
}

// Success means exit status 0. Standard error is merged into the text, so a failure message
// reaches *output too.
bool runQuiet(const std::string& commandLine, std::string* output = nullptr) {
    int status = 0;
    std::string text = runCommand(commandLine + " 2>&1", &status);
    if (output != nullptr) {
        *output = text;
    }
    return status == 0;
}

}  // namespace

FatVolume::FatVolume(int sizeMiB, int fatBits) : fatBits_(fatBits) {
    std::string pattern = (fs::temp_directory_path() / "cuiyu-fat-XXXXXX").string();
    // mkdtemp replaces the X's in place, so pattern holds the real folder name only after this
    // call.
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("mkdtemp failed");
    }
    dir_ = pattern;
    image_ = dir_ / "card.img";
    mountPoint_ = dir_ / "mnt";
    pidFile_ = dir_ / "guestmount.pid";
    fs::create_directory(mountPoint_);
    std::string output;
    if (!runQuiet("truncate -s " + std::to_string(sizeMiB) + "M " + quote(image_.string()) +
                      " && mkfs.vfat -F " + std::to_string(fatBits) + " -n CUIYUCARD " +
                      quote(image_.string()),
                  &output)) {
        throw std::runtime_error("mkfs.vfat failed: " + output);
    }
}

FatVolume::~FatVolume() {
    // The mount point lies inside dir_: deleting the tree while still mounted would reach into the
    // volume and take the image from under guestmount.
    if (mounted_) {
        unmount();
    }
    std::error_code ec;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    fs::remove_all(dir_, ec);
}

bool FatVolume::available(std::string* why) {
    for (const char* tool :
         {"mkfs.vfat", "mmd", "mcopy", "mdir", "fsck.fat", "guestmount", "guestunmount"}) {
        // Stops at the first missing tool, so *why names just that one. fatsort is not in the
        // list; fatsortOrder() reports its own failure.
        if (!haveProgram(tool)) {
            if (why != nullptr) {
                *why = std::string(tool) + " is not installed";
            }
            return false;
        }
    }
    if (::access("/dev/fuse", R_OK | W_OK) != 0) {
        if (why != nullptr) {
            *why = "/dev/fuse is not usable";
        }
        return false;
    }
    return true;
}

bool FatVolume::makeFolder(const std::string& volumePath) {
    return runQuiet("mmd -i " + quote(image_.string()) + " " + quote(volumeSpec(volumePath)));
}

bool FatVolume::copyIn(const fs::path& hostFile, const std::string& volumePath) {
    return runQuiet("mcopy -i " + quote(image_.string()) + " " + quote(hostFile.string()) + " " +
                    quote(volumeSpec(volumePath)));
}

bool FatVolume::mount() {
    if (mounted_) {
        return true;
    }
    std::string output;
    // Software emulation: on a host that is itself a virtual machine, the appliance's kernel
    // can hang at its first instruction under nested KVM (seen: nothing after SeaBIOS), while
    // emulated it boots in about half a minute.
    const std::string command =
        "LIBGUESTFS_BACKEND=direct LIBGUESTFS_BACKEND_SETTINGS=force_tcg guestmount -a " +
        quote(image_.string()) + " -m /dev/sda:/:iocharset=utf8 --pid-file " +
        quote(pidFile_.string()) + " " + quote(mountPoint_.string());
    mounted_ = runQuiet(command, &output);
    if (!mounted_) {
        std::cerr << "guestmount failed: " << output << '\n';
    }
    return mounted_;
}

bool FatVolume::unmount() {
    if (!mounted_) {
        return true;
    }
    // Stays 0 when the pid file cannot be read, which skips the wait below.
    pid_t pid = 0;
    {
        std::ifstream in(pidFile_);
        in >> pid;
    }
    const bool ok = runQuiet("guestunmount " + quote(mountPoint_.string()));
    // The image is complete only once guestmount itself has gone.
    for (int i = 0; pid > 0 && i < 600 && ::kill(pid, 0) == 0; ++i) {
        // Signal 0 only asks whether the process exists. 600 rounds of 100 ms limit the wait to
        // about a minute.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    mounted_ = false;
    return ok;
}

fs::path FatVolume::hostPath(const std::string& volumePath) const {
    return volumePath.empty() ? mountPoint_ : mountPoint_ / volumePath;
}

void FatVolume::flush() {
    if (!mounted_) {
        return;
    }
    // An fsync through guestmount syncs the VM's whole file system to the image.
    const fs::path marker = mountPoint_ / "FLUSH.TMP";
    // A marker left by an earlier flush is reused, and a read-only descriptor is enough for fsync.
    // The marker stays in the volume's root, so a listing of the root shows it.
    const int fd = ::open(marker.c_str(), O_RDONLY);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
        return;
    }
    const int created = ::open(marker.c_str(), O_WRONLY | O_CREAT, 0644);
    if (created >= 0) {
        ::fsync(created);
        ::close(created);
    }
}

std::vector<std::string> FatVolume::directoryOrder(const std::string& volumeFolder) {
    std::vector<std::string> names;
    for (auto& name : entryOrder(volumeFolder)) {
        // Relies on entryOrder() marking folders with a trailing slash, a character no FAT name
        // can contain.
        if (!name.ends_with('/')) {
            names.push_back(std::move(name));
        }
    }
    return names;
}

std::vector<std::string> FatVolume::entryOrder(const std::string& volumeFolder) {
    flush();
    std::string output;
    runQuiet("mdir -b -i " + quote(image_.string()) + " " + quote(volumeSpec(volumeFolder)),
             &output);
    std::vector<std::string> names;
    std::istringstream lines(output);
    std::string line;
    while (std::getline(lines, line)) {
        // Entries begin with "::/"; other lines, such as error messages merged into the output,
        // are dropped. A failed mdir therefore gives an empty list, the same as an empty folder.
        if (line.rfind("::/", 0) != 0) {
            continue;
        }
        // mdir -b writes a folder with a "/" after its name.
        const bool folder = line.size() > 3 && line.back() == '/';
        // "::/case1/sub/" loses its last slash, so the text after the remaining last one is "sub",
        // returned as "sub/". "::/case1/b.mp3" gives "b.mp3".
        const std::string path = folder ? line.substr(0, line.size() - 1) : line;
        std::string name = path.substr(path.rfind('/') + 1);
        if (name.empty() || name == "." || name == "..") {
            continue;
        }
        names.push_back(folder ? name + "/" : name);
    }
    return names;
}

bool FatVolume::check(std::string* report) {
    fs::path target = image_;
    if (mounted_) {
        flush();
        target = dir_ / "snapshot.img";
        // The bit is cleared in a copy because the running VM still owns the image.
        fs::copy_file(image_, target, fs::copy_options::overwrite_existing);
        // A mounted volume carries the dirty bit: bit 0 of boot sector byte 0x41 (FAT32) or
        // 0x25 (FAT12, FAT16).
        const std::streamoff at = fatBits_ == 32 ? 0x41 : 0x25;
        std::fstream image(target, std::ios::in | std::ios::out | std::ios::binary);
        image.seekg(at);
        char flags = 0;
        image.get(flags);
        // Reading moved the position one byte on, and a file stream needs a seek between reading
        // and writing anyway. The stream closes at the end of this block, so the byte is in the
        // file before fsck.fat reads it.
        image.seekp(at);
        image.put(static_cast<char>(flags & ~1));
    }
    std::string output;
    const bool clean = runQuiet("fsck.fat -n " + quote(target.string()), &output);
    if (report != nullptr) {
        *report = output;
    }
    // Only the snapshot is deleted, never the image itself.
    if (target != image_) {
        std::error_code ec;
        fs::remove(target, ec);
    }
    return clean;
}

std::vector<std::string> FatVolume::fatsortOrder(const std::string& volumeFolder,
                                                 std::string* why) const {
    if (mounted_) {
        if (why != nullptr) {
            *why = "the volume is mounted";
        }
        return {};
    }
    std::string output;
    if (!runQuiet("fatsort -l " + quote(image_.string()), &output)) {
        if (why != nullptr) {
            *why = "fatsort -l failed: " + output;
        }
        return {};
    }
    // Blocks of "/FOLDER/" followed by one entry a line, an empty line after each.
    std::string wanted = "/" + volumeFolder;
    // "case1" becomes "/case1/", while an empty folder name is already "/", the root.
    if (wanted.back() != '/') {
        wanted += '/';
    }
    std::vector<std::string> names;
    bool inside = false;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
        if (line.empty()) {
            inside = false;
        } else if (line.front() == '/' && line.back() == '/') {
            // Each header line switches collecting on or off, so only the exact folder counts, not
            // its subfolders.
            inside = line == wanted;
        } else if (inside) {
            names.push_back(line);
        }
    }
    // An empty folder and one that does not exist both end here, with the full listing as the
    // reason.
    if (names.empty() && why != nullptr) {
        *why = "fatsort -l lists nothing in " + wanted + ":\n" + output;
    }
    return names;
}

// Calls runCommand() directly, not runQuiet(), so that error text is not mixed into the file's
// bytes.
std::string FatVolume::fileBytes(const std::string& volumePath) {
    flush();
    return runCommand("mcopy -n -i " + quote(image_.string()) + " " +
                      quote(volumeSpec(volumePath)) + " -");
}

namespace {

class SharedFatVolumeEnvironment : public ::testing::Environment {
  public:
    FatVolume* volume(std::string* why, const std::function<void(FatVolume&)>& prefill) {
        if (!tried_) {
            // Set before the attempt, so a failed boot is not repeated: later calls get nullptr
            // and the same reason at once.
            tried_ = true;
            if (FatVolume::available(&why_)) {
                volume_ = std::make_unique<FatVolume>();
                if (prefill) {
                    // Has to come before mount(), since it writes to the image directly.
                    prefill(*volume_);
                }
                if (!volume_->mount()) {
                    why_ = "guestmount could not mount the test volume";
                    volume_.reset();
                }
            }
        }
        if (why != nullptr) {
            *why = why_;
        }
        // The environment keeps ownership; the pointer is valid until TearDown().
        return volume_.get();
    }

    void TearDown() override {
        if (!volume_) {
            return;
        }
        // Unmounting first lets check() examine the finished image itself instead of a snapshot.
        EXPECT_TRUE(volume_->unmount());
        std::string report;
        EXPECT_TRUE(volume_->check(&report)) << report;
        volume_.reset();
    }

  private:
    bool tried_ = false;
    std::string why_;
    std::unique_ptr<FatVolume> volume_;
};

// The static local registers the environment once, on the first call; nothing boots until volume()
// is called.
SharedFatVolumeEnvironment* environment() {
    // Registered with GoogleTest, which owns it and runs its TearDown after the last test.
    static auto* env = static_cast<SharedFatVolumeEnvironment*>(
        ::testing::AddGlobalTestEnvironment(new SharedFatVolumeEnvironment));
    return env;
}

}  // namespace

FatVolume* sharedFatVolume(std::string* why, const std::function<void(FatVolume&)>& prefill) {
    return environment()->volume(why, prefill);
}

// Needs a mounted volume, as the folder is made through the host path. Suite "Fat/Sort" with test
// "Keeps/0" gives "Fat_Sort_Keeps_0". An existing folder of that name is reused with its contents,
// so freshness rests on names staying distinct after the replacement.
std::string freshFatFolder(FatVolume& volume) {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = info != nullptr ? std::string(info->test_suite_name()) + "_" + info->name()
                                       : std::string("case");
    for (auto& c : name) {
        // isalnum is undefined for negative values, which a plain char can hold for non-ASCII
        // bytes.
        if (!std::isalnum(static_cast<unsigned char>(c))) {
            c = '_';
        }
    }
    fs::create_directories(volume.hostPath(name));
    return name;
}

}  // namespace cuiyu::test
