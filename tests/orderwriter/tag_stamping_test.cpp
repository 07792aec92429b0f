#include "orderwriter/TagStamping.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <set>

#include "platform/CodePage.h"
#include "platform/Text.h"
#include "tags/id3v1/ID3v1Library.h"
#include "tests/orderwriter/CardFixture.h"
#include "tests/support/ByteHelpers.h"
#include "tests/support/FaultPlanFileSystem.h"
#include "tests/support/FileBytes.h"
#include "tests/support/MemoryFileSystem.h"
#include "tests/support/TempDir.h"

namespace cuiyu {
namespace {

using id3v1::ID3V1LIBRARY_SUCCESS;
using id3v1::TID3v1Tag;
using test::FaultPlan;
using test::FaultPlanFileSystem;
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

// An APEv2 footer as some taggers leave it: its flags announce a header the tag does not have.
std::string apeFooter(std::uint32_t version, std::uint32_t size, std::uint32_t flags) {
    return "APETAGEX" + test::le32(version) + test::le32(size) + test::le32(1) + test::le32(flags) +
           std::string(8, '\0');
}

TEST(TagStamping, AnApev2TagWithoutTheHeaderItsFlagsAnnounceIsCutAndTheTrackStamped) {
    const std::string audio = "\xff\xfb\x90\x44" + std::string(400, 'm');
    const std::string items = std::string(8, '\0') + "Title" + '\0' + "song";
    const auto size = static_cast<std::uint32_t>(items.size() + 32);
    test::TempDir dir;
    const auto path = dir.file("CY000001.TRK");
    test::writeBytes(path, audio + items + apeFooter(2000, size, 0x80000000));
    // What an earlier failure left in the file system's last error.
    nativeFileSystem().openFile(fromUtf8(dir.file("gone.mp3").string()), OpenMode::Read);
    TagStamper stamper;
    const StampResult result =
        stamper.stamp(fromUtf8(path.string()), {u"1画眉.mp3", u"", u""}, u"画眉");
    EXPECT_EQ(result.outcome, StampOutcome::Stamped)
        << static_cast<int>(result.step) << " " << result.error;
    const std::string bytes = readBytes(path);
    ASSERT_EQ(bytes.size(), audio.size() + 128);
    EXPECT_EQ(bytes.substr(0, audio.size()), audio);
    EXPECT_EQ(field(bytes.substr(audio.size()), 3, 30), u"画眉");
}

// A step that fails on what it reads, not on a call the system refused, has no system code to
// tell: not the code an earlier failure left behind ("文件不存在（错误 2）").
TEST(TagStamping, AStepThatFailsWithoutASystemErrorTellsNoCode) {
    const std::string audio = "\xff\xfb\x90\x44" + std::string(400, 'm');
    test::TempDir dir;
    const auto path = dir.file("CY000001.TRK");
    const std::string before = audio + std::string(20, 'i') + apeFooter(3000, 52, 0);
    test::writeBytes(path, before);
    nativeFileSystem().openFile(fromUtf8(dir.file("gone.mp3").string()), OpenMode::Read);
    ASSERT_EQ(nativeFileSystem().lastError(), ENOENT);
    TagStamper stamper;
    const StampResult result =
        stamper.stamp(fromUtf8(path.string()), {u"1画眉.mp3", u"", u""}, u"画眉");
    EXPECT_EQ(result.outcome, StampOutcome::Failed);
    EXPECT_EQ(result.step, StampStep::RemoveApev2);
    EXPECT_EQ(result.error, 0);
    EXPECT_EQ(readBytes(path), before);
}

// The ID3v2 unit passes a system code on as its result; EPERM (1) and ENOENT (2) must not read
// as its own "no tag" and "empty tag", which would let the old tag stay unnoticed.
TEST(TagStamping, AnId3v2RewriteThatCannotTakeTheFilesPlaceIsAFailedStep) {
    for (const int code : {EPERM, ENOENT, EIO}) {
        SCOPED_TRACE(code);
        test::TempDir dir;
        const auto path = dir.copyFixture("id3v2/ffmpeg-id3v23.mp3", "CY000001.TRK");
        FaultPlanFileSystem files;
        files.plan.refuseReplace = code;
        TagStamper stamper(files);
        const StampResult result =
            stamper.stamp(fromUtf8(path.string()), {u"1画眉.mp3", u"", u""}, u"画眉");
        EXPECT_EQ(result.outcome, StampOutcome::Failed);
        EXPECT_EQ(result.step, StampStep::RemoveId3v2);
        EXPECT_EQ(result.error, code);
        EXPECT_EQ(readBytes(path).substr(0, 3), "ID3");
        EXPECT_EQ(test::namesIn(dir.path()), std::set<std::string>{"CY000001.TRK"});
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

// A real WMA file stamped where a save leaves it waiting, through `files` with `plan`.
struct WmaStamping {
    StampResult result;
    std::string before;
    std::string after;
    std::set<std::string> names;  // what the folder holds afterwards
};

WmaStamping stampWma(const char* fixture, FaultPlanFileSystem& files, const FaultPlan& plan) {
    test::TempDir dir;
    const auto path = dir.copyFixture(fixture, "CY000001.TRK");
    WmaStamping stamping;
    stamping.before = readBytes(path);
    // A failure told before the stamping began is none of its own.
    files.openFile(fromUtf8(dir.file("missing.wma").string()), OpenMode::Read);
    files.reset();
    files.plan = plan;
    TagStamper stamper(files);
    stamping.result =
        stamper.stamp(fromUtf8(path.string()), {u"画眉.wma", u"旧标题", u"旧作者"}, u"画眉");
    stamping.after = readBytes(path);
    stamping.names = test::namesIn(dir.path());
    return stamping;
}

// Each call that changes the card, made to fail in turn with each of the codes a card gives:
// the stamping says it failed, with that very code even when the card is gone right after it
// (so that every clean-up call fails as well), and the file keeps its bytes. A refused
// read-write open is no failure while the file is only read.
TEST(TagStamping, EveryFailedWmaStepIsToldWithTheCodeItFailedWith) {
    for (const char* fixture : {"wma/ffmpeg-chinese.wma", "wma/mutagen-cover.wma"}) {
        SCOPED_TRACE(fixture);
        FaultPlanFileSystem clean;
        const WmaStamping stamped = stampWma(fixture, clean, {});
        ASSERT_EQ(stamped.result.outcome, StampOutcome::Stamped);
        ASSERT_NE(stamped.after, stamped.before);
        const int steps = clean.changes();
        ASSERT_GE(steps, 8);  // two opens, create, write, copy, flush, attributes, replace
        for (int k = 1; k <= steps; ++k) {
            for (const int code : {EIO, ENOSPC, EACCES}) {
                for (const bool pulled : {false, true}) {
                    SCOPED_TRACE("call " + std::to_string(k) + ", code " + std::to_string(code) +
                                 (pulled ? ", card pulled" : ""));
                    FaultPlanFileSystem files;
                    FaultPlan plan;
                    plan.failAt = k;
                    plan.failError = code;
                    plan.crashAfter = pulled ? k : 0;
                    const WmaStamping stamping = stampWma(fixture, files, plan);
                    const auto failed = std::find_if(
                        files.log().begin(), files.log().end(),
                        [](const std::string& line) { return line.find("FAIL(") != line.npos; });
                    ASSERT_NE(failed, files.log().end());
                    const bool readWriteOpen = failed->find("ReadWrite") != std::string::npos;
                    const bool whileReading = k == 1;  // the load's open
                    if (whileReading && !pulled) {
                        EXPECT_EQ(stamping.result.outcome, StampOutcome::Stamped);
                        EXPECT_EQ(stamping.after, stamped.after);
                        continue;
                    }
                    EXPECT_FALSE(stamping.result.stamped());
                    EXPECT_EQ(stamping.result.step,
                              whileReading ? StampStep::ReadWma : StampStep::WriteWma);
                    // With the card gone, the read-only open tried next fails on its own.
                    EXPECT_EQ(stamping.result.error, readWriteOpen && pulled ? EIO : code)
                        << *failed;
                    EXPECT_TRUE(stamping.after == stamping.before);
                    if (!pulled) {
                        EXPECT_EQ(stamping.names, std::set<std::string>{"CY000001.TRK"});
                    }
                    EXPECT_EQ(files.openStreams, 0);
                }
            }
        }
    }
}

// Opens refused before anything is written, a read that tells no code, and a card that fills
// up half-way through the new file.
TEST(TagStamping, WmaReadAndWriteFailuresAreToldWithTheirOwnCodes) {
    struct Case {
        const char* what;
        FaultPlan plan;
        StampOutcome outcome;
        StampStep step;
        int error;
    };
    const auto planned = [](auto change) {
        FaultPlan plan;
        change(plan);
        return plan;
    };
    const Case cases[] = {
        {"every open refused", planned([](FaultPlan& p) { p.refuseOpen = EMFILE; }),
         StampOutcome::WmaUnreadable, StampStep::ReadWma, EMFILE},
        {"no read-write open", planned([](FaultPlan& p) { p.refuseReadWrite = EACCES; }),
         StampOutcome::Failed, StampStep::WriteWma, EACCES},
        {"no new file", planned([](FaultPlan& p) { p.refuseCreateNew = ENOSPC; }),
         StampOutcome::Failed, StampStep::WriteWma, ENOSPC},
        {"no replace", planned([](FaultPlan& p) { p.refuseReplace = EIO; }), StampOutcome::Failed,
         StampStep::WriteWma, EIO},
        {"reads that give nothing and tell nothing",
         planned([](FaultPlan& p) { p.failReads = test::FaultTarget::everyFile(); }),
         StampOutcome::WmaUnreadable, StampStep::ReadWma, 0},
        {"full half-way, then the card pulled", planned([](FaultPlan& p) {
             p.limitWrites = test::FaultTarget::everyFile();
             p.writeBudget = 3000;
             p.crashAfter = 5;  // two opens, create, write, then the copy that fills the card
         }),
         StampOutcome::Failed, StampStep::WriteWma, ENOSPC},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FaultPlanFileSystem files;
        const WmaStamping stamping = stampWma("wma/mutagen-cover.wma", files, c.plan);
        EXPECT_EQ(stamping.result.outcome, c.outcome);
        EXPECT_EQ(stamping.result.step, c.step);
        EXPECT_EQ(stamping.result.error, c.error);
        EXPECT_TRUE(stamping.after == stamping.before);
        EXPECT_EQ(files.openStreams, 0);
    }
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
