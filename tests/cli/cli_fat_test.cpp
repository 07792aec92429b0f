// The real cuiyu-order program on a real FAT32 volume: every save leaves the directory entries
// (read back from the image with mdir) in the order asked for, fsck.fat finds nothing to mend and
// no file's bytes are lost; a save killed part-way is finished or undone by recover.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>

#include "platform/CodePage.h"
#include "platform/Text.h"
#include "tests/cli/OrderProgram.h"
#include "tests/support/ByteHelpers.h"
#include "tests/support/FatVolume.h"
#include "tests/support/FileBytes.h"
#include "tests/support/TempDir.h"

extern char** environ;

namespace cuiyu {
namespace {

namespace fs = std::filesystem;
using Names = std::vector<std::string>;

using test::id3v1Tag;
using test::Outcome;
using test::runOrder;

class CliFatTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string why;
        volume = test::sharedFatVolume(&why);
        if (volume == nullptr) {
            GTEST_SKIP() << "no FAT volume: " << why;
        }
        folder = test::freshFatFolder(*volume);
        root = volume->hostPath(folder).string();
    }

    // Files written in this order, so that their directory entries stand in it.
    void write(const std::vector<std::pair<std::string, std::string>>& files) {
        for (const auto& [name, bytes] : files) {
            test::writeBytes(volume->hostPath(folder + "/" + name), bytes);
        }
    }

    // Each file's bytes by name, read through the mount.
    std::map<std::string, std::string> contents() const {
        std::map<std::string, std::string> bytes;
        for (const auto& entry : fs::directory_iterator(root)) {
            if (entry.is_regular_file()) {
                bytes[entry.path().filename().string()] = test::readBytes(entry.path());
            }
        }
        return bytes;
    }

    // The directory order of the tracks (other files keep their entries, and a track may take a
    // slot before them that a moved track freed) and fsck.fat's verdict after a command.
    void expectOrderAndCleanVolume(const Names& expected, const Names& others = {}) {
        Names tracks;
        Names rest;
        for (const auto& name : volume->directoryOrder(folder)) {
            (std::find(others.begin(), others.end(), name) == others.end() ? tracks : rest)
                .push_back(name);
        }
        EXPECT_EQ(tracks, expected);
        EXPECT_EQ(rest, others);
        std::string report;
        EXPECT_TRUE(volume->check(&report)) << report;
    }

    test::FatVolume* volume = nullptr;
    std::string folder;
    std::string root;
};

// The listing `save` prints: position, name, title, artist.
std::string listingOf(const Names& names) {
    std::string text;
    for (std::size_t i = 0; i < names.size(); ++i) {
        text += std::to_string(i + 1) + "\t" + names[i] + "\t\t\n";
    }
    return text;
}

TEST_F(CliFatTest, SaveWithAnOrderFileWritesThatOrder) {
    write({{"c.mp3", "audio c"},
           {"a.wav", "audio a"},
           {"notes.txt", "not a track"},
           {"b.wma", "audio b"}});
    test::TempDir elsewhere;
    test::writeBytes(elsewhere.file("order.txt"), "b.wma\r\nc.mp3\r\n\r\na.wav\r\n");
    const Outcome outcome =
        runOrder({"save", root, "--order", elsewhere.file("order.txt").string(), "--yes"});
    ASSERT_EQ(outcome.code, 0) << outcome.err;
    EXPECT_EQ(outcome.out, listingOf({"1b.wma", "2c.mp3", "3a.wav"}));
    EXPECT_EQ(outcome.err, "");
    expectOrderAndCleanVolume({"1b.wma", "2c.mp3", "3a.wav"}, {"notes.txt"});
    EXPECT_EQ(contents(), (std::map<std::string, std::string>{{"1b.wma", "audio b"},
                                                              {"2c.mp3", "audio c"},
                                                              {"3a.wav", "audio a"},
                                                              {"notes.txt", "not a track"}}));
}

TEST_F(CliFatTest, SaveWithKeywordsGroupsByThemAndKeepsTheOrderWithinAGroup) {
    write({{"野鸡1.mp3", "1"},
           {"竹鸡2.wav", "2"},
           {"画眉.wav", "3"},
           {"毛鸡3.wav", "4"},
           {"竹鸡4.wav", "5"}});
    const Outcome outcome = runOrder({"save", root, "--keywords", "竹鸡，毛鸡", "--yes"});
    ASSERT_EQ(outcome.code, 0) << outcome.err;
    const Names expected = {"1竹鸡2.wav", "2竹鸡4.wav", "3毛鸡3.wav", "4野鸡1.mp3", "5画眉.wav"};
    EXPECT_EQ(outcome.out, listingOf(expected));
    expectOrderAndCleanVolume(expected);
}

TEST_F(CliFatTest, SaveSortedByTitleNaturallyPutsNineBeforeTen) {
    const std::string audio(64, '\x55');
    write({{"x.mp3", audio + id3v1Tag(u"鸟10", u"")},
           {"y.mp3", audio + id3v1Tag(u"鸟9", u"")},
           {"z.mp3", audio + id3v1Tag(u"鸟1", u"")},
           {"w.wav", "no title"}});
    const Outcome outcome = runOrder({"save", root, "--sort", "title", "--natural", "--yes"});
    ASSERT_EQ(outcome.code, 0) << outcome.err;
    // An empty title sorts first; then 1, 9, 10 by value (the plain sort gives 1, 10, 9).
    expectOrderAndCleanVolume({"1w.wav", "2z.mp3", "3y.mp3", "4x.mp3"});
    EXPECT_EQ(outcome.out,
              "1\t1w.wav\t\t\n2\t2z.mp3\t鸟1\t\n3\t3y.mp3\t鸟9\t\n4\t4x.mp3\t鸟10\t\n");
}

TEST_F(CliFatTest, SaveWithClearTagsStampsTheMp3Files) {
    const std::string audio(300, '\x33');
    const std::string id3v2 =
        std::string("ID3\x03\x00\x00\x00\x00\x00\x0A", 10) + std::string(10, '\0');
    write({{"07竹鸡.mp3", id3v2 + audio + id3v1Tag(u"05竹鸡叫声", u"山野录音")},
           {"画眉.wav", "wave bytes"}});
    const Outcome outcome = runOrder({"save", root, "--clear-tags", "--yes"});
    ASSERT_EQ(outcome.code, 0) << outcome.err;
    expectOrderAndCleanVolume({"1竹鸡.mp3", "2画眉.wav"});
    const auto bytes = contents();
    ASSERT_EQ(bytes.count("1竹鸡.mp3"), 1u);
    const std::string& stamped = bytes.at("1竹鸡.mp3");
    EXPECT_EQ(stamped.size(), audio.size() + 128);
    EXPECT_EQ(stamped.substr(0, audio.size()), audio);  // the ID3v2 tag went, the audio stayed
    EXPECT_EQ(bytes.at("2画眉.wav"), "wave bytes");
    EXPECT_EQ(outcome.out, "1\t1竹鸡.mp3\t竹鸡叫声\t翠羽电媒\n2\t2画眉.wav\t\t\n");
}

// A WMA track whose attributes cannot be rewritten is named with the step and the system's
// reason, and the save ends with exit 4; the order is written all the same and the track's bytes
// stay as they were. Here the card marks the file read-only: its rewrite may not take its place.
TEST_F(CliFatTest, AWmaTrackThatCannotBeStampedIsNamedWithTheReasonAndExits4) {
    const std::string locked = test::readBytes(test::fixturePath("wma/ffmpeg-chinese.wma"));
    const std::string free = test::readBytes(test::fixturePath("wma/ffmpeg-no-title.wma"));
    write({{"b.wma", locked}, {"a.wav", "audio a"}, {"c.wma", free}});
    fs::permissions(volume->hostPath(folder + "/b.wma"),
                    fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    ASSERT_EQ(
        fs::status(volume->hostPath(folder + "/b.wma")).permissions() & fs::perms::owner_write,
        fs::perms::none);
    const Outcome outcome = runOrder({"save", root, "--clear-tags", "--yes"});
    EXPECT_EQ(outcome.code, 4) << outcome.err;
    EXPECT_NE(outcome.err.find(
                  "以下曲目的标签没有重写：\n  1b.wma（写入WMA属性失败：权限不足（错误 13））"),
              std::string::npos)
        << outcome.err;
    EXPECT_EQ(outcome.err.find("3c.wma"), std::string::npos) << outcome.err;
    expectOrderAndCleanVolume({"1b.wma", "2a.wav", "3c.wma"});
    const auto bytes = contents();
    EXPECT_EQ(bytes.at("1b.wma"), locked);
    EXPECT_NE(bytes.at("3c.wma"), free);  // stamped
    EXPECT_EQ(bytes.at("2a.wav"), "audio a");
    EXPECT_NE(outcome.out.find("3\t3c.wma\tc\t翠羽电媒\n"), std::string::npos) << outcome.out;
}

TEST_F(CliFatTest, DryRunChangesNeitherBytesNorOrder) {
    write({{"b.mp3", "b"}, {"a.wav", "a"}});
    const auto before = contents();
    const Names order = volume->directoryOrder(folder);
    const Outcome outcome = runOrder({"save", root, "--sort", "file", "--dry-run"});
    ASSERT_EQ(outcome.code, 0) << outcome.err;
    EXPECT_EQ(outcome.out, "1\ta.wav\t1a.wav\n2\tb.mp3\t2b.mp3\n");
    EXPECT_EQ(volume->directoryOrder(folder), order);
    EXPECT_EQ(contents(), before);
    EXPECT_FALSE(fs::exists(volume->hostPath(folder + "/cytempfile")));
}

// How far the save got before it was killed: files seen in the temporary folder, or new names
// seen in the root.
struct KillPoint {
    const char* what;
    std::size_t waiting;  // at least this many entries in the temporary folder
    std::size_t placed;   // and at least this many tracks back under their new names
    bool finish;          // recover --finish, else --undo
};

std::size_t entriesIn(const fs::path& folder) {
    std::error_code ec;
    std::size_t count = 0;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        ++count;
    }
    return count;
}

// The tracks back in the root: none before the marker says pass 2 has begun, then every file
// of the root (the card holds nothing else).
std::size_t tracksPlaced(const fs::path& root) {
    std::error_code ec;
    if (!fs::exists(root / "cytempfile" / "CYNEWNAM.TXT", ec)) {
        return 0;
    }
    std::size_t count = 0;
    for (fs::directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
        count += it->is_regular_file(ec);
    }
    return count;
}

// Names numbered, or kept (--keep-names); either way in the reverse of the order written.
class CliFatKillTest : public CliFatTest, public ::testing::WithParamInterface<bool> {};

TEST_P(CliFatKillTest, ASaveKilledPartWayIsFinishedOrUndoneByRecover) {
    const bool keepNames = GetParam();
    constexpr int kTracks = 120;
    const KillPoint points[] = {
        {"early in pass 1, undone", 4, 0, false},
        {"late in pass 1, finished", 90, 0, true},
        {"early in pass 2, undone", 1, 10, false},
        {"late in pass 2, finished", 1, 80, true},
    };
    for (const KillPoint& point : points) {
        SCOPED_TRACE(point.what);
        folder = test::freshFatFolder(*volume) + "_" + std::to_string(&point - points);
        fs::create_directories(volume->hostPath(folder));
        root = volume->hostPath(folder).string();
        // Written out of name order, each with bytes of its own.
        std::vector<std::pair<std::string, std::string>> files;
        for (int i = 0; i < kTracks; ++i) {
            const int n = (i * 37) % kTracks;
            files.push_back({"鸟" + std::to_string(n) + ".mp3", "audio " + std::to_string(n)});
        }
        write(files);
        const auto before = contents();
        const Names oldOrder = volume->directoryOrder(folder);
        ASSERT_EQ(oldOrder.size(), static_cast<std::size_t>(kTracks));

        test::TempDir elsewhere;
        std::string orderText;
        for (auto name = oldOrder.rbegin(); name != oldOrder.rend(); ++name) {
            orderText += *name + "\n";
        }
        test::writeBytes(elsewhere.file("order.txt"), orderText);
        std::string program = CUIYU_ORDER_PROGRAM;
        std::string save = "save";
        std::string orderOption = "--order";
        std::string orderFile = elsewhere.file("order.txt").string();
        std::string yes = "--yes";
        std::string keep = "--keep-names";
        char* argv[] = {program.data(),
                        save.data(),
                        root.data(),
                        orderOption.data(),
                        orderFile.data(),
                        yes.data(),
                        keepNames ? keep.data() : nullptr,
                        nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        pid_t pid = 0;
        const int spawned = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        ASSERT_EQ(spawned, 0);

        const fs::path temporary = fs::path(root) / "cytempfile";
        bool reached = false;
        int status = 0;
        for (int tries = 0; tries < 200000 && !reached; ++tries) {
            reached = entriesIn(temporary) >= point.waiting && tracksPlaced(root) >= point.placed;
            if (::waitpid(pid, &status, WNOHANG) == pid) {
                FAIL() << "the save ended before it could be killed";
            }
        }
        ASSERT_TRUE(reached);
        ::kill(pid, SIGKILL);
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFSIGNALED(status));

        // Nothing else touches the card until it is recovered.
        const Outcome listed = runOrder({"list", root});
        EXPECT_EQ(listed.code, 1);
        EXPECT_NE(listed.err.find("cuiyu-order recover"), std::string::npos) << listed.err;
        const Outcome recovered = runOrder({"recover", root, point.finish ? "--finish" : "--undo"});
        EXPECT_EQ(recovered.code, 0) << recovered.err;

        Names expected;
        std::map<std::string, std::string> expectedBytes;
        for (std::size_t i = 0; i < oldOrder.size(); ++i) {
            // Finished: the list's order, the reverse of the old one.
            const std::string& old = point.finish ? oldOrder[oldOrder.size() - 1 - i] : oldOrder[i];
            const std::string name = point.finish && !keepNames ? (i < 9    ? "00"
                                                                   : i < 99 ? "0"
                                                                            : "") +
                                                                      std::to_string(i + 1) + old
                                                                : old;
            expected.push_back(name);
            expectedBytes[name] = before.at(old);
        }
        expectOrderAndCleanVolume(expected);
        EXPECT_EQ(contents(), expectedBytes);
        EXPECT_FALSE(fs::exists(temporary));
        EXPECT_EQ(runOrder({"recover", root}).out, "没有需要恢复的内容\n");
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, CliFatKillTest, ::testing::Bool(), [](const auto& info) {
    return std::string(info.param ? "NamesKept" : "Numbered");
});

}  // namespace
}  // namespace cuiyu
