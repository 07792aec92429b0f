/*
 * Makes an exFAT image in a temporary folder of its own, attaches it to a loop device, and works
 * on it through shell commands and one spawned FUSE driver. The driver's process id is the shared
 * state: mount() sets it once the mount is visible, unmount() clears it, and rootOrder() and
 * check() leave the device alone while it is set. The constructor undoes its finished steps before
 * it throws a failed command's error, because no destructor runs for an object that was not fully
 * built.
 */
#include "tests/support/ExFatLoopVolume.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/statfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <fstream>
#include <iostream>
#include <stdexcept>
#include <thread>

#include "platform/Text.h"
#include "tests/support/FileBytes.h"

extern char** environ;

namespace cuiyu::test {

namespace fs = std::filesystem;

namespace {

// The type statfs gives for a FUSE mount, whichever file system the driver serves.
constexpr unsigned long kFuseMagic = 0x65735546;

// Makes one shell word of the text. A quote inside closes the quoted stretch, adds an escaped
// quote and opens a new stretch: it's becomes 'it'\''s'.
std::string quote(const std::string& text) {
    std::string out = "'";
    for (char c : text) {
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return out + "'";
}

// Joins stderr to the captured text and hands that text over on failure too, so that callers can
// put the tool's own message in their error.
bool runQuiet(const std::string& commandLine, std::string* output = nullptr) {
    int status = 0;
    const std::string text = runCommand(commandLine + " 2>&1", &status);
    if (output != nullptr) {
        *output = text;
    }
    return status == 0;
}

// Needed for the device name: losetup ends its output with a newline, which would otherwise be
// quoted into the next command as part of the name.
std::string trimmed(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) {
        text.pop_back();
    }
    return text;
}

// Until the driver has mounted, the folder shows the type of the file system it lies on, so the
// type tells when the mount is there. A failing statfs counts as not mounted.
bool isFuseMount(const fs::path& folder) {
    struct statfs volume {};
    return ::statfs(folder.c_str(), &volume) == 0 &&
           static_cast<unsigned long>(volume.f_type) == kFuseMagic;
}

std::uint32_t le32(const unsigned char* bytes) {
    // The top byte is widened before its shift, as 0x80 or more would reach an int's sign bit. 78
    // 56 34 12 gives 0x12345678.
    return bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) |
           (static_cast<std::uint32_t>(bytes[3]) << 24);
}

// The exFAT root folder's entry sets, read straight from the device: boot sector, FAT chain of
// the root's clusters, then the file entry sets (0x85, a stream extension 0xC0 with the name's
// length, name entries 0xC1 of 15 UTF-16 units each) in the order they stand.
class RootReader {
  public:
    explicit RootReader(const std::string& device) : in_(device, std::ios::binary) {}

    // An empty root gives an empty list and leaves *why as it was; a failure gives an empty list
    // and sets it. why must not be null.
    std::vector<std::string> names(std::string* why) {
        unsigned char boot[512];
        if (!read(0, boot, sizeof boot) ||
            std::string(reinterpret_cast<char*>(boot) + 3, 8) != "EXFAT   ") {
            *why = "no exFAT boot sector";
            return {};
        }
        // Both sizes are stored as powers of two: 9 and 3 mean sectors of 512 bytes and clusters
        // of 4096. The FAT and heap offsets below count sectors and are turned into bytes.
        const std::uint64_t sector = std::uint64_t{1} << boot[0x6C];
        const std::uint64_t cluster = sector << boot[0x6D];
        const std::uint64_t fat = le32(boot + 0x50) * sector;
        const std::uint64_t heap = le32(boot + 0x58) * sector;
        const std::uint32_t clusters = le32(boot + 0x5C);
        std::vector<unsigned char> root;
        // Clusters are numbered from 2, so the last valid number is clusters + 1. The end-of-chain
        // mark 0xFFFFFFFF lies outside that range and ends the loop.
        for (std::uint32_t at = le32(boot + 0x60), n = 0; at >= 2 && at < clusters + 2; ++n) {
            // A chain cannot be longer than the heap, so more steps than clusters mean that it
            // comes back on itself.
            if (n > clusters) {
                *why = "the root's cluster chain loops";
                return {};
            }
            const std::size_t end = root.size();
            root.resize(end + cluster);
            unsigned char next[4];
            // Cluster 2 is the first in the heap, hence at - 2; the FAT is indexed by the full
            // number, four bytes for each entry.
            if (!read(heap + (at - 2) * cluster, root.data() + end, cluster) ||
                !read(fat + std::uint64_t{at} * 4, next, 4)) {
                *why = "the root's clusters cannot be read";
                return {};
            }
            at = le32(next);
        }
        std::vector<std::string> names;
        // Type 0x00 marks the end of the directory. The loop header has no step because an entry
        // set and a single entry advance by different amounts.
        for (std::size_t i = 0; i + 32 <= root.size() && root[i] != 0x00;) {
            const unsigned char* entry = &root[i];
            // Steps over the bitmap, the up-case table, the label and deleted entries, whose type
            // has lost its top bit (0x85 becomes 0x05).
            if (entry[0] != 0x85) {
                i += 32;
                continue;
            }
            // The count leaves out the 0x85 entry itself, so 3 secondaries make a set of 128
            // bytes. The checks below keep the later reads within root.
            const std::size_t secondaries = entry[1];
            if (secondaries < 2 || i + 32 * (1 + secondaries) > root.size() ||
                root[i + 32] != 0xC0) {
                *why = "a file entry without its stream extension";
                return {};
            }
            // The length cuts off the padding of the last name entry: a name of 20 units takes 15
            // from the first and 5 from the second.
            const std::size_t length = root[i + 32 + 3];
            std::u16string name;
            for (std::size_t k = 2; k <= secondaries && name.size() < length; ++k) {
                const unsigned char* part = &root[i + 32 * k];
                for (std::size_t c = 0; c < 15 && name.size() < length; ++c) {
                    name += static_cast<char16_t>(part[2 + 2 * c] | (part[3 + 2 * c] << 8));
                }
            }
            names.push_back(toUtf8(name));
            i += 32 * (1 + secondaries);
        }
        return names;
    }

  private:
    // True only for a full read. A short one leaves the stream in a failed state, so names() gives
    // up at the first false.
    bool read(std::uint64_t offset, unsigned char* buffer, std::size_t count) {
        in_.seekg(static_cast<std::streamoff>(offset));
        in_.read(reinterpret_cast<char*>(buffer), static_cast<std::streamsize>(count));
        return static_cast<std::size_t>(in_.gcount()) == count;
    }

    std::ifstream in_;
};

}  // namespace

// Stops at the first thing that is missing and reports only that one.
bool ExFatLoopVolume::available(std::string* why) {
    const auto unavailable = [why](const std::string& reason) {
        if (why != nullptr) {
            *why = reason;
        }
        return false;
    };
    if (::geteuid() != 0) {
        return unavailable("loop devices need root");
    }
    for (const char* tool : {"losetup", "mkfs.exfat", "fsck.exfat", "mount.exfat-fuse", "umount"}) {
        if (!haveProgram(tool)) {
            return unavailable(std::string(tool) + " is not installed");
        }
    }
    if (::access("/dev/fuse", R_OK | W_OK) != 0) {
        return unavailable("/dev/fuse is not usable");
    }
    std::string output;
    if (!runQuiet("losetup -f", &output)) {
        return unavailable("no free loop device: " + trimmed(output));
    }
    return true;
}

ExFatLoopVolume::ExFatLoopVolume(int sizeMiB) {
    std::string pattern = (fs::temp_directory_path() / "cuiyu-exfat-XXXXXX").string();
    // mkdtemp writes the chosen name over the X's, so the pattern has to be a writable string.
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("mkdtemp failed");
    }
    dir_ = pattern;
    image_ = dir_ / "card.img";
    mountPoint_ = dir_ / "mnt";
    fs::create_directory(mountPoint_);
    std::string output;
    if (!runQuiet("truncate -s " + std::to_string(sizeMiB) + "M " + quote(image_.string()))) {
        fs::remove_all(dir_);
        throw std::runtime_error("the image could not be made");
    }
    // One command both picks the free device and attaches the image; --show prints which device it
    // was.
    if (!runQuiet("losetup -f --show " + quote(image_.string()), &output)) {
        fs::remove_all(dir_);
        throw std::runtime_error("losetup failed: " + output);
    }
    device_ = trimmed(output);
    if (!runQuiet("mkfs.exfat -L CUIYUCARD " + quote(device_), &output)) {
        // The device is attached by now, so it is detached before the image goes; a loop device
        // would keep the deleted file in use.
        runQuiet("losetup -d " + quote(device_));
        fs::remove_all(dir_);
        throw std::runtime_error("mkfs.exfat failed: " + output);
    }
}

// The order matters: the mount holds the device and the device holds the image. The error_code
// form keeps remove_all from throwing file system errors out of a destructor.
ExFatLoopVolume::~ExFatLoopVolume() {
    unmount();
    runQuiet("losetup -d " + quote(device_));
    std::error_code ec;
    fs::remove_all(dir_, ec);
}

bool ExFatLoopVolume::mount() {
    if (mounted()) {
        return true;
    }
    // In the foreground (-d), so that its end can be waited for: only then is the disk whole.
    std::string program = "mount.exfat-fuse";
    std::string foreground = "-d";
    std::string device = device_;
    std::string folder = mountPoint_.string();
    // argv takes pointers to writable characters, hence the named strings above, which must live
    // until the spawn call returns.
    char* argv[] = {program.data(), foreground.data(), device.data(), folder.data(), nullptr};
    const std::string log = (dir_ / "driver.log").string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // Must follow the opening of descriptor 1, or stderr would go to the test's own output instead
    // of the log.
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = 0;
    const int spawned = ::posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        return false;
    }
    // Up to 200 polls, 50 ms apart, give the driver about ten seconds. driver_ is set only on
    // success, so mounted() stays false for a driver that never got that far.
    for (int i = 0; i < 200; ++i) {
        if (isFuseMount(mountPoint_)) {
            driver_ = pid;
            return true;
        }
        int status = 0;
        // The driver ended before the mount appeared. This waitpid has already reaped it, so there
        // is nothing left to kill.
        if (::waitpid(pid, &status, WNOHANG) == pid) {
            std::cerr << "mount.exfat-fuse failed: " << readBytes(log) << '\n';
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    return false;
}

bool ExFatLoopVolume::unmount() {
    if (!mounted()) {
        return true;
    }
    bool unmounted = false;
    // About five seconds of retries, for a mount that some process still has open.
    for (int i = 0; i < 50 && !unmounted; ++i) {
        unmounted = runQuiet("umount " + quote(mountPoint_.string()));
        if (!unmounted) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));  // still busy
        }
    }
    bool ended = false;
    for (int i = 0; i < 300 && !ended; ++i) {
        // waitpid gives 0 while the driver still runs. The wait lasts up to about thirty seconds,
        // and it is made even if umount failed.
        ended = ::waitpid(driver_, nullptr, WNOHANG) == driver_;
        if (!ended) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }
    if (!ended) {
        ::kill(driver_, SIGKILL);
        ::waitpid(driver_, nullptr, 0);
        // The killed driver can leave a dead mount behind; the lazy form detaches it even while it
        // is in use.
        runQuiet("umount -l " + quote(mountPoint_.string()));
    }
    // Cleared on failure too: the process has been reaped and its id must not be signalled again.
    // The result tells the caller what went wrong with the mount or the driver.
    driver_ = 0;
    return unmounted && ended;
}

fs::path ExFatLoopVolume::hostPath(const std::string& volumePath) const {
    // Joining an empty path would add a trailing separator. A path that starts with "/" would
    // replace the mount point, so volume paths are relative.
    return volumePath.empty() ? mountPoint_ : mountPoint_ / volumePath;
}

std::vector<std::string> ExFatLoopVolume::rootOrder(std::string* why) const {
    std::string reason;
    if (mounted()) {
        reason = "the volume is mounted";
    }
    // Each call opens the device anew. An empty list with an empty reason means that the root has
    // no entries.
    std::vector<std::string> names =
        mounted() ? std::vector<std::string>{} : RootReader(device_).names(&reason);
    if (why != nullptr) {
        *why = reason;
    }
    return names;
}

bool ExFatLoopVolume::check(std::string* report) const {
    std::string output = "the volume is mounted";
    // While mounted, fsck is not started and the preset text remains as the report; otherwise the
    // tool's output replaces it.
    const bool clean = !mounted() && runQuiet("fsck.exfat -n " + quote(device_), &output);
    if (report != nullptr) {
        *report = output;
    }
    return clean;
}

}  // namespace cuiyu::test
