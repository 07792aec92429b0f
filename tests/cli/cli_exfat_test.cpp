// The real cuiyu-order program on a real exFAT volume mounted through exfat-fuse on a loop device,
// names numbered or kept.
// That driver lists a folder from its own memory, the newest entry first, while it writes new
// entries first fit on the disk: a save can write the order but not read it back. It says so
// (exit 5) and moves nothing for that listing; the disk, read after unmounting by a reader of
// its own and checked with fsck.exfat, holds the order, and a fresh mount lists it.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <sstream>

#include "orderwriter/Journal.h"
#include "orderwriter/Messages.h"
#include "orderwriter/SaveJob.h"
#include "platform/Text.h"
#include "tests/cli/OrderProgram.h"
#include "tests/support/ExFatLoopVolume.h"
#include "tests/support/FaultPlanFileSystem.h"
#include "tests/support/FileBytes.h"
#include "tests/support/TempDir.h"

namespace cuiyu {
namespace {

namespace fs = std::filesystem;
using Names = std::vector<std::string>;
using test::listedNames;
using test::runOrder;

constexpr int kExitListingDistrusted = 5;
constexpr char kDistrustedText[] =
    "这台电脑读出的顺序不是卡上的顺序：请拔出内存卡再插入，重新读取核对";

// Ten small real MP3 files, each of bytes of its own.
const char* const kFixtures[] = {
    "demo/02毛鸡.mp3",
    "demo/竹鸡叫声.mp3",
    "demo/野鸡-清晨.mp3",
    "id3v1/ffmpeg-id3v1.mp3",
    "id3v2/ffmpeg-id3v23.mp3",
    "id3v2/mid3v2-id3v24.mp3",
    "apev2/mutagen-apev2.mp3",
    "apev2/mutagen-apev2-id3v1.mp3",
    "apev2/corpus/before-id3v1.mp3",
    "apev2/corpus/header-footer.mp3",
};

class CliExFatTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string why;
        if (!test::ExFatLoopVolume::available(&why)) {
            GTEST_SKIP() << "no exFAT volume through exfat-fuse: " << why;
        }
        volume = std::make_unique<test::ExFatLoopVolume>();
        ASSERT_TRUE(volume->mount());
        root = volume->hostPath().string();
    }

    // Unmounted: fsck.exfat's verdict, and the root's entries as the disk holds them.
    Names diskOrder() {
        EXPECT_TRUE(volume->unmount());
        std::string report;
        EXPECT_TRUE(volume->check(&report)) << report;
        std::string why;
        const Names names = volume->rootOrder(&why);
        EXPECT_FALSE(names.empty()) << why;
        return names;
    }

    std::unique_ptr<test::ExFatLoopVolume> volume;
    std::string root;
};

// Names numbered, or kept (--keep-names).
class CliExFatSaveTest : public CliExFatTest, public ::testing::WithParamInterface<bool> {};

TEST_P(CliExFatSaveTest, ASaveThatCannotReadTheOrderBackSaysSoAndTheDiskHoldsIt) {
    const bool keepNames = GetParam();
    // Written in this order, a file that is no track among them; then the card is put in
    // afresh, as a user brings it.
    const Names written = {"鸟07.mp3", "鸟02.mp3", "鸟10.mp3", "鸟04.mp3", "鸟01.mp3",
                           "鸟09.mp3", "鸟03.mp3", "鸟06.mp3", "鸟05.mp3", "鸟08.mp3"};
    std::map<std::string, std::string> bytes;
    for (std::size_t i = 0; i < written.size(); ++i) {
        bytes[written[i]] = test::readBytes(test::fixturePath(kFixtures[i]));
        test::writeBytes(volume->hostPath(written[i]), bytes[written[i]]);
        if (i == 4) {
            test::writeBytes(volume->hostPath("notes.txt"), "not a track");
        }
    }
    ASSERT_EQ(diskOrder().size(), written.size() + 1);
    ASSERT_TRUE(volume->mount());

    test::TempDir elsewhere;
    std::string orderText;
    Names wanted;
    std::map<std::string, std::string> wrote;  // each wanted name: the name it was written as
    for (const char* name : {"鸟01.mp3", "鸟02.mp3", "鸟03.mp3", "鸟04.mp3", "鸟05.mp3", "鸟06.mp3",
                             "鸟07.mp3", "鸟08.mp3", "鸟09.mp3", "鸟10.mp3"}) {
        orderText += std::string(name) + "\n";
        const std::size_t position = wanted.size() + 1;
        wanted.push_back(keepNames ? std::string(name)
                                   : (position < 10 ? "0" : "") + std::to_string(position) + name);
        wrote[wanted.back()] = name;
    }
    test::writeBytes(elsewhere.file("order.txt"), orderText);
    std::vector<std::string> arguments = {"save", root, "--order",
                                          elsewhere.file("order.txt").string(), "--yes"};
    if (keepNames) {
        arguments.push_back("--keep-names");
    }
    const auto saved = runOrder(arguments);
    EXPECT_EQ(saved.code, kExitListingDistrusted) << saved.err;
    EXPECT_NE(saved.err.find(kDistrustedText), std::string::npos) << saved.err;
    EXPECT_EQ(saved.out, "");  // the listing here is not the card's order: none is printed
    const auto recovered = runOrder({"recover", root});
    EXPECT_EQ(recovered.code, 0) << recovered.err;
    EXPECT_EQ(recovered.out, "没有需要恢复的内容\n");

    // Each track went into the free entries of the one before it in the list, around the file
    // that stayed.
    Names expected(wanted.begin(), wanted.begin() + 5);
    expected.push_back("notes.txt");
    expected.insert(expected.end(), wanted.begin() + 5, wanted.end());
    EXPECT_EQ(diskOrder(), expected);

    ASSERT_TRUE(volume->mount());
    const auto listed = runOrder({"list", root});
    EXPECT_EQ(listed.code, 0) << listed.err;
    EXPECT_EQ(listedNames(listed.out), wanted);
    for (std::size_t i = 0; i < wanted.size(); ++i) {
        EXPECT_EQ(test::readBytes(volume->hostPath(wanted[i])), bytes.at(wrote.at(wanted[i])))
            << wanted[i];
    }
    EXPECT_EQ(test::readBytes(volume->hostPath("notes.txt")), "not a track");
    EXPECT_FALSE(fs::exists(volume->hostPath("cytempfile")));
}

// A second save on the same mount reads the old order from the driver's memory, where the tracks
// the first save placed stand newest first. Stopped part-way and undone, it says that the order
// it put back is the one read before the save and may not be the card's (exit 5), never that
// the old order is back; every track is back under its old name with its bytes.
TEST_F(CliExFatTest, AnUndoOfASaveWhoseOldOrderCameFromTheDriversMemorySaysItIsNotKnown) {
    const Names written = {"鸟3.mp3", "鸟1.mp3", "鸟4.mp3", "鸟2.mp3"};
    for (std::size_t i = 0; i < written.size(); ++i) {
        test::writeBytes(volume->hostPath(written[i]),
                         test::readBytes(test::fixturePath(kFixtures[i])));
    }
    ASSERT_EQ(diskOrder(), written);
    ASSERT_TRUE(volume->mount());
    test::TempDir elsewhere;
    test::writeBytes(elsewhere.file("order.txt"), "鸟1.mp3\n鸟2.mp3\n鸟3.mp3\n鸟4.mp3\n");
    const auto first =
        runOrder({"save", root, "--order", elsewhere.file("order.txt").string(), "--yes"});
    ASSERT_EQ(first.code, kExitListingDistrusted) << first.err;
    const Names placed = {"1鸟1.mp3", "2鸟2.mp3", "3鸟3.mp3", "4鸟4.mp3"};
    std::map<std::string, std::string> bytes;
    for (const std::string& name : placed) {
        bytes[name] = test::readBytes(volume->hostPath(name));
    }

    // The second save, in the list's reverse order, stopped once two tracks left the root: the
    // folder, the lock file, the listing probe (four calls), the journal's two copies (eight),
    // the folder's push, two moves.
    std::vector<TrackRow> rows;
    for (auto name = placed.rbegin(); name != placed.rend(); ++name) {
        rows.push_back({fromUtf8(*name), u"", u""});
    }
    {
        test::FaultPlanFileSystem pulled(nativeFileSystem());
        pulled.plan.crashAfter = 17;
        SaveJob job(pulled);
        job.setDeviceRoot(fromUtf8(root + "/"));
        job.setRows(rows);
        ASSERT_FALSE(job.start());
        ASSERT_GT(pulled.changes(), 17);
    }
    const auto journal = readJournal(nativeFileSystem(), fromUtf8(root + "/cytempfile"));
    ASSERT_TRUE(journal.has_value());
    EXPECT_TRUE(journal->oldOrderListedNewestFirst);
    EXPECT_TRUE(fs::exists(volume->hostPath("cytempfile/CY000002.TRK")));
    EXPECT_FALSE(fs::exists(volume->hostPath("cytempfile/CY000003.TRK")));

    const auto undone = runOrder({"recover", root, "--undo"});
    EXPECT_EQ(undone.code, kExitListingDistrusted) << undone.err;
    EXPECT_NE(undone.out.find(toUtf8(kOldOrderUnknownText)), std::string::npos) << undone.out;
    EXPECT_EQ(undone.out.find("曲目已恢复原来的文件名和顺序"), std::string::npos) << undone.out;
    for (const std::string& name : placed) {
        EXPECT_EQ(test::readBytes(volume->hostPath(name)), bytes.at(name)) << name;
    }
    EXPECT_FALSE(fs::exists(volume->hostPath("cytempfile")));
    // The order put back is the listing's, newest first: the reverse of the card's, as the
    // message warned, and a fresh mount lists it as it is.
    EXPECT_EQ(diskOrder(), Names(placed.rbegin(), placed.rend()));  // fsck.exfat finds nothing
    ASSERT_TRUE(volume->mount());
    const auto listed = runOrder({"list", root});
    EXPECT_EQ(listedNames(listed.out), Names(placed.rbegin(), placed.rend()));
}

INSTANTIATE_TEST_SUITE_P(Modes, CliExFatSaveTest, ::testing::Bool(), [](const auto& info) {
    return std::string(info.param ? "NamesKept" : "Numbered");
});

// Every folder of the card (save --recursive): each folder written in order with its
// sub-folders first, each told as verified or as not read back, the disk holding the order.
TEST_F(CliExFatTest, EveryFolderOfTheCardIsWrittenInOrder) {
    const std::pair<const char*, std::size_t> written[] = {
        {"b.mp3", 0},      {"10鸟/", 0},      {"a.mp3", 1},     {"2鸟/", 0},
        {"10鸟/d.mp3", 2}, {"10鸟/c.mp3", 3}, {"2鸟/f.mp3", 4}, {"2鸟/e.mp3", 5}};
    std::map<std::string, std::string> bytes;
    for (const auto& [name, fixture] : written) {
        const std::string path = name;
        if (path.ends_with('/')) {
            fs::create_directory(volume->hostPath(path.substr(0, path.size() - 1)));
            continue;
        }
        bytes[path] = test::readBytes(test::fixturePath(kFixtures[fixture]));
        test::writeBytes(volume->hostPath(path), bytes[path]);
    }
    ASSERT_TRUE(volume->unmount());
    ASSERT_TRUE(volume->mount());

    const auto saved =
        runOrder({"save", root, "--recursive", "--sort", "file", "--natural", "--yes", "--json"});
    EXPECT_TRUE(saved.code == 0 || saved.code == kExitListingDistrusted) << saved.err;
    EXPECT_EQ(saved.out.find("order-not-kept"), std::string::npos) << saved.out;
    EXPECT_TRUE(saved.out.starts_with("[{\"folder\":")) << saved.out;  // one array of folders
    const auto recovered = runOrder({"recover", root, "--recursive"});
    EXPECT_EQ(recovered.code, 0) << recovered.err;
    EXPECT_EQ(recovered.out, "没有需要恢复的内容\n");

    EXPECT_EQ(diskOrder(), (Names{"2鸟", "10鸟", "1a.mp3", "2b.mp3"}));
    ASSERT_TRUE(volume->mount());
    const std::pair<std::string, Names> folders[] = {{"10鸟", {"1c.mp3", "2d.mp3"}},
                                                     {"2鸟", {"1e.mp3", "2f.mp3"}}};
    for (const auto& [folder, names] : folders) {
        const auto listed = runOrder({"list", volume->hostPath(folder).string()});
        EXPECT_EQ(listed.code, 0) << listed.err;
        EXPECT_EQ(listedNames(listed.out), names) << folder;
    }
    const std::map<std::string, std::string> renamed = {
        {"a.mp3", "1a.mp3"},           {"b.mp3", "2b.mp3"},         {"10鸟/c.mp3", "10鸟/1c.mp3"},
        {"10鸟/d.mp3", "10鸟/2d.mp3"}, {"2鸟/e.mp3", "2鸟/1e.mp3"}, {"2鸟/f.mp3", "2鸟/2f.mp3"}};
    for (const auto& [old, now] : renamed) {
        EXPECT_EQ(test::readBytes(volume->hostPath(now)), bytes.at(old)) << now;
    }
}

}  // namespace
}  // namespace cuiyu
