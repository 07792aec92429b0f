#pragma once
// The base of every test on a real FAT volume: boots (or joins) the executable's shared volume,
// skips the test with the reason where FAT volumes are unavailable, and gives the test a fresh
// folder of its own on it, as a host path and as a device root.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/FatVolume.h"

namespace cuiyu::test {

class FatFixture : public ::testing::Test {
  protected:
    void SetUp() override;
    // Written into the image before the volume boots; runs only for the test that boots it,
    // so every fixture of one executable must write the same.
    virtual void prefill(FatVolume& volume);

    // A name in the test's folder: on the host, and as the program spells it.
    std::filesystem::path hostPath(const std::string& name) const;
    std::u16string path(const std::string& name) const;
    // Any folder of the volume ("card") as a device root.
    std::u16string rootOf(const std::string& volumeFolder) const;
    // Writes a file into the test's folder through the mounted volume.
    void create(const std::string& name, const std::string& bytes = "data") const;

    // The names of the files in the test's folder (or another), in the order of their directory
    // entries on disk.
    std::vector<std::string> directoryOrder() const;
    std::vector<std::string> directoryOrder(const std::string& volumeFolder) const;
    // fsck.fat over the volume: a failure carries its report.
    ::testing::AssertionResult check() const;

    FatVolume* volume = nullptr;
    std::string folder;                // the test's folder, as a volume path
    std::filesystem::path hostFolder;  // ... on the host
    std::u16string root;               // ... as a device root, ending with the separator
};

}  // namespace cuiyu::test
