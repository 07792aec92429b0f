#include "orderwriter/TagStamping.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/CodePage.h"
#include "platform/Text.h"
#include "tags/id3v1/ID3v1Library.h"
#include "tests/orderwriter/CardFixture.h"
#include "tests/support/FileBytes.h"
#include "tests/support/MemoryFileSystem.h"
#include "tests/support/TempDir.h"

namespace cuiyu {
namespace {

using id3v1::ID3V1LIBRARY_SUCCESS;
using id3v1::TID3v1Tag;
using test::readBytes;

std::u16string field(const std::string& tag, std::size_t offset, std::size_t size) {
    std::string bytes = tag.substr(offset, size);
    bytes.resize(std::min(bytes.size(), bytes.find('\0')));
    return decodeCodePage(bytes, kCodePageGbk);
}

TEST(TagStamping, AnMp3EndsWithOneFreshTagAndItsAudio) {
    for (const char* fixture : {"demo/野鸡-清晨.mp3", "id3v2/ffmpeg-id3v23.mp3",
                                "apev2/mutagen-apev2-id3v1.mp3", "id3v1/ffmpeg-id3v1.mp3"}) {
        SCOPED_TRACE(fixture);
        test::TempDir dir;
        const auto path = dir.copyFixture(fixture, "CY000001.TRK");
        const std::string audio = test::audioOf(readBytes(path));
        TagStamper stamper;
        stamper.setYear(u"2026");
        EXPECT_EQ(
            stamper.stamp(fromUtf8(path.string()), {u"07竹鸡.mp3", u"旧标题", u"旧歌手"}, u"竹鸡")
                .outcome,
            StampOutcome::Stamped);
        const std::string bytes = readBytes(path);
        ASSERT_EQ(bytes.size(), audio.size() + 128);
        EXPECT_EQ(bytes.substr(0, audio.size()), audio);
        const std::string tag = bytes.substr(audio.size());
        EXPECT_EQ(tag.substr(0, 3), "TAG");
        EXPECT_EQ(field(tag, 3, 30), u"竹鸡");
        EXPECT_EQ(field(tag, 33, 30), u"翠羽电媒");
        EXPECT_EQ(field(tag, 63, 30), u"翠羽整理");
        EXPECT_EQ(field(tag, 93, 4), u"2026");
        EXPECT_EQ(field(tag, 97, 28), u"翠羽电媒订购电话4000-123-456");
        EXPECT_EQ(tag[125], '\0');
        EXPECT_EQ(tag[126], '\0');                             // track 0
        EXPECT_EQ(static_cast<unsigned char>(tag[127]), 12u);  // "24" is no genre name: Other

        // Listed again, it reads as stamped, so the next save passes over it.
        TID3v1Tag reader;
        ASSERT_EQ(reader.LoadFromFile(fromUtf8(path.string())), ID3V1LIBRARY_SUCCESS);
        EXPECT_EQ(reader.Artist, kStampArtist);
    }
}

TEST(TagStamping, PassesOverStampedWavAndMissingTracks) {
    test::MemoryFileSystem fs;
    fs.addFile(u"/card/cytempfile/CY000001.TRK", "stamped before");
    fs.addFile(u"/card/cytempfile/CY000002.TRK", "RIFF wave");
    TagStamper stamper(fs);
    EXPECT_EQ(stamper.stamp(u"/card/cytempfile/CY000001.TRK", {u"a.mp3", u"t", u"翠羽电媒"}, u"a")
                  .outcome,
              StampOutcome::AlreadyStamped);
    EXPECT_EQ(stamper.stamp(u"/card/cytempfile/CY000002.TRK", {u"b.wav", u"", u""}, u"b").outcome,
              StampOutcome::NotATaggedKind);
    EXPECT_EQ(stamper.stamp(u"/card/cytempfile/CY000003.TRK", {u"c.mp3", u"", u""}, u"c").outcome,
              StampOutcome::Missing);
    EXPECT_EQ(fs.bytes(u"/card/cytempfile/CY000001.TRK"), "stamped before");
    EXPECT_EQ(fs.bytes(u"/card/cytempfile/CY000002.TRK"), "RIFF wave");
    EXPECT_FALSE(fs.exists(u"/card/cytempfile/CY000003.TRK"));  // no tag-only file made
}

TEST(TagStamping, AWmaFileThatCannotBeReadIsLeftAsItIs) {
    test::MemoryFileSystem fs;
    fs.addFile(u"/card/CY000001.TRK", "not an ASF file");
    TagStamper stamper(fs);
    EXPECT_EQ(stamper.stamp(u"/card/CY000001.TRK", {u"a.wma", u"", u""}, u"a").outcome,
              StampOutcome::WmaUnreadable);
    EXPECT_EQ(fs.bytes(u"/card/CY000001.TRK"), "not an ASF file");
}

TEST(TagStamping, TheKindIsTheLastExtension) {
    const struct {
        const char16_t* caption;
        StampOutcome outcome;
    } cases[] = {
        {u"notes.mp3.txt", StampOutcome::NotATaggedKind},
        {u"backup.mp3.zip", StampOutcome::NotATaggedKind},
        {u"song.wma.bak", StampOutcome::NotATaggedKind},
        {u"song.wma.MP3", StampOutcome::Stamped},
        {u"a.mp3.wma", StampOutcome::WmaUnreadable},  // no ASF header: no MP3 tag either
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(toUtf8(c.caption));
        test::MemoryFileSystem fs;
        const std::string bytes = "\xff\xfb\x90\x00 some audio";
        fs.addFile(u"/card/cytempfile/CY000001.TRK", bytes);
        TagStamper stamper(fs);
        EXPECT_EQ(
            stamper.stamp(u"/card/cytempfile/CY000001.TRK", {c.caption, u"", u""}, u"t").outcome,
            c.outcome);
        if (c.outcome != StampOutcome::Stamped) {
            EXPECT_EQ(fs.bytes(u"/card/cytempfile/CY000001.TRK"), bytes);
        }
    }
}

}  // namespace
}  // namespace cuiyu
