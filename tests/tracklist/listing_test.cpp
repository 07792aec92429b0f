/*
 * Checks the way from a chosen drive or folder to the rows of the track list. The device root
 * functions turn a list item, typed text or command line folder into a root ending in a separator,
 * or into a message. filelists searches such a root, tests each name for the track extensions and
 * hands the rows to a list or a sink, asking the tag reader for titles and artists. Most listing
 * tests set the found names and tags through fakes, while the folder tests work on a real
 * temporary directory.
 */
#include "tracklist/Listing.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/Text.h"
#include "tests/support/FileBytes.h"
#include "tests/support/TempDir.h"
#include "tests/tracklist/TrackListFakes.h"
#include "tracklist/DriveDetection.h"

namespace cuiyu {
namespace {

using test::FakeTagReader;
using test::ListedFileSystem;
using Read = FakeTagReader::Read;

// Ends in a separator because the expected read paths are this root with the bare file name added.
constexpr char16_t kRoot[] = u"/media/card/";

TEST(Filelists, EachExtensionTestMakesItsOwnRowAnywhereInTheName) {
    ListedFileSystem files;
    // Eight names give eight rows only by chance: a.mp3.wma and x.wav.mp3 make two each, while
    // notes.txt and the dotless "mp3" make none.
    files.names = std::vector<std::u16string>{
        u"SONG.MP3",  u"song.mp3.bak", u"a.mp3.wma", u"b.wav",
        u"notes.txt", u"d.WMA",        u"x.wav.mp3", u"mp3",
    };
    FakeTagReader tags;
    tags.mp3[u"/media/card/SONG.MP3"] = {u"歌", u"某人"};
    tags.mp3[u"/media/card/a.mp3.wma"] = {u"mp3 title", u"mp3 artist"};
    tags.wma[u"/media/card/a.mp3.wma"] = {u"wma title", u"wma author"};
    tags.wma[u"/media/card/d.WMA"] = {u"鹧鸪叫声", u"林间"};
    TrackList list;

    const auto result = filelists(kRoot, list, tags, files);

    EXPECT_TRUE(result.searchFoundEntries);
    EXPECT_EQ(result.rows, 8);
    EXPECT_EQ(files.searchedFolders, (std::vector<std::u16string>{kRoot}));
    const std::vector<TrackRow> expected{
        {u"SONG.MP3", u"歌", u"某人"},
        {u"song.mp3.bak", u"", u""},
        {u"a.mp3.wma", u"mp3 title", u"mp3 artist"},
        {u"a.mp3.wma", u"wma title", u"wma author"},
        {u"b.wav", u"", u""},
        {u"d.WMA", u"鹧鸪叫声", u"林间"},
        {u"x.wav.mp3", u"", u""},
        {u"x.wav.mp3", u"", u""},
    };
    EXPECT_EQ(list.rows(), expected);
    // Six reads for eight rows: the two WAV rows, from b.wav and x.wav.mp3, ask for no tags. A
    // name with both .mp3 and .wma is read once by each reader, so its two rows can differ.
    EXPECT_EQ(tags.reads, (std::vector<Read>{
                              {"mp3", u"/media/card/SONG.MP3"},
                              {"mp3", u"/media/card/song.mp3.bak"},
                              {"mp3", u"/media/card/a.mp3.wma"},
                              {"wma", u"/media/card/a.mp3.wma"},
                              {"wma", u"/media/card/d.WMA"},
                              {"mp3", u"/media/card/x.wav.mp3"},
                          }));
}

// A sink gets the count of names first, then each row before the next track is read.
TEST(Filelists, ASinkGetsEachRowAsSoonAsItIsMade) {
    ListedFileSystem files;
    // The announced count is of names, not rows: notes.txt is counted but makes no row, and
    // a.wav.mp3 makes two, so both totals happen to be 4.
    files.names = std::vector<std::u16string>{u"b.mp3", u"notes.txt", u"a.wav.mp3", u"c.wma"};
    FakeTagReader tags;
    tags.mp3[u"/media/card/b.mp3"] = {u"标题", u"某人"};
    struct Recorder final : ListingSink {
        explicit Recorder(const FakeTagReader& tags) : tags(tags) {}
        void expectNames(std::size_t count) override {
            events.push_back("names " + std::to_string(count));
        }
        void addRow(TrackRow row) override {
            events.push_back("row after " + std::to_string(tags.reads.size()) + " reads");
            rows.push_back(std::move(row));
        }
        // Held by reference so that addRow sees the number of reads at that moment; a copy would
        // stay at zero.
        const FakeTagReader& tags;
        std::vector<std::string> events;
        std::vector<TrackRow> rows;
    } sink(tags);

    const auto result = filelists(kRoot, sink, tags, files);

    EXPECT_EQ(result.rows, 4);
    // The second and third rows both come after 2 reads, since the WAV row of a.wav.mp3 adds none.
    // Had all tags been read before the rows were handed over, every row would say 3.
    EXPECT_EQ(sink.events,
              (std::vector<std::string>{"names 4", "row after 1 reads", "row after 2 reads",
                                        "row after 2 reads", "row after 3 reads"}));
    const std::vector<TrackRow> expected{
        {u"b.mp3", u"标题", u"某人"},
        {u"a.wav.mp3", u"", u""},
        {u"a.wav.mp3", u"", u""},
        {u"c.wma", u"", u""},
    };
    EXPECT_EQ(sink.rows, expected);
}

// The window keeps its track count when the search found no entry at all; the result tells it.
TEST(Filelists, AnEmptySearchEmptiesTheListAndSaysSo) {
    ListedFileSystem files;
    FakeTagReader tags;
    files.names = std::vector<std::u16string>{u"1.mp3", u"2.mp3", u"3.wav", u"4.wma", u"5.mp3"};
    TrackList list;
    // The list is filled and a row selected first, so that the empty list and lost selection
    // further down are the work of the second listing.
    ASSERT_EQ(filelists(kRoot, list, tags, files).rows, 5);
    list.select(2);

    files.names.reset();  // no card in the reader, or a root with no ordinary file
    const auto result = filelists(kRoot, list, tags, files);
    EXPECT_FALSE(result.searchFoundEntries);
    EXPECT_EQ(result.rows, 0);
    EXPECT_TRUE(list.empty());
    EXPECT_FALSE(list.selectedIndex().has_value());

    // A search that finds files but no track does count: zero.
    files.names = std::vector<std::u16string>{u"readme.txt"};
    const auto noTrack = filelists(kRoot, list, tags, files);
    EXPECT_TRUE(noTrack.searchFoundEntries);
    EXPECT_EQ(noTrack.rows, 0);
}

TEST(Filelists, RealFolderSkipsFoldersHiddenFilesAndOtherFiles) {
    test::TempDir dir;
    for (const char* name : {"01.mp3", "02.WAV", "03.wma", "readme.txt", ".hidden.mp3"}) {
        test::writeBytes(dir.file(name), "x");
    }
    // A folder whose name passes the extension test, so it can only be kept out for being a
    // folder.
    std::filesystem::create_directory(dir.file("cytempfile.mp3"));
    FakeTagReader tags;
    TrackList list;
    const auto result = filelists(dir.root(), list, tags, nativeFileSystem());
    std::vector<std::u16string> names = test::captions(list);
    // A real folder gives its entries in no fixed order, so the names are sorted before comparing.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::u16string>{u"01.mp3", u"02.WAV", u"03.wma"}));
    EXPECT_EQ(result.rows, 3);
    for (const auto& row : list.rows()) {
        // The fake reader has no tags set and never opens the files, so the one-byte contents do
        // not matter.
        EXPECT_TRUE(row.title.empty() && row.artist.empty());
    }
}

TEST(DriveBox, NoDriveGivesThePlaceholderItem) {
    EXPECT_EQ(driveBoxItems({}), (std::vector<std::u16string>{u"没有发现移动磁盘"}));
    EXPECT_EQ(driveBoxItems({u"/media/a/", u"/media/b/"}),
              (std::vector<std::u16string>{u"/media/a/", u"/media/b/"}));
}

TEST(DeviceRoot, ItemsTypedFoldersAndTextsThatNameNoFolder) {
    test::TempDir dir;
    const std::string folder = dir.path().string();
    const std::string sep = toUtf8(std::u16string(1, kPathSeparator));
    std::filesystem::create_directory(dir.file("卡"));
    const std::vector<std::u16string> items{u"/media/a/", u"/media/b/"};

    struct Case {
        // Index of the chosen item in the drive box, or nothing when the text belongs to no item.
        std::optional<std::size_t> selected;
        std::u16string text;
        bool ok;
        std::u16string root;
    };
    // The text decides, not the index: item 0 with the text of item 1 gives /media/b/. Typed
    // folders get a closing separator if they lack one, and an existing one is not doubled.
    const Case cases[] = {
        {1, u"/media/b/", true, u"/media/b/"},  // the selected item
        {0, u"/media/b/", true, u"/media/b/"},  // typed the other item's text
        {std::nullopt, fromUtf8(folder), true, fromUtf8(folder + sep)},
        {0, fromUtf8(folder + sep + "卡" + sep), true, fromUtf8(folder + sep + "卡" + sep)},
        {0, fromUtf8(folder + sep + "卡"), true, fromUtf8(folder + sep + "卡" + sep)},
        {0, fromUtf8(folder + "/无"), false, u""},
        {0, fromUtf8(folder + "/卡/x.mp3"), false, u""},  // names a file, not a folder
        {std::nullopt, u"", false, u""},
    };
    // The cases hold only path strings, so this file can be made after them, but it must exist
    // before the loop for the x.mp3 case to name a file.
    std::filesystem::path file = dir.file("卡") / "x.mp3";
    test::writeBytes(file, "x");
    for (const auto& c : cases) {
        const auto choice = chooseDeviceRoot(items, c.selected, c.text);
        EXPECT_EQ(choice.ok, c.ok) << toUtf8(c.text);
        EXPECT_EQ(choice.deviceRoot, c.root) << toUtf8(c.text);
        // A message is present exactly when the choice was refused.
        EXPECT_EQ(choice.message.empty(), c.ok) << toUtf8(c.text);
    }
    // The message quotes the text as typed, with no separator added.
    EXPECT_EQ(chooseDeviceRoot(items, 0, fromUtf8(folder + "/无")).message,
              u"磁盘或文件夹“" + fromUtf8(folder + "/无") + u"”不存在！");
    // A file is named as what it is, not as missing.
    EXPECT_EQ(
        chooseDeviceRoot(items, 0, fromUtf8(folder + "/卡/x.mp3")).message,
        u"“" + fromUtf8(folder + "/卡/x.mp3") + u"”是文件，不是文件夹，请选择内存卡或文件夹。");
}

TEST(DeviceRoot, AFolderOfTheCommandLineFollowsTheTypedFolderRule) {
    test::TempDir dir;
    const std::string folder = dir.path().string();
    const std::string sep = toUtf8(std::u16string(1, kPathSeparator));
    struct Case {
        std::u16string folder;
        bool ok;
        std::u16string deviceRoot;
    };
    // There are no items to match here, so the placeholder text is treated like any other folder
    // name and refused.
    const Case cases[] = {
        {fromUtf8(folder), true, fromUtf8(folder + sep)},
        {fromUtf8(folder + sep), true, fromUtf8(folder + sep)},
        {fromUtf8(folder + "/无"), false, u""},
        {u"", false, u""},
        {u"没有发现移动磁盘", false, u""},
    };
    for (const auto& c : cases) {
        const auto choice = deviceRootFromFolder(c.folder);
        EXPECT_EQ(choice.ok, c.ok) << toUtf8(c.folder);
        EXPECT_EQ(choice.deviceRoot, c.deviceRoot) << toUtf8(c.folder);
        EXPECT_EQ(choice.message.empty(), c.ok) << toUtf8(c.folder);
    }
}

TEST(DeviceRoot, ThePlaceholderIsNeverARoot) {
    const std::vector<std::u16string> items = driveBoxItems({});
    // Index and text both match an item here, which is enough for /media/b/ above; the placeholder
    // has to be refused in spite of that match.
    const auto choice = chooseDeviceRoot(items, 0, items[0]);
    EXPECT_FALSE(choice.ok);
    EXPECT_TRUE(choice.deviceRoot.empty());
    EXPECT_NE(choice.message.find(u"没有发现移动磁盘"), std::u16string::npos);
}

}  // namespace
}  // namespace cuiyu
