// The save on a real FAT32 volume (the Linux vfat driver in a small VM): the directory entries
// read back from the image with mdir stand in the list order, fsck.fat finds nothing to mend,
// and no file's audio changes; with the tag option the tags are what other readers expect.

#include <gtest/gtest.h>
#include <taglib/id3v1tag.h>
#include <taglib/mpegfile.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>

#include "orderwriter/SaveJob.h"
#include "platform/CodePage.h"
#include "platform/LocalTime.h"
#include "platform/Text.h"
#include "tests/orderwriter/CardFixture.h"
#include "tests/support/FatVolume.h"
#include "tests/support/FileBytes.h"
#include "tests/support/TempDir.h"
#include "tracklist/Listing.h"
#include "tracklist/TagReader.h"

namespace cuiyu {
namespace {

namespace fs = std::filesystem;
using test::readBytes;
using test::runCommand;
using Names = std::vector<std::string>;

// The single quotes make a POSIX shell take the path as one word, so the fixtures' Chinese names
// and any spaces pass through unchanged. The path itself must hold no single quote.
std::string quoted(const fs::path& path) {
    return "'" + path.string() + "'";
}

void prefill(test::FatVolume& volume) {
    const auto copy = [&volume](const std::string& fixture, const std::string& as) {
        volume.copyIn(test::fixturePath(fixture), as);
    };
    // A scrambled card: other entries between the tracks, Chinese long names whose slot count
    // grows with the number put in front, a name holding both ".mp3" and ".wma", gaps. Once for
    // each save: names numbered ("card") and kept ("card-kept").
    for (const std::string card : {"card", "card-kept"}) {
        volume.makeFolder(card);
        copy("demo/画眉.wav", card + "/gap-one.txt");
        copy("tracklist/order-list-three-rows-gbk.txt", card + "/readme.txt");
        copy("demo/野鸡-清晨.mp3", card + "/野鸡清晨第一段录音.mp3");
        volume.makeFolder(card + "/备份");
        copy("demo/02毛鸡.mp3", card + "/02毛鸡.mp3");
        copy("demo/画眉.wav", card + "/.settings");
        copy("demo/画眉.wav", card + "/画眉十二三四五六七八九十一二三.wav");
        copy("demo/画眉.wav", card + "/gap-two-with-a-longer-name.txt");
        copy("demo/02毛鸡.mp3", card + "/b.mp3.wma");
        copy("demo/鹧鸪.wma", card + "/鹧鸪.wma");
        copy("demo/竹鸡叫声.mp3", card + "/SONG.MP3");
    }
    // One track the list holds, listed first, beside an audio file it does not hold.
    volume.makeFolder("one");
    copy("demo/02毛鸡.mp3", "one/鸟鸣.mp3");  // a long name: "1鸟鸣.mp3" takes its slots
    copy("demo/画眉.wav", "one/x.wav");
    // Width 3: 120 tracks.
    volume.makeFolder("big");
    for (int i = 0; i < 120; ++i) {
        copy("demo/画眉.wav", "big/鸟" + std::to_string(i) + ".wav");
    }
    // The tag rewrite, names numbered ("tags") and kept ("tags-kept").
    for (const std::string tags : {"tags", "tags-kept"}) {
        volume.makeFolder(tags);
        copy("demo/野鸡-清晨.mp3", tags + "/野鸡-清晨.mp3");
        copy("id3v2/ffmpeg-id3v23.mp3", tags + "/id3v2.mp3");
        copy("apev2/mutagen-apev2-id3v1.mp3", tags + "/apev2.mp3");
        copy("wma/ffmpeg-chinese.wma", tags + "/画眉.wma");
        copy("demo/画眉.wav", tags + "/画眉.wav");
    }
}

class SaveJobFatTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string why;
        // The fixture keeps a plain pointer to the shared volume and does not free it. A null
        // result means the machine cannot provide one; skipping here also keeps the test body,
        // which uses the pointer unchecked, from running.
        volume = test::sharedFatVolume(&why, prefill);
        if (volume == nullptr) {
            GTEST_SKIP() << "no FAT volume: " << why;
        }
    }

    // The trailing slash belongs to the root as both filelists and setDeviceRoot are given it
    // here.
    std::u16string rootOf(const std::string& folder) const {
        return fromUtf8(volume->hostPath(folder).string() + "/");
    }

    // Rows come from the program's own listing and tag reader, not from a hand-made list, so
    // repeated rows and the titles and artists read from the files reach the save as they would in
    // use.
    std::vector<TrackRow> list(const std::string& folder) {
        TrackList rows;
        OwnTagReader reader;
        filelists(rootOf(folder), rows, reader);
        return rows.rows();
    }

    // Saves `rows`, then checks the image: the tracks in list order, fsck clean, and every
    // file's bytes (by content) under its new name unless `stamped`.
    void saveAndCheck(const std::string& folder, const std::vector<TrackRow>& rows,
                      bool clearTags = false, bool keepNames = false) {
        std::map<std::string, std::string> contentBefore;  // name -> bytes
        for (const auto& row : rows) {
            contentBefore[toUtf8(row.caption)] =
                readBytes(volume->hostPath(folder + "/" + toUtf8(row.caption)));
        }
        SaveJob job;
        job.setDeviceRoot(rootOf(folder));
        job.setRows(rows);
        job.setClearTags(clearTags);
        job.setKeepNames(keepNames);
        const bool verified = job.start();
        ASSERT_TRUE(verified) << toUtf8(job.report().message);
        volume->flush();

        Names wanted;
        std::set<std::string> seen;
        for (const auto& track : job.plan()) {
            if (!track.repeated) {
                wanted.push_back(toUtf8(track.newfile));
                if (!clearTags) {
                    EXPECT_EQ(readBytes(volume->hostPath(folder + "/" + toUtf8(track.newfile))),
                              contentBefore[toUtf8(track.row.caption)])
                        << toUtf8(track.newfile);
                }
            }
        }
        Names onDisk;
        const std::set<std::string> wantedSet(wanted.begin(), wanted.end());
        for (const auto& name : volume->directoryOrder(folder)) {
            if (wantedSet.count(name) != 0) {
                onDisk.push_back(name);
            }
        }
        EXPECT_EQ(onDisk, wanted);
        EXPECT_FALSE(fs::exists(volume->hostPath(folder + "/cytempfile")));
        std::string report;
        EXPECT_TRUE(volume->check(&report)) << report;
    }

    test::FatVolume* volume = nullptr;
};

// Names numbered, or kept: each on a card of its own.
class SaveJobFatModeTest : public SaveJobFatTest, public ::testing::WithParamInterface<bool> {
  protected:
    bool keepNames() const { return GetParam(); }
    std::string card(const std::string& name) const { return keepNames() ? name + "-kept" : name; }
};

TEST_P(SaveJobFatModeTest, AScrambledCardPlaysInListOrderSaveAfterSave) {
    const std::string folder = card("card");
    std::vector<TrackRow> rows = list(folder);
    ASSERT_EQ(rows.size(), 7u);  // b.mp3.wma is listed twice
    std::set<std::u16string> names;
    for (const auto& row : rows) {
        names.insert(row.caption);
    }
    std::reverse(rows.begin(), rows.end());
    saveAndCheck(folder, rows, false, keepNames());
    EXPECT_TRUE(fs::exists(volume->hostPath(folder + "/readme.txt")));
    EXPECT_TRUE(fs::exists(volume->hostPath(folder + "/.settings")));
    EXPECT_TRUE(fs::is_directory(volume->hostPath(folder + "/备份")));

    // Gaps between the entries now: a second and a third save in other orders.
    fs::remove(volume->hostPath(folder + "/gap-one.txt"));
    fs::remove(volume->hostPath(folder + "/gap-two-with-a-longer-name.txt"));
    rows = list(folder);
    std::rotate(rows.begin(), rows.begin() + 3, rows.end());
    saveAndCheck(folder, rows, false, keepNames());
    rows = list(folder);
    std::sort(rows.begin(), rows.end(), [](const TrackRow& a, const TrackRow& b) {
        return a.caption.size() > b.caption.size();
    });
    saveAndCheck(folder, rows, false, keepNames());
    if (keepNames()) {
        std::set<std::u16string> now;
        for (const auto& row : list(folder)) {
            now.insert(row.caption);
        }
        EXPECT_EQ(now, names);  // save after save, every name as the card first had it
    }
}

// One track placed ahead of another audio file: the save asks how the driver lists (a listing
// newest first would show the track ahead of anything), and vfat lists its slots: verified.
TEST_F(SaveJobFatTest, OneTrackBesideAnUnlistedAudioFileIsVerified) {
    std::vector<TrackRow> rows = list("one");
    ASSERT_EQ(rows.size(), 2u);
    std::erase_if(rows, [](const TrackRow& row) { return row.caption != u"鸟鸣.mp3"; });
    saveAndCheck("one", rows);
    EXPECT_EQ(volume->directoryOrder("one"), (Names{"1鸟鸣.mp3", "x.wav"}));
}

TEST_F(SaveJobFatTest, A120TrackCardGetsThreeDigits) {
    std::vector<TrackRow> rows = list("big");
    ASSERT_EQ(rows.size(), 120u);
    std::reverse(rows.begin(), rows.end());
    saveAndCheck("big", rows);
    // After the reversal rows[0] is the track wanted first and rows[119] the last, so their old
    // names must now follow 001 and 120.
    EXPECT_TRUE(fs::exists(volume->hostPath("big/001" + toUtf8(rows[0].caption))));
    EXPECT_TRUE(fs::exists(volume->hostPath("big/120" + toUtf8(rows[119].caption))));
}

// TagLib reads ID3v1 text as Latin-1 unless told otherwise; the tags are GBK.
class GbkStringHandler final : public TagLib::ID3v1::StringHandler {
  public:
    TagLib::String parse(const TagLib::ByteVector& data) const override {
        std::string bytes(data.data(), data.size());
        // An ID3v1 field shorter than its space is padded with NULs, which end the text. Without a
        // NUL, find gives npos, the largest size_t, and min then keeps the whole field: a full
        // 30-byte title stays 30 bytes.
        bytes.resize(std::min(bytes.size(), bytes.find('\0')));
        return TagLib::String(toUtf8(decodeCodePage(bytes, kCodePageGbk)), TagLib::String::UTF8);
    }
};

// ffmpeg decodes just the audio streams and hashes the samples, so the result stays equal when a
// rewrite changes the attributes around the audio.
std::string audioHash(const fs::path& file) {
    return runCommand("ffmpeg -nostdin -v error -i " + quoted(file) + " -map 0:a -f hash -");
}

std::string exiftool(const fs::path& file, const std::string& tag) {
    // With -s3 exiftool prints the bare value without its tag name; the line end it adds is cut
    // off below so that the value can be compared directly.
    std::string value = runCommand("exiftool -s3 -" + tag + " " + quoted(file));
    while (!value.empty() && (value.back() == '\n' || value.back() == '\r')) {
        value.pop_back();
    }
    return value;
}

// One format tag as ffprobe (its own ASF reader) prints it.
std::string ffprobeTag(const fs::path& file, const std::string& key) {
    std::string value = runCommand("ffprobe -v error -show_entries format_tags=" + key +
                                   " -of default=noprint_wrappers=1:nokey=1 " + quoted(file));
    while (!value.empty() && (value.back() == '\n' || value.back() == '\r')) {
        value.pop_back();
    }
    return value;
}

// With kept names the title is the name without its extension (SavePlan.h).
TEST_P(SaveJobFatModeTest, StampedTracksCarryOneFreshTagAndTheSameAudio) {
    const std::string folder = card("tags");
    if (!test::haveProgram("ffmpeg") || !test::haveProgram("exiftool")) {
        GTEST_SKIP() << "ffmpeg or exiftool is missing";
    }
    static const GbkStringHandler handler;
    TagLib::ID3v1::Tag::setStringHandler(&handler);
    const std::vector<TrackRow> rows = list(folder);
    ASSERT_EQ(rows.size(), 5u);
    std::map<std::string, std::string> audioBefore;
    for (const auto& row : rows) {
        const fs::path file = volume->hostPath(folder + "/" + toUtf8(row.caption));
        audioBefore[toUtf8(row.caption)] = asciiLower(row.caption).ends_with(u".mp3")
                                               ? test::audioOf(readBytes(file))
                                               : audioHash(file);
    }
    const std::string wmaGenre = ffprobeTag(volume->hostPath(folder + "/画眉.wma"), "genre");
    ASSERT_EQ(wmaGenre, "自然音");
    const std::string wavBytes = readBytes(volume->hostPath(folder + "/画眉.wav"));

    saveAndCheck(folder, rows, true, keepNames());
    const std::string year = std::to_string(currentLocalYear());
    for (const auto& track : planSave(rows, keepNames())) {
        const fs::path file = volume->hostPath(folder + "/" + toUtf8(track.newfile));
        SCOPED_TRACE(toUtf8(track.newfile));
        const std::string bytes = readBytes(file);
        if (track.newfile.ends_with(u".mp3")) {
            // The audio frames stay byte for byte; the tag follows them.
            ASSERT_GE(bytes.size(), 128u);
            EXPECT_EQ(bytes.substr(0, bytes.size() - 128), audioBefore[toUtf8(track.row.caption)]);
            EXPECT_FALSE(bytes.starts_with("ID3"));
            EXPECT_EQ(bytes.find("APETAGEX"), std::string::npos);
            EXPECT_EQ(bytes.find("LYRICS200"), std::string::npos);
            EXPECT_EQ(bytes.rfind("TAG"), bytes.size() - 128);
            TagLib::MPEG::File mp3(file.c_str());
            ASSERT_TRUE(mp3.hasID3v1Tag());
            EXPECT_FALSE(mp3.hasID3v2Tag());
            EXPECT_FALSE(mp3.hasAPETag());
            const TagLib::ID3v1::Tag* tag = mp3.ID3v1Tag();
            EXPECT_EQ(fromUtf8(tag->title().to8Bit(true)), track.newtitle);
            EXPECT_EQ(fromUtf8(tag->artist().to8Bit(true)), u"翠羽电媒");
            EXPECT_EQ(fromUtf8(tag->album().to8Bit(true)), u"翠羽整理");
            std::string comment = bytes.substr(bytes.size() - 128 + 97, 28);
            comment.resize(std::min(comment.size(), comment.find('\0')));
            EXPECT_EQ(decodeCodePage(comment, kCodePageGbk), u"翠羽电媒订购电话4000-123-456");
            EXPECT_EQ(std::to_string(tag->year()), year);
            EXPECT_EQ(tag->track(), 0u);
            EXPECT_EQ(tag->genreNumber(), 12u);
        } else if (track.newfile.ends_with(u".wma")) {
            EXPECT_EQ(audioHash(file), audioBefore[toUtf8(track.row.caption)]);
            EXPECT_EQ(exiftool(file, "Title"), toUtf8(track.newtitle));
            EXPECT_EQ(exiftool(file, "Author"), "翠羽电媒");
            EXPECT_EQ(exiftool(file, "AlbumTitle"), "翠羽整理");
            EXPECT_EQ(ffprobeTag(file, "title"), toUtf8(track.newtitle));
            EXPECT_EQ(ffprobeTag(file, "artist"), "翠羽电媒");
            EXPECT_EQ(ffprobeTag(file, "genre"), wmaGenre);  // its own attributes stay
        } else {
            EXPECT_EQ(bytes, wavBytes);
        }
    }

    // A second stamped save passes over the stamped tracks: their bytes stay as they are.
    std::vector<TrackRow> again = list(folder);
    std::map<std::string, std::string> bytesBefore;
    for (const auto& row : again) {
        bytesBefore[toUtf8(row.caption)] =
            readBytes(volume->hostPath(folder + "/" + toUtf8(row.caption)));
        if (!row.caption.ends_with(u".wav")) {
            EXPECT_EQ(row.artist, u"翠羽电媒") << toUtf8(row.caption);
        }
    }
    std::reverse(again.begin(), again.end());
    saveAndCheck(folder, again, true, keepNames());
    for (const auto& track : planSave(again, keepNames())) {
        EXPECT_EQ(readBytes(volume->hostPath(folder + "/" + toUtf8(track.newfile))),
                  bytesBefore[toUtf8(track.row.caption)])
            << toUtf8(track.newfile);
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, SaveJobFatModeTest, ::testing::Bool(), [](const auto& info) {
    return std::string(info.param ? "NamesKept" : "Numbered");
});

}  // namespace
}  // namespace cuiyu
