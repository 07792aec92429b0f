// The listing on a real FAT32 volume: the rows follow the directory entries on disk (read back
// from the image with mdir), which is the order the players play.

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/Text.h"
#include "tags/id3v1/ID3v1Library.h"
#include "tags/wma/WMATagLibrary.h"
#include "tests/support/FatFixture.h"
#include "tests/support/FileBytes.h"
#include "tests/support/TempDir.h"
#include "tests/tracklist/TrackListFakes.h"
#include "tracklist/ListCommands.h"
#include "tracklist/Listing.h"
#include "tracklist/OrderListExport.h"

using namespace cuiyu::id3v1;
using namespace cuiyu::wma;

namespace cuiyu {
namespace {

namespace fs = std::filesystem;
using Captions = std::vector<std::u16string>;

// The rows a listing makes from the names in the given order (two for a name with two
// extensions).
Captions expectedRows(const std::vector<std::string>& names) {
    Captions rows;
    for (const auto& name : names) {
        const std::u16string caption = fromUtf8(name);
        const std::u16string lower = asciiLower(caption);
        for (const char16_t* extension : {u".mp3", u".wma", u".wav"}) {
            if (contains(lower, extension)) {
                rows.push_back(caption);
            }
        }
    }
    return rows;
}

class ListingFatTest : public test::FatFixture {
  protected:
    // Not in name order, with a name holding two extensions, a folder and a file that is no
    // track, written into the image before the volume is mounted. (The FAT attributes do not
    // reach through guestmount, so hidden files are left to the file services' own tests.)
    void prefill(test::FatVolume& volume) override {
        volume.makeFolder("card");
        const auto copy = [&volume](const std::string& fixture, const std::string& as) {
            volume.copyIn(test::fixturePath(fixture), "card/" + as);
        };
        copy("demo/野鸡-清晨.mp3", "野鸡-清晨.mp3");
        copy("demo/02毛鸡.mp3", "b.mp3.wma");
        copy("demo/画眉.wav", "画眉.wav");
        copy("demo/02毛鸡.mp3", "02毛鸡.mp3");
        volume.makeFolder("card/cytempfile");
        copy("demo/竹鸡叫声.mp3", "cytempfile/竹鸡叫声.mp3");
        copy("demo/鹧鸪.wma", "鹧鸪.wma");
        copy("tracklist/order-list-three-rows-gbk.txt", "notes.txt");
        copy("demo/竹鸡叫声.mp3", "SONG.MP3");
    }

    TID3v1Tag ID3v1Tag;
    TWMATag WMATag;
};

TEST_F(ListingFatTest, RowsFollowTheDirectoryEntriesOnDisk) {
    SharedTagReader reader(ID3v1Tag, WMATag);
    TrackList list;
    const ListingResult result = filelists(rootOf("card"), list, reader);

    const Captions expected{u"野鸡-清晨.mp3", u"b.mp3.wma", u"b.mp3.wma", u"画眉.wav",
                            u"02毛鸡.mp3",    u"鹧鸪.wma",  u"SONG.MP3"};
    EXPECT_EQ(test::captions(list), expected);
    EXPECT_EQ(test::captions(list), expectedRows(directoryOrder("card")));
    EXPECT_EQ(result.rows, 7);
    EXPECT_EQ(list.row(4), (TrackRow{u"02毛鸡.mp3", u"毛鸡求偶", u"山野录音"}));
    EXPECT_EQ(list.row(5), (TrackRow{u"鹧鸪.wma", u"鹧鸪叫声", u"林间"}));
}

TEST_F(ListingFatTest, RowsFollowTheDiskAfterRenameDeleteAndNewFiles) {
    for (const char* name : {"c.mp3", "a.wav", "b.wma", "d.mp3"}) {
        create(name, "audio");
    }
    test::FakeTagReader tags;
    TrackList list;
    filelists(root, list, tags);
    ASSERT_EQ(test::captions(list), (Captions{u"c.mp3", u"a.wav", u"b.wma", u"d.mp3"}));

    list.select(1);
    ASSERT_EQ(deleteSelected(list, root).outcome, DeleteOutcome::Deleted);
    list.select(0);
    ASSERT_EQ(renameSelected(list, root, u"长名字的竹鸡").outcome, RenameOutcome::Renamed);
    create("e.wav", "audio");

    const ListingResult again = filelists(root, list, tags);
    EXPECT_EQ(test::captions(list), expectedRows(directoryOrder()));
    EXPECT_EQ(again.rows, 4);
}

TEST_F(ListingFatTest, OrderListIsWrittenIntoTheCardsRoot) {
    TrackList list =
        test::listOf({{u"03.mp3", u"", u""}, {u"01 鸟.wma", u"", u""}, {u"02.wav", u"", u""}});
    OrderListExportJob job;
    job.setDeviceRoot(root);
    job.setCodePage(936);
    ASSERT_TRUE(job.start(list)) << toUtf8(job.errorText());
    EXPECT_EQ(test::readBytes(hostPath("翠羽电媒曲目顺序表.txt")),
              test::readBytes(test::fixturePath("tracklist/order-list-three-rows-gbk.txt")));
    EXPECT_EQ(directoryOrder(), (std::vector<std::string>{"翠羽电媒曲目顺序表.txt"}));
}

}  // namespace
}  // namespace cuiyu
