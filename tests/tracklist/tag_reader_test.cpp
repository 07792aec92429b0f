// The listing and the keyword arrangement over real files, read through the shared tag objects
// as the window reads them.

#include "tracklist/TagReader.h"

#include <gtest/gtest.h>

#include "tags/id3v1/ID3v1Library.h"
#include "tags/wma/WMATagLibrary.h"
#include "tests/support/TempDir.h"
#include "tests/tracklist/TrackListFakes.h"
#include "tracklist/KeywordArrangement.h"
#include "tracklist/Listing.h"

using namespace cuiyu::id3v1;
using namespace cuiyu::wma;

namespace cuiyu {
namespace {

class SharedTagReaderTest : public ::testing::Test {
  protected:
    void SetUp() override {
        for (const char* name : {"02毛鸡.mp3", "野鸡-清晨.mp3", "鹧鸪.wma", "画眉.wav"}) {
            dir.copyFixture(std::string("demo/") + name);
        }
        dir.copyFixture("tracklist/wma-without-title.wma", "无标题.wma");
        // The directory order, fixed so that a file without tags follows one with tags.
        files.names = std::vector<std::u16string>{u"02毛鸡.mp3", u"野鸡-清晨.mp3", u"鹧鸪.wma",
                                                  u"无标题.wma", u"画眉.wav"};
    }

    test::TempDir dir;
    test::ListedFileSystem files;
    TID3v1Tag ID3v1Tag;
    TWMATag WMATag;
};

TEST_F(SharedTagReaderTest, ListingShowsEachFilesOwnTagsAndNothingOfTheFileBefore) {
    SharedTagReader reader(ID3v1Tag, WMATag);
    TrackList list;
    const ListingResult result = filelists(dir.root(), list, reader, files);
    const std::vector<TrackRow> expected{
        {u"02毛鸡.mp3", u"毛鸡求偶", u"山野录音"},
        {u"野鸡-清晨.mp3", u"", u""},
        {u"鹧鸪.wma", u"鹧鸪叫声", u"林间"},
        {u"无标题.wma", u"", u""},
        {u"画眉.wav", u"", u""},
    };
    EXPECT_EQ(list.rows(), expected);
    EXPECT_EQ(result.rows, 5);
}

TEST_F(SharedTagReaderTest, ArrangementShowsTheSameTitlesAsTheListing) {
    SharedTagReader reader(ID3v1Tag, WMATag);
    TrackList list;
    filelists(dir.root(), list, reader, files);
    const auto listed = list.rows();

    KeywordArrangementJob job(reader);
    job.setKeywordText(u"鹧鸪，毛鸡");
    job.setDeviceRoot(dir.root());
    ASSERT_TRUE(job.start(list));
    const std::vector<TrackRow> expected{listed[2], listed[0], listed[1], listed[3], listed[4]};
    EXPECT_EQ(list.rows(), expected);
}

TEST_F(SharedTagReaderTest, OwnReaderReadsLikeTheSharedOne) {
    OwnTagReader own;
    EXPECT_EQ(own.readMp3(dir.root() + u"02毛鸡.mp3").title, u"毛鸡求偶");
    EXPECT_EQ(own.readWma(dir.root() + u"鹧鸪.wma").artist, u"林间");
    EXPECT_EQ(own.readWma(dir.root() + u"无标题.wma").title, u"");

    // Through the open folder the listing holds, and a file without a tag after one with a tag.
    SharedTagReader shared(ID3v1Tag, WMATag);
    const auto folder = nativeFileSystem().openFolder(dir.root());
    ASSERT_TRUE(folder);
    for (TrackTagReader* reader :
         {static_cast<TrackTagReader*>(&own), static_cast<TrackTagReader*>(&shared)}) {
        const TrackTags tagged =
            reader->readMp3In(*folder, u"02毛鸡.mp3", dir.root() + u"02毛鸡.mp3");
        EXPECT_EQ(tagged.title, u"毛鸡求偶");
        EXPECT_EQ(tagged.artist, u"山野录音");
        if (reader == &shared) {
            EXPECT_EQ(ID3v1Tag.Title, u"毛鸡求偶");  // the window's object keeps what it read
        }
        const TrackTags plain =
            reader->readMp3In(*folder, u"野鸡-清晨.mp3", dir.root() + u"野鸡-清晨.mp3");
        EXPECT_EQ(plain.title, u"");
        EXPECT_EQ(plain.artist, u"");
    }
}

}  // namespace
}  // namespace cuiyu
