// The real cuiyu-order program keeping the names on real FAT12, FAT16 and FAT32 volumes (the
// Linux vfat driver in a small VM, each volume booted for its own test): the root, a fixed-size
// one on FAT12 and FAT16, is written out of order with other entries and a gap between the
// tracks, saved twice with --keep-names and listed; then the volume is unmounted and its image
// read back by fatsort -l and mdir: the order exact, every name and every byte as they were, and
// fsck.fat -n finds nothing to mend.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <sstream>

#include "tests/cli/OrderProgram.h"
#include "tests/support/FatVolume.h"
#include "tests/support/FileBytes.h"
#include "tests/support/TempDir.h"

namespace cuiyu {
namespace {

namespace fs = std::filesystem;
using Names = std::vector<std::string>;
using test::listedNames;
using test::runOrder;

// Short 8.3 names and long names of one to three long-name slots, as written.
const Names kTracks = {"鸟07.mp3", "B.WAV",    "02毛鸡叫声清晨第一段很长很长的录音.mp3",
                       "画眉.wma", "Song.mp3", "竹鸡.wav"};
const Names kOthers = {"README.TXT", "备份"};  // a file and a folder that stay

// Of `names`, those `wanted` holds, in their order.
Names onlyThose(const Names& names, const Names& wanted) {
    Names kept;
    std::copy_if(names.begin(), names.end(), std::back_inserter(kept), [&](const auto& name) {
        return std::find(wanted.begin(), wanted.end(), name) != wanted.end();
    });
    return kept;
}

class CliKeepNamesFatTest : public ::testing::TestWithParam<int> {};

TEST_P(CliKeepNamesFatTest, TheTracksStandInTheOrderAskedForUnderTheirOwnNames) {
    std::string why;
    if (!test::FatVolume::available(&why)) {
        GTEST_SKIP() << "no FAT volume: " << why;
    }
    if (!test::haveProgram("fatsort")) {
        GTEST_SKIP() << "fatsort is not installed (scripts/install-deps.sh installs it)";
    }
    const int bits = GetParam();
    test::FatVolume volume(bits == 12 ? 8 : bits == 16 ? 32 : 64, bits);

    // Written straight into the image in this order, each track with bytes of its own.
    test::TempDir host;
    std::map<std::string, std::string> bytes;
    const auto copyIn = [&](const std::string& name, const std::string& content) {
        test::writeBytes(host.file("file"), content);
        ASSERT_TRUE(volume.copyIn(host.file("file"), name)) << name;
    };
    copyIn("README.TXT", "not a track");
    for (std::size_t i = 0; i < kTracks.size(); ++i) {
        bytes[kTracks[i]] = "audio " + std::to_string(i) + std::string(3000 + 700 * i, 'a' + i);
        copyIn(kTracks[i], bytes[kTracks[i]]);
        if (i == 1) {
            ASSERT_TRUE(volume.makeFolder("备份"));
            copyIn("gap-with-a-long-name-that-frees-slots.txt", "deleted before the save");
        }
    }
    ASSERT_TRUE(volume.mount());
    fs::remove(volume.hostPath("gap-with-a-long-name-that-frees-slots.txt"));
    const std::string root = volume.hostPath().string();

    const std::vector<Names> orders = {{"Song.mp3", "竹鸡.wav", "鸟07.mp3", "画眉.wma", "B.WAV",
                                        "02毛鸡叫声清晨第一段很长很长的录音.mp3"},
                                       {"02毛鸡叫声清晨第一段很长很长的录音.mp3", "B.WAV",
                                        "画眉.wma", "Song.mp3", "鸟07.mp3", "竹鸡.wav"}};
    for (const Names& order : orders) {
        std::string text;
        for (const auto& name : order) {
            text += name + "\n";
        }
        test::writeBytes(host.file("order.txt"), text);
        const auto planned = runOrder({"save", root, "--order", host.file("order.txt").string(),
                                       "--keep-names", "--dry-run"});
        EXPECT_EQ(planned.code, 0) << planned.err;
        std::string plan;
        for (std::size_t i = 0; i < order.size(); ++i) {
            plan += std::to_string(i + 1) + "\t" + order[i] + "\t" + order[i] + "\n";
        }
        EXPECT_EQ(planned.out, plan);

        const auto saved = runOrder(
            {"save", root, "--order", host.file("order.txt").string(), "--keep-names", "--yes"});
        EXPECT_EQ(saved.code, 0) << saved.err;
        EXPECT_EQ(listedNames(saved.out), order);
        const auto listed = runOrder({"list", root});
        EXPECT_EQ(listed.code, 0) << listed.err;
        EXPECT_EQ(listedNames(listed.out), order);
    }
    EXPECT_FALSE(fs::exists(volume.hostPath("cytempfile")));

    // The card as a player finds it: unmounted, read from the image alone.
    ASSERT_TRUE(volume.unmount());
    const Names sorted = volume.fatsortOrder("", &why);
    ASSERT_FALSE(sorted.empty()) << why;
    EXPECT_EQ(onlyThose(sorted, kTracks), orders.back());
    EXPECT_EQ(onlyThose(sorted, kOthers), kOthers);
    EXPECT_EQ(sorted.size(), kTracks.size() + kOthers.size()) << "an entry the save left";
    EXPECT_EQ(onlyThose(volume.directoryOrder(""), kTracks), orders.back());
    for (const auto& name : kTracks) {
        EXPECT_EQ(volume.fileBytes(name), bytes[name]) << name;
    }
    EXPECT_EQ(volume.fileBytes("README.TXT"), "not a track");
    std::string report;
    EXPECT_TRUE(volume.check(&report)) << report;
}

INSTANTIATE_TEST_SUITE_P(FatKinds, CliKeepNamesFatTest, ::testing::Values(12, 16, 32),
                         [](const auto& info) { return "Fat" + std::to_string(info.param); });

}  // namespace
}  // namespace cuiyu
