// Real WMA files through the TagLib-based editor, checked with independent readers (ffprobe,
// exiftool) and the ffmpeg decoder.
#include "tags/wma/WMATagLibrary.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <string>

#include "platform/Text.h"
#include "tests/support/ByteHelpers.h"
#include "tests/support/FaultPlanFileSystem.h"
#include "tests/support/FileBytes.h"
#include "tests/support/ForwardingFileSystem.h"
#include "tests/support/TempDir.h"

using namespace cuiyu::wma;

namespace {

using cuiyu::test::readBytes;
using cuiyu::test::runCommand;
using cuiyu::test::TempDir;
using cuiyu::test::u16;

// Wraps a path in single quotes so that the shell behind runCommand takes it as one word, spaces
// included. The path itself must hold no single quote.
std::string quoted(const std::filesystem::path& path) {
    return "'" + path.string() + "'";
}

// The three programs count as one set: when one of them is missing, the tests that call
// REQUIRE_TOOLS are skipped as a whole instead of being checked in part.
bool haveTools() {
    return cuiyu::test::haveProgram("ffprobe") && cuiyu::test::haveProgram("ffmpeg") &&
           cuiyu::test::haveProgram("exiftool");
}

// A macro and not a function, because GTEST_SKIP returns from the function it stands in. Inside a
// helper it would end the helper only, and the test would run on without its tools. It belongs at
// the head of a test body.
#define REQUIRE_TOOLS()                                           \
    if (!haveTools()) {                                           \
        GTEST_SKIP() << "ffmpeg, ffprobe or exiftool is missing"; \
    }

// The format tags as ffprobe reads them (its own ASF reader), lower-cased keys.
std::map<std::string, std::string> ffprobeTags(const std::filesystem::path& file) {
    const std::string out =
        runCommand("ffprobe -v error -show_entries format_tags -of default=noprint_wrappers=1 " +
                   quoted(file));
    std::map<std::string, std::string> tags;
    std::size_t at = 0;
    while (at < out.size()) {
        // A last line without a newline still counts: find then gives npos, and min brings it down
        // to the end of the text.
        const std::size_t end = std::min(out.find('\n', at), out.size());
        const std::string line = out.substr(at, end - at);
        const std::size_t equals = line.find('=');
        // rfind with start 0 is a prefix test. Lines without "TAG:" in front, such as the second
        // line of a value that holds a newline, are passed over.
        if (line.rfind("TAG:", 0) == 0 && equals != std::string::npos) {
            // For "TAG:Genre=x" the equals sign is at 9, so the key is the 5 characters from 4 on,
            // "Genre". The first equals sign decides, so a value may hold more of them.
            std::string key = line.substr(4, equals - 4);
            for (char& c : key) {
                // tolower is defined only for values of unsigned char and EOF. The bytes of a
                // non-ASCII key are negative where char is signed, hence the inner cast.
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            }
            // Keys that differ only in case meet here, and the later line wins.
            tags[key] = line.substr(equals + 1);
        }
        at = end + 1;
    }
    return tags;
}

// One tag as exiftool prints it (empty when absent).
std::string exiftool(const std::filesystem::path& file, const std::string& tag) {
    // With -s3 exiftool prints the bare value without the tag's name, so the result can be
    // compared directly once the line end is off.
    std::string value = runCommand("exiftool -s3 -" + tag + " " + quoted(file));
    while (!value.empty() && value.back() == '\n') {
        value.pop_back();
    }
    return value;
}

// The decoder's complaints; empty for sound audio.
std::string decodeErrors(const std::filesystem::path& file) {
    // The decoded audio is thrown away by the null output. ffmpeg writes its messages to stderr,
    // so 2>&1 is what brings them into the returned text; without it a broken file would look like
    // a sound one.
    return runCommand("ffmpeg -nostdin -v error -i " + quoted(file) + " -f null - 2>&1");
}

// Gives the text as ASF files store it, low byte first: "r" becomes 72 00. No terminator is added,
// so the result can be searched for anywhere in a file's raw bytes.
std::string utf16le(std::u16string_view text) {
    std::string bytes;
    for (const char16_t unit : text) {
        bytes.push_back(static_cast<char>(unit & 0xFF));
        bytes.push_back(static_cast<char>(unit >> 8));
    }
    return bytes;
}

// Checks the lookup by name as well as the frames themselves: "wm/genre" finds the frame
// "WM/Genre", so case does not count, and a name that is not there reads as empty text instead of
// failing.
TEST(WmaFile, LoadsTitleAndAuthorOfAnFfmpegFileOnce) {
    TWMATag tag;
    ASSERT_EQ(tag.LoadFromFile(u16(cuiyu::test::fixturePath("wma/ffmpeg-chinese.wma"))),
              WMATAGLIBRARY_SUCCESS);
    EXPECT_TRUE(tag.Loaded);
    EXPECT_EQ(tag.ReadFrameByNameAsText(g_wszWMTitle), u"画眉鸟叫声");
    EXPECT_EQ(tag.ReadFrameByNameAsText(g_wszWMAuthor), u"百灵歌手");
    EXPECT_EQ(tag.ReadFrameByNameAsText(g_wszWMAlbumTitle), u"鸟鸣专辑");
    EXPECT_EQ(tag.ReadFrameByNameAsText(u"wm/genre"), u"自然音");
    EXPECT_EQ(tag.ReadFrameByNameAsText(u"WM/Composer"), u"");
    // ffmpeg's lower-case "title" and second "Author" are the same values as the content
    // description's: they are held once, content description first.
    std::vector<std::u16string> names;
    for (const auto& frame : tag.Frames) {
        names.push_back(frame->Name);
    }
    EXPECT_EQ(names,
              (std::vector<std::u16string>{u"Title", u"Author", u"WM/AlbumTitle", u"WM/Genre"}));
}

// Pins how each stored type turns into text. WORD and DWORD read as unsigned, up to 65535 and
// 4294967295, while QWORD reads as signed: the bits 0x8000000000000001 give -9223372036854775807.
// Binary and GUID values have no number and read as "0".
TEST(WmaFile, TypedAttributesReadAsTheirNumbers) {
    TWMATag tag;
    ASSERT_EQ(tag.LoadFromFile(u16(cuiyu::test::fixturePath("wma/mutagen-typed.wma"))),
              WMATAGLIBRARY_SUCCESS);
    const std::vector<std::pair<std::u16string, std::u16string>> cases = {
        {u"Title", u"大写标题"},  // stored as "TITLE"
        {u"test/dwordmax", u"4294967295"},
        {u"Test/BoolTrue", u"1"},
        {u"Test/BoolFalse", u"0"},
        {u"Test/Word", u"65535"},
        {u"Test/QWord", u"-9223372036854775807"},
        {u"Test/Binary", u"0"},
        {u"Test/Guid", u"0"},
        {u"Test/Empty", u""},
    };
    for (const auto& [name, text] : cases) {
        // The name is turned into UTF-8 for the failure message, which tells which row of the
        // table went wrong.
        EXPECT_EQ(tag.ReadFrameByNameAsText(name), text) << cuiyu::toUtf8(name);
    }
    // The empty text from the lookup above cannot tell a missing frame from one with an empty
    // value, so the frames are searched by name too.
    for (const auto& frame : tag.Frames) {
        EXPECT_NE(frame->Name, u"Test/Empty") << "an attribute without value is not held";
    }
}

// A load from a path that does not exist takes over the new FileName and clears Loaded, but keeps
// the frames of the load before. This differs from a file that exists and cannot be read as WMA,
// which empties them.
TEST(WmaFile, MissingPathLeavesThePreviousFrames) {
    TempDir dir;
    TWMATag tag;
    ASSERT_EQ(tag.LoadFromFile(u16(cuiyu::test::fixturePath("wma/ffmpeg-chinese.wma"))),
              WMATAGLIBRARY_SUCCESS);
    const std::u16string missing = u16(dir.file("gone.wma"));
    EXPECT_EQ(tag.LoadFromFile(missing), WMATAGLIBRARY_ERROR_FILENOTFOUND);
    EXPECT_EQ(tag.FileName, missing);
    EXPECT_FALSE(tag.Loaded);
    EXPECT_EQ(tag.ReadFrameByNameAsText(u"title"), u"画眉鸟叫声");
    // The tag still holds frames at this point, so the refusal comes from the missing target and
    // not from having nothing to write.
    EXPECT_EQ(tag.SaveToFile(missing), WMATAGLIBRARY_ERROR_FILENOTFOUND);
    EXPECT_FALSE(std::filesystem::exists(dir.file("gone.wma"))) << "a save makes no file";
}

// One tag object goes through all the cases, so the order of the table matters. The second file
// has no title while the first had one, and the third must drop the author that the second brought
// in; a value left over from an earlier load would show up at once.
TEST(WmaFile, EachLoadStartsAfresh) {
    struct Case {
        const char* what;
        std::string fixture;  // empty: a file that is no WMA
        std::u16string title, author;
        // The default lets the rows for readable files leave the result out; only the row that
        // must fail names it.
        int result = WMATAGLIBRARY_SUCCESS;
    };
    const std::vector<Case> cases = {
        {"with title", "wma/ffmpeg-chinese.wma", u"画眉鸟叫声", u"百灵歌手"},
        {"without title", "wma/ffmpeg-no-title.wma", u"", u"无名歌手"},
        // The editor cannot open it: no frames, and a failure, so that nobody saves them.
        {"no WMA at all", "", u"", u"", WMATAGLIBRARY_ERROR},
        {"upper-case TITLE", "wma/mutagen-typed.wma", u"大写标题", u""},
    };
    TempDir dir;
    cuiyu::test::writeBytes(dir.file("fake.wma"), std::string(3000, 'x'));
    TWMATag tag;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto path =
            c.fixture.empty() ? dir.file("fake.wma") : cuiyu::test::fixturePath(c.fixture);
        EXPECT_EQ(tag.LoadFromFile(u16(path)), c.result);
        EXPECT_EQ(tag.ReadFrameByNameAsText(g_wszWMTitle), c.title);
        EXPECT_EQ(tag.ReadFrameByNameAsText(g_wszWMAuthor), c.author);
    }
}

// Loads a file, changes three values and saves back into the same file, then asks two independent
// readers, the raw bytes and the decoder. Any one of them alone could miss a copy of the old text
// or harm to the audio.
TEST(WmaFile, StampingTitleAuthorAlbumShowsInOtherReaders) {
    REQUIRE_TOOLS();
    TempDir dir;
    const auto file = dir.copyFixture("wma/ffmpeg-chinese.wma");
    TWMATag tag;
    ASSERT_EQ(tag.LoadFromFile(u16(file)), WMATAGLIBRARY_SUCCESS);
    tag.SetTextFrameText(g_wszWMAuthor, u"翠羽电媒");
    tag.SetTextFrameText(g_wszWMTitle, u"01画眉");
    tag.SetTextFrameText(g_wszWMAlbumTitle, u"翠羽整理");
    ASSERT_EQ(tag.SaveToFile(u16(file)), WMATAGLIBRARY_SUCCESS);

    // Not const, because operator[] is used below: a missing tag then reads as empty text and
    // gives an ordinary mismatch. ffprobe reports Author as "artist" and WM/AlbumTitle as "album".
    auto tags = ffprobeTags(file);
    EXPECT_EQ(tags["title"], "01画眉");
    EXPECT_EQ(tags["artist"], "翠羽电媒");
    EXPECT_EQ(tags["album"], "翠羽整理");
    EXPECT_EQ(tags["genre"], "自然音") << "the other held attributes are written back";
    EXPECT_EQ(exiftool(file, "Title"), "01画眉");
    EXPECT_EQ(exiftool(file, "Author"), "翠羽电媒");
    EXPECT_EQ(exiftool(file, "AlbumTitle"), "翠羽整理");
    const std::string bytes = readBytes(file);
    // The fixture holds its title in two places, the content description and an attribute of its
    // own. A reader may show only one of them, so the whole file is searched for the old text.
    EXPECT_EQ(bytes.find(utf16le(u"画眉鸟叫声")), std::string::npos) << "no stale title survives";
    EXPECT_EQ(bytes.find(utf16le(u"百灵歌手")), std::string::npos) << "no stale author survives";
    EXPECT_EQ(decodeErrors(file), "");

    // A fresh object, so that the answers come from the disk and not from the frames still held by
    // the first one.
    TWMATag again;
    ASSERT_EQ(again.LoadFromFile(u16(file)), WMATAGLIBRARY_SUCCESS);
    EXPECT_EQ(again.ReadFrameByNameAsText(u"title"), u"01画眉");
    EXPECT_EQ(again.ReadFrameByNameAsText(u"author"), u"翠羽电媒");
}

// Setting a text to nothing is the way to remove it. The title has to be gone from the file, not
// stored with an empty value, which is why the key is counted here and not just read.
TEST(WmaFile, EmptyTitleRemovesEveryTitle) {
    REQUIRE_TOOLS();
    TempDir dir;
    const auto file = dir.copyFixture("wma/ffmpeg-chinese.wma");
    TWMATag tag;
    ASSERT_EQ(tag.LoadFromFile(u16(file)), WMATAGLIBRARY_SUCCESS);
    tag.SetTextFrameText(g_wszWMTitle, u"");
    ASSERT_EQ(tag.SaveToFile(u16(file)), WMATAGLIBRARY_SUCCESS);
    EXPECT_EQ(ffprobeTags(file).count("title"), 0u);
    EXPECT_EQ(exiftool(file, "Title"), "");
    EXPECT_EQ(readBytes(file).find(utf16le(u"画眉鸟叫声")), std::string::npos);
    EXPECT_EQ(ffprobeTags(file)["artist"], "百灵歌手");
    EXPECT_EQ(decodeErrors(file), "");
}

// The frames belong to the tag object and not to the file they came from, so a save into another
// file replaces that file's attributes with them.
TEST(WmaFile, SavingOneFilesAttributesIntoAnotherReplacesItsOwn) {
    REQUIRE_TOOLS();
    TempDir dir;
    const auto target = dir.copyFixture("wma/ffmpeg-no-title.wma");
    TWMATag tag;
    ASSERT_EQ(tag.LoadFromFile(u16(cuiyu::test::fixturePath("wma/ffmpeg-chinese.wma"))),
              WMATAGLIBRARY_SUCCESS);
    // A changed title proves that the frames in memory are written, not the attributes of the file
    // they were loaded from.
    tag.SetTextFrameText(g_wszWMTitle, u"新标题");
    ASSERT_EQ(tag.SaveToFile(u16(target)), WMATAGLIBRARY_SUCCESS);
    const auto tags = ffprobeTags(target);
    const std::map<std::string, std::string> expected = {
        {"title", "新标题"}, {"artist", "百灵歌手"}, {"album", "鸟鸣专辑"}, {"genre", "自然音"}};
    // The whole map is compared, so an attribute of the target that stayed behind would fail the
    // test even under a name nobody thought of.
    EXPECT_EQ(tags, expected);
    EXPECT_EQ(readBytes(target).find(utf16le(u"无名歌手")), std::string::npos);
    EXPECT_EQ(decodeErrors(target), "");
}

TEST(WmaFile, TypedAttributesSurviveASave) {
    REQUIRE_TOOLS();
    TempDir dir;
    const auto file = dir.copyFixture("wma/mutagen-typed.wma");
    TWMATag tag;
    ASSERT_EQ(tag.LoadFromFile(u16(file)), WMATAGLIBRARY_SUCCESS);
    // Name, type and raw bytes are kept and not the text, since the text hides differences: a
    // binary value and a GUID both read as "0".
    std::vector<std::tuple<std::u16string, WMT_ATTR_DATATYPE, std::vector<std::uint8_t>>> before;
    for (const auto& frame : tag.Frames) {
        before.emplace_back(frame->Name, frame->Format, frame->Stream.Bytes());
    }
    ASSERT_EQ(tag.SaveToFile(u16(file)), WMATAGLIBRARY_SUCCESS);

    const auto tags = ffprobeTags(file);
    // at() throws when the key is missing, which fails the test. The map is const, so operator[]
    // is not available here.
    EXPECT_EQ(tags.at("title"), "大写标题");
    EXPECT_EQ(tags.at("test/booltrue"), "1");
    EXPECT_EQ(tags.at("test/boolfalse"), "0");
    EXPECT_EQ(tags.at("test/word"), "65535");
    EXPECT_EQ(decodeErrors(file), "");

    TWMATag again;
    ASSERT_EQ(again.LoadFromFile(u16(file)), WMATAGLIBRARY_SUCCESS);
    std::vector<std::tuple<std::u16string, WMT_ATTR_DATATYPE, std::vector<std::uint8_t>>> after;
    for (const auto& frame : again.Frames) {
        after.emplace_back(frame->Name, frame->Format, frame->Stream.Bytes());
    }
    // "TITLE" comes back as the content description's "Title".
    ASSERT_EQ(std::get<0>(before[0]), u"Title");
    // Vectors compare in order, so the sequence of the attributes has to survive the save as well.
    EXPECT_EQ(after, before);
}

TEST(WmaFile, CoverPictureStaysByteIdentical) {
    REQUIRE_TOOLS();
    TempDir dir;
    const auto file = dir.copyFixture("wma/mutagen-cover.wma");
    const std::string original = runCommand("exiftool -b -Picture " + quoted(file));
    // Guards the comparisons that follow: if exiftool found no picture, both sides would be empty
    // and equal, and the test would prove nothing.
    ASSERT_GT(original.size(), 100u);

    TWMATag tag;
    ASSERT_EQ(tag.LoadFromFile(u16(file)), WMATAGLIBRARY_SUCCESS);
    // Minus one stands for "not found". The cover functions take the frame's Index, so that is
    // what is remembered, and not a pointer or a place in the loop.
    int picture = -1;
    for (const auto& frame : tag.Frames) {
        if (frame->Name == g_wszWMPicture) {
            picture = frame->Index;
        }
    }
    ASSERT_GE(picture, 0);
    TWMAMemoryStream data;
    std::u16string mime, description;
    std::uint8_t type = 0;
    ASSERT_TRUE(tag.GetCoverArtFromFrame(picture, data, mime, type, description));
    EXPECT_EQ(std::string(data.Bytes().begin(), data.Bytes().end()), original);
    EXPECT_EQ(mime, u"image/jpeg");
    EXPECT_EQ(description, u"封面");
    EXPECT_EQ(type, 3);

    // Changing only the title forces the attributes to be written anew while the picture is meant
    // to pass through untouched.
    tag.SetTextFrameText(g_wszWMTitle, u"07画眉");
    ASSERT_EQ(tag.SaveToFile(u16(file)), WMATAGLIBRARY_SUCCESS);
    EXPECT_EQ(runCommand("exiftool -b -Picture " + quoted(file)), original);
    EXPECT_EQ(exiftool(file, "PictureMIMEType"), "image/jpeg");
    EXPECT_EQ(exiftool(file, "PictureDescription"), "封面");
    EXPECT_EQ(exiftool(file, "Title"), "07画眉");
    EXPECT_EQ(decodeErrors(file), "");
}

// Five bytes are too few for a picture's fields, yet the block must come back with the same type
// and bytes. A save may therefore not parse a picture and drop what it cannot understand.
TEST(WmaFile, UnreadablePictureBlockIsWrittenUnchanged) {
    TempDir dir;
    const auto file = dir.copyFixture("wma/ffmpeg-no-title.wma");
    TWMATag tag;
    ASSERT_EQ(tag.LoadFromFile(u16(file)), WMATAGLIBRARY_SUCCESS);
    TWMATagFrame* frame = tag.AddFrame(g_wszWMPicture);
    const std::uint8_t shortBlock[] = {9, 8, 7, 6, 5};
    frame->Format = WMT_TYPE_BINARY;
    frame->Stream.Write(shortBlock, sizeof shortBlock);
    ASSERT_EQ(tag.SaveToFile(u16(file)), WMATAGLIBRARY_SUCCESS);
    TWMATag again;
    ASSERT_EQ(again.LoadFromFile(u16(file)), WMATAGLIBRARY_SUCCESS);
    ASSERT_FALSE(again.Frames.empty());
    // The frame was added last and is expected last after loading, so the check covers its place
    // too.
    const TWMATagFrame& back = *again.Frames.back();
    EXPECT_EQ(back.Name, g_wszWMPicture);
    EXPECT_EQ(back.Format, WMT_TYPE_BINARY);
    EXPECT_EQ(back.Stream.Bytes(),
              std::vector<std::uint8_t>(std::begin(shortBlock), std::end(shortBlock)));
}

// The native file system, counting the open streams and the calls that read or look at a stream.
class CountingFileSystem final : public cuiyu::test::ForwardingFileSystem {
  public:
    long calls = 0;  // seek, position, size and read calls of all streams

  protected:
    // Puts a counting wrapper around the stream it is handed and takes over its ownership. Streams
    // that come through here add to the one shared counter.
    std::unique_ptr<cuiyu::FileStream> wrapStream(
        const std::u16string&, std::unique_ptr<cuiyu::FileStream> stream) override {
        return std::make_unique<CountedStream>(*this, std::move(stream));
    }

  private:
    // Counts first and forwards afterwards, so a call that fails is counted like one that
    // succeeds.
    class CountedStream final : public cuiyu::test::ForwardingStream {
      public:
        CountedStream(CountingFileSystem& fs, std::unique_ptr<cuiyu::FileStream> inner)
            : ForwardingStream(fs, std::move(inner)), calls_(fs.calls) {}
        bool seek(std::int64_t offset, cuiyu::SeekOrigin origin) override {
            ++calls_;
            return ForwardingStream::seek(offset, origin);
        }
        std::int64_t position() const override {
            // Allowed in a const method because calls_ is a reference: the number that changes
            // lives in the file system and not in this object.
            ++calls_;
            return ForwardingStream::position();
        }
        std::int64_t size() override {
            ++calls_;
            return ForwardingStream::size();
        }
        std::size_t read(void* buffer, std::size_t count) override {
            ++calls_;
            return ForwardingStream::read(buffer, count);
        }

      private:
        // Refers to the counter of the file system, which must therefore outlive its streams.
        long& calls_;
    };
};

// Tries two targets that refuse the save, one that is no WMA file and one without write
// permission. In both cases the bytes must stay the same and no stream may be left open.
TEST(WmaFile, FilesTheEditorCannotWriteStayUnchanged) {
    TempDir dir;
    const auto notWma = dir.file("fake.wma");
    cuiyu::test::writeBytes(notWma, std::string(5000, 'x'));
    const auto readOnly = dir.copyFixture("wma/ffmpeg-chinese.wma", "read-only.wma");
    cuiyu::test::makeReadOnly(readOnly);
    const std::string readOnlyBefore = readBytes(readOnly);
    CountingFileSystem fs;

    TWMATag tag(fs);
    ASSERT_EQ(tag.LoadFromFile(u16(readOnly)), WMATAGLIBRARY_SUCCESS);
    EXPECT_EQ(tag.ReadFrameByNameAsText(g_wszWMTitle), u"画眉鸟叫声");
    tag.SetTextFrameText(g_wszWMTitle, u"换了");
    // The editor's refusals fail the save, and the files stay as they were.
    EXPECT_EQ(tag.SaveToFile(u16(notWma)), WMATAGLIBRARY_ERROR);
    EXPECT_EQ(readBytes(notWma), std::string(5000, 'x'));
    EXPECT_EQ(fs.openStreams, 0);

    // A second object reads the read-only file again, so the old title it finds comes from the
    // disk; the first one holds the changed title by now.
    TWMATag second(fs);
    ASSERT_EQ(second.LoadFromFile(u16(readOnly)), WMATAGLIBRARY_SUCCESS)
        << "a read-only file is still read";
    EXPECT_EQ(second.ReadFrameByNameAsText(g_wszWMTitle), u"画眉鸟叫声");
    // Clears the code left by earlier calls, so that the AccessDenied found below can only come
    // from this save.
    fs.setLastError(0);
    EXPECT_EQ(tag.SaveToFile(u16(readOnly)), WMATAGLIBRARY_ERROR);
    EXPECT_EQ(fs.errorKind(fs.lastError()), cuiyu::ErrorKind::AccessDenied)
        << "why it could not be written";
    EXPECT_EQ(readBytes(readOnly), readOnlyBefore);
    EXPECT_EQ(fs.openStreams, 0) << "every call closes its file";
    // Two loads and two saves have used this file system, and four opens is the expected total. A
    // change that opens a file more than before will show up here.
    EXPECT_EQ(fs.opened, 4) << "all file access goes through the given file system";
}

TEST(WmaFile, DamagedHeaderIsRefusedBeforeItsCountsAreWalked) {
    // A fuzzed header whose attribute counts run far past its end: read blindly, it gives tens
    // of thousands of empty attributes and half a million reads past the end.
    TempDir dir;
    const auto file = dir.copyFixture("wma/fuzz-phantom-attributes.wma");
    const std::string before = readBytes(file);
    CountingFileSystem fs;
    TWMATag tag(fs);
    // The frame is there to be lost: had the tag started out empty, the check for no frames after
    // the refused load would hold without the load doing anything.
    tag.SetTextFrameText(g_wszWMTitle, u"前一个");
    EXPECT_EQ(tag.LoadFromFile(u16(file)), WMATAGLIBRARY_ERROR);
    EXPECT_TRUE(tag.Frames.empty());
    EXPECT_FALSE(tag.Loaded);
    // The bound is what shows that the counts were not followed. It leaves room for checking the
    // header, but lies far below the reads that walking the attributes would take.
    EXPECT_LT(fs.calls, 100);
    // Gives the save something to write again, so that its refusal is due to the damaged file and
    // not to an empty list.
    tag.SetTextFrameText(g_wszWMTitle, u"不写入");
    EXPECT_EQ(tag.SaveToFile(u16(file)), WMATAGLIBRARY_ERROR);
    EXPECT_EQ(readBytes(file), before);
    EXPECT_EQ(fs.openStreams, 0);
}

TEST(WmaFile, ContentDescriptionFieldsComeFirstAndTheirCaseDuplicatesFold) {
    REQUIRE_TOOLS();
    TempDir dir;
    const auto file = dir.copyFixture("wma/ffmpeg-description-fields.wma");
    TWMATag tag;
    ASSERT_EQ(tag.LoadFromFile(u16(file)), WMATAGLIBRARY_SUCCESS);
    std::vector<std::pair<std::u16string, std::u16string>> frames;
    for (const auto& frame : tag.Frames) {
        frames.emplace_back(frame->Name, frame->GetAsText());
    }
    const std::vector<std::pair<std::u16string, std::u16string>> expected = {
        {u"Title", u"竹鸡"},
        {u"Author", u"鸟友"},
        {u"Copyright", u"版权所有"},
        {u"Description", u"清晨录音"},
        {u"Rating", u"5"}};
    EXPECT_EQ(frames, expected);

    tag.SetTextFrameText(u"copyright", u"翠羽");
    tag.SetTextFrameText(u"rating", u"");
    ASSERT_EQ(tag.SaveToFile(u16(file)), WMATAGLIBRARY_SUCCESS);
    EXPECT_EQ(exiftool(file, "Copyright"), "翠羽");
    EXPECT_EQ(exiftool(file, "Description"), "清晨录音");
    EXPECT_EQ(exiftool(file, "Rating"), "");
    const std::string bytes = readBytes(file);
    EXPECT_EQ(bytes.find(utf16le(u"版权所有")), std::string::npos);
    // Searches for the attribute's lower-case name and not its value, since a "5" could turn up
    // anywhere. If the duplicate had been kept, its name would still be in the file.
    EXPECT_EQ(bytes.find(utf16le(u"rating")), std::string::npos);
    EXPECT_EQ(decodeErrors(file), "");
}

// Makes the header grow by a 200000-byte picture and then shrink again, so the audio behind it has
// to move both ways. The hash of the decoded sound must stay the same each time.
TEST(WmaFile, LargeHeaderChangesMoveTheAudioIntact) {
    REQUIRE_TOOLS();
    TempDir dir;
    const auto file = dir.file("long.wma");
    // Twenty seconds of audio: far more than one block of the in-place move.
    int status = 0;
    runCommand(
        "ffmpeg -nostdin -v error -f lavfi -i sine=frequency=500:duration=20 -ar 22050 -ac 1 -c:a "
        "wmav2 "
        "-b:a 64k -metadata title=长 " +
            quoted(file),
        &status);
    ASSERT_EQ(status, 0);
    const std::string original = readBytes(file);
    // 20 seconds at 64 kbit/s come to about 160000 bytes, so a smaller file means that the encoder
    // did not do what the test relies on.
    ASSERT_GT(original.size(), 150000u);
    // The hash is taken over the decoded audio and not the file, so changes in the header do not
    // touch it.
    const std::string audioHash =
        runCommand("ffmpeg -nostdin -v error -i " + quoted(file) + " -f hash -");

    // A fixed seed gives the same bytes on each run, so a failure can be repeated. Random content
    // has no repeats that could hide a block written to the wrong place.
    std::mt19937 random(7);
    std::vector<std::uint8_t> big(200000);
    for (auto& byte : big) {
        byte = static_cast<std::uint8_t>(random());
    }
    TWMATag tag;
    ASSERT_EQ(tag.LoadFromFile(u16(file)), WMATAGLIBRARY_SUCCESS);
    TWMATagFrame* frame = tag.AddFrame(g_wszWMPicture);
    TWMAMemoryStream picture;
    picture.Write(big.data(), big.size());
    ASSERT_TRUE(tag.SetCoverArtFrame(frame->Index, picture, u"image/png", 3, u""));
    ASSERT_EQ(tag.SaveToFile(u16(file)), WMATAGLIBRARY_SUCCESS);
    EXPECT_GT(readBytes(file).size(), original.size() + big.size());
    EXPECT_EQ(decodeErrors(file), "");
    EXPECT_EQ(runCommand("ffmpeg -nostdin -v error -i " + quoted(file) + " -f hash -"), audioHash);
    const std::string extracted = runCommand("exiftool -b -Picture " + quoted(file));
    EXPECT_EQ(extracted, std::string(big.begin(), big.end()));

    // The frame is named by its Index, read before the call. After the delete the pointer must not
    // be used again.
    ASSERT_TRUE(tag.DeleteFrame(frame->Index));
    ASSERT_EQ(tag.SaveToFile(u16(file)), WMATAGLIBRARY_SUCCESS);
    // The header is written anew and need not come out at its old length, so a little growth is
    // allowed, but nowhere near the size of the picture.
    EXPECT_LT(readBytes(file).size(), original.size() + 1000);
    EXPECT_EQ(decodeErrors(file), "");
    EXPECT_EQ(runCommand("ffmpeg -nostdin -v error -i " + quoted(file) + " -f hash -"), audioHash);
    EXPECT_EQ(ffprobeTags(file)["title"], "长");
}

// A save writes a complete new file beside the old one and puts it in the old one's place:
// the file's own other attributes, its picture and its permission bits stay, and nothing but
// the file is left in the folder.
TEST(WmaSave, NewFileTakesTheOldOnesPlaceWithItsOtherAttributes) {
    REQUIRE_TOOLS();
    const struct {
        const char* fixture;
        std::map<std::string, std::string> kept;  // as ffprobe reads them
        bool picture;
    } cases[] = {
        {"wma/ffmpeg-chinese.wma", {{"genre", "自然音"}}, false},
        {"wma/mutagen-cover.wma", {}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fixture);
        TempDir dir;
        const auto file = dir.copyFixture(c.fixture, "track.wma");
        ::chmod(file.c_str(), 0604);
        const std::string picture = runCommand("exiftool -b -Picture " + quoted(file));
        // Checks the fixture against its row in both directions: a cover must be there where one
        // is expected and absent where not. The comparison after the save depends on that.
        ASSERT_EQ(picture.size() > 100, c.picture);
        cuiyu::test::FaultPlanFileSystem files;
        TWMATag tag(files);
        ASSERT_EQ(tag.LoadFromFile(u16(file)), WMATAGLIBRARY_SUCCESS);
        tag.SetTextFrameText(g_wszWMAuthor, u"翠羽电媒");
        tag.SetTextFrameText(g_wszWMTitle, u"01画眉");
        tag.SetTextFrameText(g_wszWMAlbumTitle, u"翠羽整理");
        // Forgets what the load did, so that the log and the list of created files below hold the
        // steps of the save alone.
        files.reset();
        ASSERT_EQ(tag.SaveToFile(u16(file)), WMATAGLIBRARY_SUCCESS);

        EXPECT_EQ(files.createdNew(), std::vector<std::u16string>{u16(dir.file("track.tmp"))});
        // Replacing the old file has to be the last change. Whatever came after it would act on a
        // file that is already in its final place.
        EXPECT_EQ(files.log().back(), "replace track.tmp -> track.wma ok");
        EXPECT_EQ(cuiyu::test::namesIn(dir.path()), std::set<std::string>{"track.wma"});
        struct stat st {};
        ASSERT_EQ(::stat(file.c_str(), &st), 0);
        // 0604 is an unusual mode, which a newly created file would hardly get by itself, so
        // finding it means that the bits were carried over. The mask leaves out the file type.
        EXPECT_EQ(st.st_mode & 07777, 0604u);
        auto tags = ffprobeTags(file);
        EXPECT_EQ(tags["title"], "01画眉");
        EXPECT_EQ(tags["artist"], "翠羽电媒");
        EXPECT_EQ(tags["album"], "翠羽整理");
        for (const auto& [key, value] : c.kept) {
            EXPECT_EQ(tags[key], value) << key;
        }
        EXPECT_EQ(runCommand("exiftool -b -Picture " + quoted(file)), picture);
        EXPECT_EQ(decodeErrors(file), "");
        EXPECT_EQ(files.openStreams, 0);
    }
}

// Whichever step of a save fails, or wherever the card is pulled, the file holds either its
// old bytes or the finished new ones; a failure leaves no temporary file behind.
TEST(WmaSave, EveryFailureLeavesTheOldFileOrTheNewOne) {
    // Runs one save under a given fault plan and returns what the track holds afterwards. Each
    // call needs a fresh folder and file system, since the state left by one fault would blur the
    // next.
    const auto saveInto = [](cuiyu::test::FaultPlanFileSystem& files, const TempDir& dir,
                             const cuiyu::test::FaultPlan& plan) {
        const auto file = dir.copyFixture("wma/mutagen-cover.wma", "track.wma");
        TWMATag tag(files);
        EXPECT_EQ(tag.LoadFromFile(u16(file)), WMATAGLIBRARY_SUCCESS);
        tag.SetTextFrameText(g_wszWMTitle, u"01画眉");
        tag.SetTextFrameText(g_wszWMAuthor, u"翠羽电媒");
        // Reset and plan come after the load, so the steps are counted from the start of the save
        // and no fault can hit the loading.
        files.reset();
        files.plan = plan;
        // The result is not looked at here: this test judges a save by the bytes it leaves.
        tag.SaveToFile(u16(file));
        return readBytes(file);
    };
    const std::string before = readBytes(cuiyu::test::fixturePath("wma/mutagen-cover.wma"));
    std::string after;
    int steps = 0;
    {
        TempDir dir;
        cuiyu::test::FaultPlanFileSystem files;
        after = saveInto(files, dir, {});
        // The run without faults tells how many steps a save takes, so the loop below follows
        // along when a step is added or removed.
        steps = files.changes();
    }
    ASSERT_NE(after, before);
    ASSERT_GE(steps, 6);  // open, create, write, copy, flush, attributes, replace

    for (int k = 1; k <= steps; ++k) {
        SCOPED_TRACE("step " + std::to_string(k));
        {
            TempDir dir;
            cuiyu::test::FaultPlanFileSystem files;
            cuiyu::test::FaultPlan plan;
            plan.failAt = k;
            // A failure at the last step, the replace itself, must also leave the old bytes, so
            // there is no exception for k equal to steps.
            EXPECT_EQ(saveInto(files, dir, plan), before);
            EXPECT_EQ(cuiyu::test::namesIn(dir.path()), std::set<std::string>{"track.wma"});
            EXPECT_EQ(files.openStreams, 0);
        }
        {
            TempDir dir;
            cuiyu::test::FaultPlanFileSystem files;
            cuiyu::test::FaultPlan plan;
            plan.crashAfter = k;
            const std::string left = saveInto(files, dir, plan);
            // The new file counts only once its replace has run. With 7 steps, a pull after step 6
            // leaves the old bytes and one after step 7 the new ones. The folder is not checked,
            // since no cleanup can run after a pull.
            EXPECT_TRUE(left == (k < steps ? before : after)) << "a mixed file after a pull";
        }
    }
}

// The new file stops half-way, and even the first delete of the cleanup fails: the old file
// stays whole, the temporary file still goes, and the save is told failed with the code of the
// write that stopped, not the delete's.
TEST(WmaSave, HalfWrittenNewFileIsRemoved) {
    for (const bool deleteFails : {false, true}) {
        SCOPED_TRACE(deleteFails);
        TempDir dir;
        const auto file = dir.copyFixture("wma/mutagen-cover.wma", "track.wma");
        const std::string before = readBytes(file);
        cuiyu::test::FaultPlanFileSystem files;
        TWMATag tag(files);
        ASSERT_EQ(tag.LoadFromFile(u16(file)), WMATAGLIBRARY_SUCCESS);
        tag.SetTextFrameText(g_wszWMTitle, u"01画眉");
        files.reset();
        // Only writes to the temporary file are limited. They stop after 3000 bytes, part way
        // through the new file, as on a full card.
        files.plan.limitWrites = cuiyu::test::FaultTarget::file(u16(dir.file("track.tmp")));
        files.plan.writeBudget = 3000;
        if (deleteFails) {
            files.plan.failAt = 5;  // open, create, write, copy (stops), then the delete
        }
        EXPECT_EQ(tag.SaveToFile(u16(file)), WMATAGLIBRARY_ERROR);
        EXPECT_EQ(files.lastError(), ENOSPC);
        EXPECT_EQ(readBytes(file), before);
        EXPECT_EQ(cuiyu::test::namesIn(dir.path()), std::set<std::string>{"track.wma"});
        if (deleteFails) {
            // Proves that the planned fault really hit the delete. If the steps of a save were to
            // shift, failAt would strike elsewhere and the other checks could still pass.
            EXPECT_NE(std::find(files.log().begin(), files.log().end(), "delete track.tmp FAIL(5)"),
                      files.log().end());
        }
    }
}

}  // namespace
