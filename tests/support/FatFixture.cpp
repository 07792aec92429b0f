/*
 * Gives each test a folder on a FAT volume, known both by its volume path and by its host path,
 * with helpers that turn plain names into either form. SetUp() must have found a volume before the
 * helpers are used.
 */
#include "tests/support/FatFixture.h"

#include "platform/FileSystem.h"
#include "platform/Text.h"
#include "tests/support/FileBytes.h"

namespace cuiyu::test {

void FatFixture::SetUp() {
    std::string why;
    volume = sharedFatVolume(&why, [this](FatVolume& fresh) { prefill(fresh); });
    if (volume == nullptr) {
        // GTEST_SKIP returns from SetUp(), so the folder members below stay unset and volume stays
        // null.
        GTEST_SKIP() << "no FAT volume: " << why;
    }
    folder = freshFatFolder(*volume);
    hostFolder = volume->hostPath(folder);
    root = rootOf(folder);
}

void FatFixture::prefill(FatVolume&) {}

std::filesystem::path FatFixture::hostPath(const std::string& name) const {
    return hostFolder / name;
}

std::u16string FatFixture::path(const std::string& name) const {
    return root + fromUtf8(name);
}

std::u16string FatFixture::rootOf(const std::string& volumeFolder) const {
    // The trailing separator lets path() simply append a name.
    return fromUtf8(volume->hostPath(volumeFolder).string()) + kPathSeparator;
}

void FatFixture::create(const std::string& name, const std::string& bytes) const {
    writeBytes(hostPath(name), bytes);
}

std::vector<std::string> FatFixture::directoryOrder() const {
    return directoryOrder(folder);
}

std::vector<std::string> FatFixture::directoryOrder(const std::string& volumeFolder) const {
    return volume->directoryOrder(volumeFolder);
}

::testing::AssertionResult FatFixture::check() const {
    std::string report;
    if (volume->check(&report)) {
        return ::testing::AssertionSuccess();
    }
    // The tool's report goes into the failure, so the test log shows what it found.
    return ::testing::AssertionFailure() << "fsck.fat found faults:\n" << report;
}

}  // namespace cuiyu::test
