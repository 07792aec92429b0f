#include "tags/apev2/APEv2Library.h"

#include <gtest/gtest.h>
#include <taglib/apefooter.h>
#include <taglib/apetag.h>
#include <taglib/id3v1tag.h>
#include <taglib/mpegfile.h>

#include <cerrno>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "tests/support/ByteHelpers.h"
#include "tests/support/FaultPlanFileSystem.h"
#include "tests/support/FileBytes.h"
#include "tests/support/TempDir.h"

using namespace cuiyu::apev2;

namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;
using cuiyu::test::FaultPlanFileSystem;
using cuiyu::test::FaultTarget;
using cuiyu::test::filler;
using cuiyu::test::le32;
using cuiyu::test::namesIn;
using cuiyu::test::readBytes;
using cuiyu::test::TempDir;
using cuiyu::test::u16;
using cuiyu::test::writeBytes;

std::string block(std::uint32_t version, std::uint32_t size, std::uint32_t flags,
                  const std::string& reserved = std::string(8, '\0')) {
    return "APETAGEX" + le32(version) + le32(size) + le32(3) + le32(flags) + reserved;
}

// Items of the given size between a header (when the footer's flags say so) and a footer.
std::string apeTag(std::size_t itemsSize, std::uint32_t flags = 0x80000000,
                   std::uint32_t version = 2000,
                   const std::string& reserved = std::string(8, '\0')) {
    const auto size = static_cast<std::uint32_t>(itemsSize + 32);
    const std::string header =
        (flags & 0x80000000) != 0 ? block(version, size, 0xA0000000) : std::string();
    return header + filler(itemsSize, 'i') + block(version, size, flags, reserved);
}

std::string id3v1(const std::string& title) {
    std::string tag = "TAG" + title;
    tag.resize(128, '\0');
    return tag;
}

struct Case {
    const char* name;
    std::string before;
    int result;
    std::string after;  // empty: the file stays as it was
};

TEST(RemoveAPEv2FromFile, Cases) {
    const std::string audio = "\xFF\xFB\x90\x44" + filler(1000, 'm');
    const std::string v1 = id3v1("Hwamei song");
    const std::string lyrics = "LYRICSBEGININDTITLYRICS" + "000015"s + "LYRICS200";
    const std::string example = filler(9608, 'm');  // with the tag and ID3v1: 10,000 bytes
    // A tag without header whose items hold "TAG" 128 bytes before the end of the file.
    std::string tagInItems = apeTag(200, 0);
    tagInItems.replace(tagInItems.size() - 128, 3, "TAG");
    const std::vector<Case> cases = {
        {"worked example: 10,000 bytes become 9,736", example + apeTag(200) + v1, 0, example + v1},
        {"tag with header at the very end", audio + apeTag(200), 0, audio},
        {"APEv1 footer without header: exactly the tag size goes",
         audio + block(1000, 0, 0).substr(0, 32) + apeTag(100, 0, 1000), 0,
         audio + block(1000, 0, 0).substr(0, 32)},
        {"flags 0x80000001 (read-only)", audio + apeTag(50, 0x80000001) + v1, 0, audio + v1},
        {"file that is nothing but the tag", apeTag(10), 0, ""},
        {"flags 0x40000000", audio + apeTag(50, 0x40000000), 7, ""},
        {"version 3000", audio + apeTag(50, 0x80000000, 3000), 8, ""},
        {"reserved bytes not zero", audio + apeTag(50, 0x80000000, 2000, "\0\0\0\0\0\0\0\1"s), 9,
         ""},
        {"checks in order: reserved before version",
         audio + apeTag(50, 0x40000000, 3000, "\1\0\0\0\0\0\0\0"s), 9, ""},
        {"checks in order: version before flags", audio + apeTag(50, 0x40000000, 3000), 8, ""},
        {"no APETAGEX", audio, 1, ""},
        {"shorter than 32 bytes", "APETAGEX", 1, ""},
        {"ID3v1 alone", audio + v1, 1, ""},
        {"Lyrics3 block between the tag and ID3v1", audio + apeTag(50) + lyrics + v1, 1, ""},
        {"TAG 128 bytes before the end, footer at the end", audio + tagInItems, 1, ""},
        {"tag size reaching before the start of the file", filler(20, 'm') + block(2000, 400, 0), 7,
         ""},
        // A header the flags announce but the file has no room for is not there: the size
        // alone tells what goes.
        {"header reaching before the start of the file",
         filler(20, 'i') + block(2000, 52, 0x80000000), 0, ""},
        {"tag size too small for its own footer", audio + block(2000, 16, 0), 7, ""},
        // No "APETAGEX" 32 bytes before the items, where the flags put the header: the tag
        // has none, and what its size covers goes, not a byte of the audio in front.
        {"header announced but missing", audio + filler(200, 'i') + block(2000, 232, 0x80000000), 0,
         audio},
        {"header announced but missing, before ID3v1",
         audio + filler(200, 'i') + block(2000, 232, 0x80000000) + v1, 0, audio + v1},
        {"header announced but missing, tag starting the file",
         filler(200, 'i') + block(2000, 232, 0x80000001), 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const fs::path path = dir.file("track.mp3");
        writeBytes(path, c.before);
        EXPECT_EQ(RemoveAPEv2FromFile(u16(path)), c.result);
        EXPECT_EQ(readBytes(path), c.result == 0 ? c.after : c.before);
        EXPECT_EQ(namesIn(dir.path()), std::set<std::string>{"track.mp3"});
    }
}

TEST(RemoveAPEv2FromFile, WorkedExampleSizes) {
    TempDir dir;
    const fs::path path = dir.file("track.mp3");
    writeBytes(path, filler(9608, 'm') + apeTag(200) + id3v1("x"));
    ASSERT_EQ(fs::file_size(path), 10000u);
    EXPECT_EQ(RemoveAPEv2FromFile(u16(path)), 0);
    EXPECT_EQ(fs::file_size(path), 9736u);
}

TEST(RemoveAPEv2FromFile, MissingFileIsNotCreated) {
    TempDir dir;
    EXPECT_EQ(RemoveAPEv2FromFile(u16(dir.file("none.mp3"))), 0xFFFF);
    EXPECT_TRUE(namesIn(dir.path()).empty());
}

TEST(RemoveAPEv2FromFile, Failures) {
    const std::string audio = filler(1000, 'm');
    const std::string v1 = id3v1("Hwamei song");
    const std::string before = audio + apeTag(200) + v1;
    {
        SCOPED_TRACE("not opened for writing");
        TempDir dir;
        const fs::path path = dir.file("track.mp3");
        writeBytes(path, before);
        FaultPlanFileSystem files;
        files.plan.refuseReadWrite = EACCES;
        EXPECT_EQ(RemoveAPEv2FromFile(u16(path), files), 0xFFFF);
        EXPECT_EQ(readBytes(path), before);
    }
    {
        SCOPED_TRACE("read-only file");
        TempDir dir;
        const fs::path path = dir.file("track.mp3");
        writeBytes(path, before);
        cuiyu::test::makeReadOnly(path);
        EXPECT_EQ(RemoveAPEv2FromFile(u16(path)), 0xFFFF);
        EXPECT_EQ(readBytes(path), before);
    }
    // The ID3v1 block is written over the start of the tag before the cut: whichever step
    // fails, or stops half-way, the file is put back as it was and keeps its ID3v1 block.
    const struct {
        const char* name;
        void (*arrange)(cuiyu::test::FaultPlan&, const std::u16string& file);
    } cases[] = {
        {"cut fails", [](auto& p, auto& file) { p.failSetSize = FaultTarget::file(file); }},
        {"ID3v1 block cannot be written",
         [](auto& p, auto& file) { p.limitWrites = FaultTarget::file(file); }},
        {"ID3v1 block stops half-way",
         [](auto& p, auto& file) {
             p.limitWrites = FaultTarget::file(file);
             p.writeBudget = 50;
         }},
        {"the write fails", [](auto& p, auto&) { p.failAt = 2; }},
        {"the cut fails", [](auto& p, auto&) { p.failAt = 3; }},
    };
    // A tag shorter than the ID3v1 block: the block is written partly over itself.
    for (const std::string& file : {before, audio + apeTag(10) + v1}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            TempDir dir;
            const fs::path path = dir.file("track.mp3");
            writeBytes(path, file);
            FaultPlanFileSystem files;
            c.arrange(files.plan, u16(path));
            EXPECT_EQ(RemoveAPEv2FromFile(u16(path), files), 0xFFFF);
            EXPECT_EQ(readBytes(path), file);
            EXPECT_EQ(files.openStreams, 0);
        }
    }
}

// The write or the cut fails, and the card is gone right after, so that putting the covered
// bytes back fails too: what the caller reads is the code of the step that failed.
TEST(RemoveAPEv2FromFile, AFailedStepKeepsItsOwnCode) {
    for (const int step : {2, 3}) {
        SCOPED_TRACE(step == 2 ? "the write" : "the cut");
        TempDir dir;
        const fs::path path = dir.file("track.mp3");
        const std::string before = filler(1000, 'm') + apeTag(200) + id3v1("Hwamei song");
        writeBytes(path, before);
        FaultPlanFileSystem files;
        files.plan.failAt = step;
        files.plan.failError = ENOSPC;
        files.plan.crashAfter = step;
        EXPECT_EQ(RemoveAPEv2FromFile(u16(path), files), 0xFFFF);
        EXPECT_EQ(files.lastError(), ENOSPC);
        EXPECT_EQ(files.openStreams, 0);
    }
}

// Open, write, cut: the three calls that change the file, in this order.
TEST(RemoveAPEv2FromFile, ChangesTheFileInThreeCalls) {
    TempDir dir;
    const fs::path path = dir.file("track.mp3");
    writeBytes(path, filler(1000, 'm') + apeTag(200) + id3v1("Hwamei song"));
    FaultPlanFileSystem files;
    EXPECT_EQ(RemoveAPEv2FromFile(u16(path), files), 0);
    EXPECT_EQ(files.changes(), 3);
    EXPECT_EQ(files.log(),
              (std::vector<std::string>{"open track.mp3 ReadWrite ok", "write track.mp3 128 ok",
                                        "setsize track.mp3 1128 ok"}));
    EXPECT_EQ(readBytes(path), filler(1000, 'm') + id3v1("Hwamei song"));
}

// The audio bytes stay as they were, and an independent reader finds the APEv2 tag gone and the
// ID3v1 block still there.
TEST(RemoveAPEv2FromFile, RealFilesKeepTheirAudioAndID3v1) {
    for (const char* fixture : {"apev2/mutagen-apev2-id3v1.mp3", "apev2/mutagen-apev2.mp3"}) {
        SCOPED_TRACE(fixture);
        TempDir dir;
        const fs::path path = dir.copyFixture(fixture);
        const std::string before = readBytes(path);
        std::size_t tagSize = 0;
        bool hadID3v1 = false;
        {
            TagLib::MPEG::File file(path.c_str());
            ASSERT_TRUE(file.hasAPETag());
            tagSize = file.APETag()->footer()->completeTagSize();
            hadID3v1 = file.hasID3v1Tag();
        }
        const std::size_t id3v1Size = hadID3v1 ? 128 : 0;
        const std::size_t audioSize = before.size() - id3v1Size - tagSize;

        EXPECT_EQ(RemoveAPEv2FromFile(u16(path)), 0);
        EXPECT_EQ(readBytes(path),
                  before.substr(0, audioSize) + before.substr(before.size() - id3v1Size));
        TagLib::MPEG::File file(path.c_str());
        EXPECT_FALSE(file.hasAPETag());
        EXPECT_EQ(file.hasID3v1Tag(), hadID3v1);
        if (hadID3v1) {
            EXPECT_EQ(file.ID3v1Tag()->title(), "Hwamei song");
        }
    }
}

}  // namespace
