// The real cuiyu-order program saving every folder of a real FAT12, FAT16 and FAT32 card (save
// --recursive), read back after the card is unmounted: each folder's entries, sub-folders among
// them, in the order asked for by mdir and by fatsort -l, every name and byte as planned,
// fsck.fat clean. Each card has a volume of its own, since it must be unmounted to be read.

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

// The files of the two cards, in the order they are written into the image (so their entries
// stand in it): folders end with "/".
const Names kCard = {"b.wav", "10鸟/",     "10鸟/d.wav", "10鸟/c.mp3",   "notes.txt", "a.wav",
                     "2鸟/",  "2鸟/f.wav", "2鸟/深/",    "2鸟/深/g.wav", "2鸟/e.wav"};

std::string bytesOf(const std::string& path) {
    return "audio of " + path + std::string(600, '\x5a');
}

// ASCII letters in upper case: fatsort names an entry by its short name where the long one is
// only the short one in small letters.
std::string upper(std::string text) {
    for (char& c : text) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return text;
}

// fatsort -l over the image: each folder's entries in directory order, by the folder's path
// ("/", "/CARD/", ...), every name through upper().
std::map<std::string, Names> fatsortListing(const fs::path& image, std::string* output) {
    int status = 0;
    *output =
        test::runCommand("LC_ALL=C.UTF-8 fatsort -l '" + image.string() + "' 2>/dev/null", &status);
    std::map<std::string, Names> listing;
    std::istringstream lines(*output);
    std::string folder;
    for (std::string line; std::getline(lines, line);) {
        if (line.starts_with("/")) {
            folder = upper(line);
            listing[folder];
        } else if (!folder.empty() && !line.empty()) {
            listing[folder].push_back(upper(line));
        }
    }
    return listing;
}

// Without notes.txt, which stays where it stood (a moved entry may take a slot before it).
Names withoutNotes(Names names) {
    names.erase(std::remove(names.begin(), names.end(), "notes.txt"), names.end());
    return names;
}

class CliFatCard : public ::testing::TestWithParam<int> {};  // FAT12, FAT16 or FAT32

TEST_P(CliFatCard, SavesEveryFolderInOrderReadBackAfterUnmounting) {
    std::string why;
    if (!test::FatVolume::available(&why)) {
        GTEST_SKIP() << "no FAT volume: " << why;
    }
    const int bits = GetParam();
    test::FatVolume volume(bits == 12 ? 8 : bits == 16 ? 32 : 64, bits);
    test::TempDir host;
    for (const std::string card : {"numbered", "kept"}) {
        ASSERT_TRUE(volume.makeFolder(card));
        for (const auto& path : kCard) {
            if (path.ends_with('/')) {
                ASSERT_TRUE(volume.makeFolder(card + "/" + path.substr(0, path.size() - 1)));
                continue;
            }
            test::writeBytes(host.file("file"), bytesOf(path));
            ASSERT_TRUE(volume.copyIn(host.file("file"), card + "/" + path));
        }
    }
    ASSERT_TRUE(volume.mount());

    // Numbered, sub-folders first; names kept, sub-folders last and everything backwards.
    const test::Outcome numbered =
        test::runOrder({"save", volume.hostPath("numbered").string(), "--recursive", "--sort",
                        "file", "--natural", "--yes", "--json"});
    EXPECT_EQ(numbered.code, 0) << numbered.out << numbered.err;
    EXPECT_EQ(numbered.out.find("\"result\":\"order-not-kept\""), std::string::npos);
    EXPECT_EQ(std::count(numbered.out.begin(), numbered.out.end(), '{'), 4) << numbered.out;
    const test::Outcome kept =
        test::runOrder({"save", volume.hostPath("kept").string(), "--recursive", "--sort",
                        "file:desc", "--folders", "last", "--keep-names", "--yes"});
    EXPECT_EQ(kept.code, 0) << kept.out << kept.err;

    // Every byte as it was, under its new name, read through the mount.
    const std::map<std::string, std::string> newNames = {
        {"b.wav", "2b.wav"},           {"10鸟/d.wav", "10鸟/2d.wav"},
        {"10鸟/c.mp3", "10鸟/1c.mp3"}, {"a.wav", "1a.wav"},
        {"2鸟/f.wav", "2鸟/2f.wav"},   {"2鸟/深/g.wav", "2鸟/深/1g.wav"},
        {"2鸟/e.wav", "2鸟/1e.wav"},   {"notes.txt", "notes.txt"}};
    for (const auto& [old, renamed] : newNames) {
        EXPECT_EQ(test::readBytes(volume.hostPath("numbered/" + renamed)), bytesOf(old)) << renamed;
        EXPECT_EQ(test::readBytes(volume.hostPath("kept/" + old)), bytesOf(old)) << old;
    }
    ASSERT_TRUE(volume.unmount());

    // Read back from the image itself.
    const std::pair<std::string, Names> numberedOrder[] = {
        {"numbered", {"2鸟/", "10鸟/", "1a.wav", "2b.wav"}},
        {"numbered/10鸟", {"1c.mp3", "2d.wav"}},
        {"numbered/2鸟", {"深/", "1e.wav", "2f.wav"}},
        {"numbered/2鸟/深", {"1g.wav"}},
        {"kept", {"b.wav", "a.wav", "10鸟/", "2鸟/"}},
        {"kept/10鸟", {"d.wav", "c.mp3"}},
        {"kept/2鸟", {"f.wav", "e.wav", "深/"}},
        {"kept/2鸟/深", {"g.wav"}},
    };
    for (const auto& [folder, order] : numberedOrder) {
        const Names entries = volume.entryOrder(folder);
        EXPECT_EQ(withoutNotes(entries), order) << folder;
        EXPECT_EQ(std::count(entries.begin(), entries.end(), "cytempfile/"), 0) << folder;
        if (folder == "numbered" || folder == "kept") {
            EXPECT_EQ(std::count(entries.begin(), entries.end(), "notes.txt"), 1) << folder;
        }
    }
    // fatsort reads the directories its own way: the same order of the folders' entries.
    std::string output;
    const auto listing = fatsortListing(volume.image(), &output);
    for (const auto& [folder, order] : numberedOrder) {
        const auto found = listing.find(upper("/" + folder + "/"));
        ASSERT_NE(found, listing.end()) << folder << "\n" << output;
        Names names;
        for (const auto& name : order) {
            names.push_back(upper(name.ends_with('/') ? name.substr(0, name.size() - 1) : name));
        }
        Names listed = found->second;
        listed.erase(std::remove(listed.begin(), listed.end(), "NOTES.TXT"), listed.end());
        EXPECT_EQ(listed, names) << folder << "\n" << output;
    }
    std::string report;
    EXPECT_TRUE(volume.check(&report)) << report;
}

INSTANTIATE_TEST_SUITE_P(Fat, CliFatCard, ::testing::Values(12, 16, 32),
                         [](const auto& info) { return "Fat" + std::to_string(info.param); });

}  // namespace
}  // namespace cuiyu
