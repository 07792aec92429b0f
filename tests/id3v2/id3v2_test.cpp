/*
 * Exercises the ID3v2 removal on small files built byte by byte, and on real tagged files from the
 * fixtures. The helpers at the top build tags, chunks and whole containers whose size fields fit
 * together, so a test can state the expected file as the same build without the tag chunk. Most
 * tests follow one path: write the input into a fresh temporary folder, remove the tag, then
 * compare the result code, the file's bytes and the names left in the folder. The failure tests
 * put a file system with planned faults in between, or stop it after a given number of calls, and
 * then play the rescue copy back. The last group checks the outcome with TagLib, ffmpeg and
 * ffprobe instead of the helpers.
 */
#include "tags/id3v2/ID3v2Library.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <taglib/aifffile.h>
#include <taglib/id3v2header.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>
#include <taglib/wavfile.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "tests/support/ByteHelpers.h"
#include "tests/support/FaultPlanFileSystem.h"
#include "tests/support/FileBytes.h"
#include "tests/support/PlatformFiles.h"
#include "tests/support/TempDir.h"

using namespace cuiyu::id3v2;

namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;
using cuiyu::test::be32;
using cuiyu::test::FaultPlanFileSystem;
using cuiyu::test::FaultTarget;
using cuiyu::test::filler;
using cuiyu::test::le32;
using cuiyu::test::le64;
using cuiyu::test::namesIn;
using cuiyu::test::readBytes;
using cuiyu::test::TempDir;
using cuiyu::test::u16;
using cuiyu::test::writeBytes;

// An ID3v2 tag: header with the given version, flags and raw size bytes, then the body.
std::string id3Tag(int version, int flags, std::string sizeBytes, const std::string& body) {
    // The size bytes come in raw, so a test can pass ones with the top bit set or a size the body
    // does not have. The zero after the version is added as a char: inside a plain literal it
    // would end the string. The header makes 10 bytes, 3 + 1 + 1 + 1 + 4.
    return std::string("ID3") + static_cast<char>(version) + '\0' + static_cast<char>(flags) +
           sizeBytes + body;
}

// Spreads the low 28 bits over four bytes of seven bits, the highest first; bits above these are
// dropped. 257 is 2 * 128 + 1 and gives 00 00 02 01.
std::string syncSafe(std::uint32_t v) {
    return {static_cast<char>(v >> 21 & 0x7F), static_cast<char>(v >> 14 & 0x7F),
            static_cast<char>(v >> 7 & 0x7F), static_cast<char>(v & 0x7F)};
}

// A whole small tag of the given body size, as the chunks of the containers carry it.
std::string smallTag(std::size_t bodySize) {
    // The size field counts the body without the 10 header bytes, so smallTag(40) is 50 bytes
    // long. The header is even, so an odd body makes an odd tag, which is how the tests reach the
    // pad byte.
    return id3Tag(3, 0, syncSafe(static_cast<std::uint32_t>(bodySize)), filler(bodySize, 'a'));
}

// RIFF chunks (little-endian sizes) and IFF chunks (big-endian), with the pad byte after odd
// data unless told otherwise.
std::string riffChunk(const std::string& id, const std::string& data, bool pad = true) {
    // The size field leaves the pad byte out: "abc" gives size 3 but 12 bytes in the file, 8 + 3 +
    // 1. The size of the surrounding form does count the pad, since riff() takes the length of the
    // finished chunks.
    return id + le32(static_cast<std::uint32_t>(data.size())) + data +
           (pad && data.size() % 2 != 0 ? std::string(1, '\0') : std::string());
}

// Differs from riffChunk() in the byte order of the size; an odd chunk gets its pad byte in every
// case here.
std::string iffChunk(const std::string& id, const std::string& data) {
    return id + be32(static_cast<std::uint32_t>(data.size())) + data +
           (data.size() % 2 != 0 ? std::string(1, '\0') : std::string());
}

// The size counts the form type and the chunks but not the first 8 bytes, so it is the file's
// length less 8. With kFmt (24 bytes) and kAudio (108) it is 4 + 132 = 136 in a file of 144. The
// magic can be changed to get an RF64 file that keeps an ordinary 32-bit size.
std::string riff(const std::string& chunks, const std::string& form = "WAVE",
                 const std::string& magic = "RIFF") {
    return magic + le32(static_cast<std::uint32_t>(4 + chunks.size())) + form + chunks;
}

// The same sum as in riff(), with the size stored big-endian.
std::string aiff(const std::string& chunks, const std::string& form = "AIFF") {
    return "FORM" + be32(static_cast<std::uint32_t>(4 + chunks.size())) + form + chunks;
}

// RF64 with its size in ds64 and a "data" chunk whose size stands there as well.
std::string rf64(const std::string& audio, const std::string& after, std::uint32_t ds64Size = 28) {
    // 0xFFFFFFFF in the 32-bit field says that the true size stands in ds64; a walk that took it
    // literally would land far past the end. No pad byte is added here, so the audio has to have
    // an even length.
    const std::string data = "data" + le32(0xFFFFFFFF) + audio;
    // The four fixed fields of ds64 take 28 bytes, 8 + 8 + 8 + 4, and a larger ds64Size is filled
    // up with zeros. The test against 28 keeps the unsigned subtraction from wrapping to a huge
    // length.
    const std::string restOfDs64(ds64Size >= 28 ? ds64Size - 28 : 0, '\0');
    const std::string tail = data + after;
    // The form type (4), the ds64 chunk header (8), its content and what follows: again the file's
    // length less 8, now as a 64-bit number that lands at offset 20.
    const std::uint64_t riffSize = 4 + 8 + ds64Size + tail.size();
    return "RF64" + le32(0xFFFFFFFF) + "WAVE" + "ds64" + le32(ds64Size) + le64(riffSize) +
           le64(audio.size()) + le64(audio.size() / 2) + le32(0) + restOfDs64 + tail;
}

// These three are the chunks that must survive a removal untouched. Their data is of even length,
// so they take 24, 108 and 34 bytes without a pad byte. The zeros that end the title need the s
// suffix, and with them the text has the 14 bytes its size field states.
const std::string kFmt = riffChunk("fmt ", filler(16, 'F'));
const std::string kAudio = riffChunk("data", filler(100, 'A'));
const std::string kList = riffChunk("LIST", "INFOINAM" + le32(14) + "Dawn chorus\0\0\0"s);

// The text in after counts where result is 0. There an empty one means an empty file, as in the
// case of a file that is nothing but its tag.
struct Case {
    const char* name;
    std::string before;
    int result;
    std::string after;  // empty: the file stays as it was
};

// Gives each case a folder of its own, so that nothing one case leaves can reach the next. With a
// result other than 0 the file must still hold its first bytes, and in either case the folder must
// list the file alone, which shows a temporary file left behind.
void runCases(const std::vector<Case>& cases, const std::string& fileName) {
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const fs::path path = dir.file(fileName);
        writeBytes(path, c.before);
        EXPECT_EQ(ID3v2RemoveTag(u16(path)), c.result);
        EXPECT_EQ(readBytes(path), c.result == 0 ? c.after : c.before);
        EXPECT_EQ(namesIn(dir.path()), std::set<std::string>{fileName});
    }
}

// The bytes 80 80 82 81 lose their top bits and become 00 00 02 01, which is 257, the same as when
// they were clean. Four bytes of 7F give the largest value, 2^28 - 1. The two-byte case shows that
// the given length decides how many bytes are read: 01 00 is 128.
TEST(UnSyncSafe, DropsTheTopBitOfEveryByte) {
    const struct {
        std::vector<unsigned char> bytes;
        std::uint32_t value;
    } cases[] = {
        {{0x00, 0x00, 0x02, 0x01}, 257},       {{0x80, 0x80, 0x82, 0x81}, 257},
        {{0x7F, 0x7F, 0x7F, 0x7F}, 268435455}, {{0xFF, 0xFF, 0xFF, 0xFF}, 268435455},
        {{0x00, 0x00, 0x00, 0x00}, 0},         {{0x01, 0x00}, 128},
    };
    for (const auto& c : cases) {
        // Starts from a value no case expects, so a function that added to the old value or left
        // it alone would be noticed, even where the answer is 0.
        std::uint32_t value = 12345;
        UnSyncSafe(c.bytes.data(), static_cast<int>(c.bytes.size()), value);
        EXPECT_EQ(value, c.value);
    }
}

// MakeInt64 takes the low half first and the high half second. The two halves differ in every
// byte, so a swap of the arguments changes the result.
TEST(Int64Helpers, JoinSplitAndSwap) {
    EXPECT_EQ(MakeInt64(0x89ABCDEF, 0x01234567), 0x0123456789ABCDEFull);
    EXPECT_EQ(LowDWordOfInt64(0x0123456789ABCDEFull), 0x89ABCDEFu);
    EXPECT_EQ(HighDWordOfInt64(0x0123456789ABCDEFull), 0x01234567u);
    EXPECT_EQ(ReverseBytes(0x11223344), 0x44332211u);
}

TEST(ID3v2RemoveTag, PlainFiles) {
    // Starts with the bytes of an MPEG frame header, so what follows the tag is neither a second
    // tag nor a footer.
    const std::string audio = "\xFF\xFB\x90\x44" + filler(300, 'm');
    const std::string body257 = filler(257, 't');
    // A footer is a copy of the header with the letters turned round, 10 bytes long. Its size of
    // 20 agrees with the tags it is put behind below.
    const std::string footer = "3DI\x04\x00\x10"s + syncSafe(20);
    // A tag of size 257 takes 267 bytes with its header. For version 4 with flag 0x10 the cut is
    // 10 + 20 + 10 = 40 bytes if "3DI" really follows, and 30 if it does not, so that no audio is
    // lost; in version 3 the flag has no such meaning and the footer bytes stay. Nothing found at
    // the start gives 2, while a tag that is there but broken gives 0xFFFF: a size of 400 is
    // refused because only 324 bytes follow the header.
    const std::vector<Case> cases = {
        {"size 00 00 02 01 removes 267 bytes", id3Tag(3, 0, "\x00\x00\x02\x01"s, body257) + audio,
         0, audio},
        {"size 80 80 82 81 removes 267 bytes", id3Tag(3, 0, "\x80\x80\x82\x81"s, body257) + audio,
         0, audio},
        {"version 2", id3Tag(2, 0x40, syncSafe(20), filler(20, 'x')) + audio, 0, audio},
        {"version 4", id3Tag(4, 0, syncSafe(20), filler(20, 'x')) + audio, 0, audio},
        {"unknown version", id3Tag(9, 0xFF, syncSafe(20), filler(20, 'x')) + audio, 0, audio},
        {"version 4 footer goes too",
         id3Tag(4, 0x10, syncSafe(20), filler(20, 'x')) + footer + audio, 0, audio},
        {"footer flag without a footer takes no audio",
         id3Tag(4, 0x10, syncSafe(20), filler(20, 'x')) + audio, 0, audio},
        {"footer flag of version 3 is no footer",
         id3Tag(3, 0x10, syncSafe(20), filler(20, 'x')) + footer + audio, 0, footer + audio},
        {"nothing but the tag", id3Tag(3, 0, syncSafe(30), filler(30, 'x')), 0, ""},
        {"two tags: the first goes",
         id3Tag(3, 0, syncSafe(5), "11111") + id3Tag(4, 0, syncSafe(5), "22222") + audio, 0,
         id3Tag(4, 0, syncSafe(5), "22222") + audio},
        {"tag at the end is not found", audio + id3Tag(3, 0, syncSafe(5), "11111"), 2, ""},
        {"no tag", audio, 2, ""},
        {"empty file", "", 2, ""},
        {"shorter than 3 bytes", "ID", 2, ""},
        {"ID3 but shorter than 10 bytes", "ID3\x03\x00\x00\x00"s, 0xFFFF, ""},
        {"size past the end of the file", id3Tag(3, 0, syncSafe(400), filler(20, 'x')) + audio,
         0xFFFF, ""},
    };
    runCases(cases, "track.mp3");
}

TEST(ID3v2RemoveTag, Containers) {
    const std::string tag = smallTag(40);
    const std::string bigTag = smallTag(2038);  // 2,048 bytes
    const std::string oddTag = smallTag(41);
    const std::string rf64Audio = filler(64, 'A');
    const std::string ds64Id3 = riffChunk("id3 ", tag);
    const std::string ssnd = iffChunk("SSND", filler(58, 'S'));
    const std::string comm = iffChunk("COMM", filler(18, 'C'));
    const std::string cutTooBig = riff(kFmt + kAudio + riffChunk("id3 ", tag));
    // Offset 4 is the 32-bit RIFF size. The id3 chunk takes 58 bytes, 8 + 50, so taking it off a
    // size of 20 would go below zero; the removal has to refuse before it changes the file.
    std::string wrongRiffSize = cutTooBig;
    wrongRiffSize.replace(4, 4, le32(20));
    std::string shortRf64 = rf64(rf64Audio, ds64Id3);
    // Offset 16 is the size of the ds64 chunk: 12 bytes of file header, then its four-letter name.
    // The content itself stays as it was, so just the stated size is too small.
    shortRf64.replace(16, 4, le32(20));  // ds64Size below 28
    std::string smallRf64 = rf64(rf64Audio, ds64Id3);
    // Offset 20 is the first field of ds64, the 64-bit RIFF size. It sets up the same shortfall as
    // wrongRiffSize, 20 against a chunk of 58 bytes, on the 64-bit path.
    smallRf64.replace(20, 8, le64(20));  // 64-bit RIFF size smaller than the chunk
    // The chunk name is case-sensitive: "id3 " in RIFF and RF64, "ID3 " in AIFF. The first chunk
    // of that name decides, so an empty one gives 2 even with a full one behind it. A foreign
    // chunk that runs past the end stops the walk with 2, but an id3 chunk that claims too much is
    // an error, 0xFFFF. An odd tag of 51 bytes takes 60 bytes out of the file with its header and
    // pad, or 59 where it stands last without a pad. A size of 2^31 does not fit a signed 32-bit
    // number and counts as no tag.
    const std::vector<Case> cases = {
        {"wav, id3 chunk last", riff(kFmt + kAudio + riffChunk("id3 ", tag)), 0,
         riff(kFmt + kAudio)},
        {"wav, LIST after a 2,048-byte id3 chunk moves forward whole",
         riff(kFmt + kAudio + riffChunk("id3 ", bigTag) + kList), 0, riff(kFmt + kAudio + kList)},
        {"wav, id3 chunk in front of the audio", riff(kFmt + riffChunk("id3 ", tag) + kAudio), 0,
         riff(kFmt + kAudio)},
        {"wav, chunk named ID3 is not ours", riff(kFmt + kAudio + riffChunk("ID3 ", tag)), 2, ""},
        {"aiff, chunk named id3 is not ours", aiff(comm + ssnd + iffChunk("id3 ", tag)), 2, ""},
        {"aiff, ID3 chunk last", aiff(comm + ssnd + iffChunk("ID3 ", tag)), 0, aiff(comm + ssnd)},
        {"aifc, ID3 chunk in front of the sound",
         aiff(iffChunk("FVER", "\xA2\x80\x51\x40") + iffChunk("ID3 ", oddTag) + comm + ssnd,
              "AIFC"),
         0, aiff(iffChunk("FVER", "\xA2\x80\x51\x40") + comm + ssnd, "AIFC")},
        {"rf64, data sized in ds64 is skipped, 64-bit size shrinks",
         rf64(rf64Audio, ds64Id3 + kList), 0, rf64(rf64Audio, kList)},
        {"rf64 with an ordinary 32-bit size", riff(kFmt + kAudio + ds64Id3, "WAVE", "RF64"), 0,
         riff(kFmt + kAudio, "WAVE", "RF64")},
        {"rf64 sized in ds64 without a ds64 chunk",
         "RF64" + le32(0xFFFFFFFF) + "WAVE" + kFmt + kAudio + ds64Id3, 0xFFFF, ""},
        {"rf64, ds64 size below 28 ends the walk", shortRf64, 2, ""},
        {"first id3 chunk empty, second one full",
         riff(kFmt + riffChunk("id3 ", "") + kAudio + riffChunk("id3 ", tag)), 2, ""},
        {"id3 chunk of size 2^31", riff(kFmt + "id3 " + le32(0x80000000) + filler(64, 'x')), 2, ""},
        {"only the 12-byte header", "RIFF" + le32(4) + "WAVE", 2, ""},
        {"RIFF form other than WAVE", riff(kFmt + riffChunk("id3 ", tag), "AVI "), 2, ""},
        {"a chunk size past the end ends the walk",
         riff(kFmt + "junk" + le32(5000) + filler(10, 'j') + riffChunk("id3 ", tag)), 2, ""},
        {"odd chunk in front: the walk skips its pad byte",
         riff(kFmt + riffChunk("junk", "abc") + kAudio + riffChunk("id3 ", tag)), 0,
         riff(kFmt + riffChunk("junk", "abc") + kAudio)},
        {"odd id3 chunk takes its pad byte along",
         riff(kFmt + riffChunk("id3 ", oddTag) + kAudio + kList), 0, riff(kFmt + kAudio + kList)},
        {"odd id3 chunk last with its pad byte", riff(kFmt + kAudio + riffChunk("id3 ", oddTag)), 0,
         riff(kFmt + kAudio)},
        {"odd id3 chunk last without a pad byte",
         riff(kFmt + kAudio + riffChunk("id3 ", oddTag, false)), 0, riff(kFmt + kAudio)},
        {"id3 chunk claiming more than the file holds",
         riff(kFmt + kAudio + "id3 " + le32(500) + tag), 0xFFFF, ""},
        {"RIFF size smaller than the chunk", wrongRiffSize, 0xFFFF, ""},
        {"rf64, 64-bit size smaller than the chunk", smallRf64, 0xFFFF, ""},
    };
    // The AIFF and RF64 cases run under this name as well, so the container must be told from its
    // first bytes and not from the extension.
    runCases(cases, "track.wav");
}

// Opening the path must not create it: an empty folder afterwards shows that neither the file nor
// a temporary one was made.
TEST(ID3v2RemoveTag, MissingFileIsNotCreated) {
    TempDir dir;
    EXPECT_EQ(ID3v2RemoveTag(u16(dir.file("none.mp3"))), 0xFFFF);
    EXPECT_TRUE(namesIn(dir.path()).empty());
}

// A file without a tag must not be written at all, not even with the same bytes. The stamp lies a
// day back, so a write would show as a newer time.
TEST(ID3v2RemoveTag, UntaggedFileKeepsItsTimeStamps) {
    TempDir dir;
    const fs::path path = dir.file("track.wav");
    writeBytes(path, riff(kFmt + kAudio + kList));
    // Whole seconds: Windows' run-time library sets a file's times to the second.
    const fs::file_time_type stamp = std::chrono::floor<std::chrono::seconds>(
        fs::file_time_type::clock::now() - std::chrono::hours(24));
    // Has to come after writeBytes(), which would set the time anew.
    fs::last_write_time(path, stamp);
    EXPECT_EQ(ID3v2RemoveTag(u16(path)), 2);
    EXPECT_EQ(fs::last_write_time(path), stamp);
}

// The temporary file never takes the place of a file that already bears its name.
TEST(ID3v2RemoveTag, TemporaryNameNeverDestroysAFile) {
    const std::string audio = filler(100, 'm');
    const std::string tagged = smallTag(20) + audio;
    {
        // The first two names for the temporary file are taken here, so the removal has to find
        // another one. Three names at the end mean that this one is gone again.
        TempDir dir;
        writeBytes(dir.file("track.mp3"), tagged);
        writeBytes(dir.file("track.tmp"), "keep me");
        writeBytes(dir.file("track~1.tmp"), "keep me too");
        EXPECT_EQ(ID3v2RemoveTag(u16(dir.file("track.mp3"))), 0);
        EXPECT_EQ(readBytes(dir.file("track.mp3")), audio);
        EXPECT_EQ(readBytes(dir.file("track.tmp")), "keep me");
        EXPECT_EQ(readBytes(dir.file("track~1.tmp")), "keep me too");
        EXPECT_EQ(namesIn(dir.path()).size(), 3u);
    }
    {
        TempDir dir;  // the file itself bears the temporary name
        writeBytes(dir.file("track.tmp"), tagged);
        EXPECT_EQ(ID3v2RemoveTag(u16(dir.file("track.tmp"))), 0);
        EXPECT_EQ(readBytes(dir.file("track.tmp")), audio);
        EXPECT_EQ(namesIn(dir.path()), std::set<std::string>{"track.tmp"});
    }
    {
        TempDir dir;  // a dot in the folder's name is no extension of the file
        fs::create_directory(dir.file("card.d"));
        const fs::path path = dir.file("card.d") / "track";
        writeBytes(path, tagged);
        FaultPlanFileSystem files;
        EXPECT_EQ(ID3v2RemoveTag(u16(path), files), 0);
        EXPECT_EQ(readBytes(path), audio);
        // An assertion that ends the test, because the next line reads the first element.
        ASSERT_EQ(files.createdNew().size(), 1u);
        // The temporary file must stand beside the track. If the extension were looked for in the
        // whole path, the dot of "card.d" would be taken for it and the name would come out in the
        // folder above.
        EXPECT_EQ(files.createdNew()[0], u16(dir.file("card.d") / "track.tmp"));
        EXPECT_EQ(namesIn(dir.file("card.d")), std::set<std::string>{"track"});
    }
}

#ifndef _WIN32
// Windows has no permission bits to keep; its attributes go with the replace.
TEST(ID3v2RemoveTag, RewrittenFileKeepsItsPermissions) {
    // The plain file is rewritten through a new file that takes its place, so its mode has to be
    // carried over. 0604 is a mode that a newly created file would hardly get by itself, which
    // makes a lost copy of the mode visible.
    TempDir dir;
    const fs::path path = dir.file("track.mp3");
    writeBytes(path, smallTag(20) + "audio");
    ::chmod(path.c_str(), 0604);
    EXPECT_EQ(ID3v2RemoveTag(u16(path)), 0);
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    // The mask drops the file type, which st_mode holds as well, and keeps the permission bits.
    EXPECT_EQ(st.st_mode & 07777, 0604u);
}

#endif

// The two files meet the refusal at different steps, because the plain one is rewritten through a
// second file and the container is cut in place. Both must come out unchanged, with no temporary
// file.
TEST(ID3v2RemoveTag, ReadOnlyFileIsRefusedAndKept) {
    const struct {
        const char* name;
        std::string tagged;
        int result;
    } cases[] = {
        // The rewrite stops where the system refuses the read-only file. A code that reads as one
        // of the unit's own results (Windows' 5, refused at the open) is told as the open's
        // failure, the code then in lastError().
        {"track.mp3", smallTag(20) + "audio",
         cuiyu::test::platformCode(cuiyu::test::ExpectedError::AccessDenied) >
                 ID3V2LIBRARY_ERROR_NEED_EXCLUSIVE_ACCESS
             ? cuiyu::test::platformCode(cuiyu::test::ExpectedError::AccessDenied)
             : ID3V2LIBRARY_ERROR_OPENING_FILE},
        // The in-place cut of a container stops at the open.
        {"track.wav", riff(kFmt + kAudio + riffChunk("id3 ", smallTag(40))),
         ID3V2LIBRARY_ERROR_OPENING_FILE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const fs::path path = dir.file(c.name);
        writeBytes(path, c.tagged);
        // Comes after the write, since the test itself could not fill a read-only file.
        cuiyu::test::makeReadOnly(path);
        EXPECT_EQ(ID3v2RemoveTag(u16(path)), c.result);
        EXPECT_EQ(readBytes(path), c.tagged);
        EXPECT_EQ(namesIn(dir.path()), std::set<std::string>{c.name});
    }
}

#ifndef _WIN32
// Windows ignores the read-only attribute of a folder: the injected case below covers it.
TEST(ID3v2RemoveTag, UnwritableFolderLeavesTheFile) {
    if (::geteuid() == 0) {
        GTEST_SKIP() << "root writes into any folder; the injected case below covers it";
    }
    TempDir dir;
    const fs::path path = dir.file("track.mp3");
    const std::string tagged = smallTag(20) + "audio";
    writeBytes(path, tagged);
    ::chmod(dir.path().c_str(), 0555);
    // Mode 0555 lets the file be read but no new name be added, so the removal stops at its
    // temporary file. An expectation that failed here would still let the test go on to the chmod
    // back to 0755, without which the folder could not be cleared away.
    EXPECT_EQ(ID3v2RemoveTag(u16(path)), ID3V2LIBRARY_ERROR_OPENING_FILE);
    ::chmod(dir.path().c_str(), 0755);
    EXPECT_EQ(readBytes(path), tagged);
    EXPECT_EQ(namesIn(dir.path()), std::set<std::string>{"track.mp3"});
}

#endif

// Every failure of the plain-file rewrite leaves the file as it was and no temporary file.
TEST(ID3v2RemoveTag, PlainFileFailures) {
    const std::string tagged = smallTag(20) + filler(20000, 'm');
    // The lambdas capture nothing, so they turn into plain function pointers, and their auto
    // parameters take the types from the pointer. Each sets its fault on a fresh plan, so the
    // faults do not add up from case to case.
    const struct {
        const char* name;
        void (*arrange)(cuiyu::test::FaultPlan&, const std::u16string& temp);
        int result;
    } cases[] = {
        {"folder takes no new file", [](auto& f, auto&) { f.refuseCreateNew = EACCES; },
         ID3V2LIBRARY_ERROR_OPENING_FILE},
        {"copy stops half-way",
         [](auto& f, auto& temp) {
             // The new file is to receive the 20,000 bytes behind the tag, so a budget of 5,000
             // stops the copy in the middle.
             f.limitWrites = FaultTarget::file(temp);
             f.writeBudget = 5000;
         },
         0xFFFF},
        {"replace refused", [](auto& f, auto&) { f.refuseReplace = EACCES; }, EACCES},
        {"replace refused without a system code", [](auto& f, auto&) { f.refuseReplace = 0; },
         0xFFFF},
        // Codes that would read as "no tag" and "empty tag", results a caller takes for done.
        {"replace refused with EPERM", [](auto& f, auto&) { f.refuseReplace = EPERM; }, 0xFFFF},
        {"replace refused with ENOENT", [](auto& f, auto&) { f.refuseReplace = ENOENT; }, 0xFFFF},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const fs::path path = dir.file("track.mp3");
        writeBytes(path, tagged);
        FaultPlanFileSystem files;
        // The fault is tied to a name, so it bites only because track.tmp is the first name the
        // removal tries and is free in the new folder.
        c.arrange(files.plan, u16(dir.file("track.tmp")));
        EXPECT_EQ(ID3v2RemoveTag(u16(path), files), c.result);
        // Applies to the EPERM and ENOENT cases: their codes, 1 and 2, are told as 0xFFFF, and
        // lastError() must still give the true one. An unset fault and a refusal with code 0 both
        // come out as 0 here and are passed over.
        if (c.result == 0xFFFF && files.plan.refuseReplace.value_or(0) != 0) {
            EXPECT_EQ(files.lastError(), *files.plan.refuseReplace);
        }
        EXPECT_EQ(readBytes(path), tagged);
        EXPECT_EQ(namesIn(dir.path()), std::set<std::string>{"track.mp3"});
    }
}

// With nothing behind the chunk there are no bytes to move, so lowering the size field and
// shortening the file is enough. New files are refused here, and the removal must succeed all the
// same.
TEST(ID3v2RemoveTag, LastChunkIsCutWithoutATemporaryFile) {
    TempDir dir;
    const fs::path path = dir.file("track.wav");
    writeBytes(path, riff(kFmt + kAudio + riffChunk("id3 ", smallTag(40))));
    FaultPlanFileSystem files;
    files.plan.refuseCreateNew = EACCES;
    EXPECT_EQ(ID3v2RemoveTag(u16(path), files), 0);
    EXPECT_EQ(readBytes(path), riff(kFmt + kAudio));
    EXPECT_TRUE(files.createdNew().empty());
}

// A container whose ID3 chunk has bytes after it: every failure leaves the file as it was; only
// when putting it back fails too does the temporary file stay, holding the bytes from the chunk
// on.
TEST(ID3v2RemoveTag, ContainerFailures) {
    // The chunk takes 2,056 bytes and the tail 30,042. The tail is much longer than the gap it
    // moves into, so a move that stops half-way has already overwritten bytes of the old file.
    const std::string chunk = riffChunk("id3 ", smallTag(2038));
    const std::string tail = kList + riffChunk("junk", filler(30000, 'j'));
    const std::string before = riff(kFmt + kAudio + chunk + tail);
    // The 12 bytes of file header and the two chunks in front make 144. The removal saves
    // everything from this offset on before it changes the file.
    const std::size_t chunkStart = 12 + kFmt.size() + kAudio.size();
    const struct {
        const char* name;
        void (*arrange)(cuiyu::test::FaultPlan&, const std::u16string& file,
                        const std::u16string& temp);
        int result;
        bool keepsTemporary;
    } cases[] = {
        {"not opened for writing", [](auto& f, auto&, auto&) { f.refuseReadWrite = EACCES; },
         ID3V2LIBRARY_ERROR_OPENING_FILE, false},
        {"no temporary file", [](auto& f, auto&, auto&) { f.refuseCreateNew = EACCES; },
         ID3V2LIBRARY_ERROR_WRITING_FILE, false},
        {"saving the tail fails",
         [](auto& f, auto&, auto& temp) {
             // The rescue copy needs 32,098 bytes, from the chunk to the end of the file. It stops
             // at 10,000, before the file itself is touched.
             f.limitWrites = FaultTarget::file(temp);
             f.writeBudget = 10000;
         },
         0xFFFF, false},
        {"size field half written",
         [](auto& f, auto& file, auto&) {
             // The size field is the first thing written to the file and has 4 bytes, so a budget
             // of 2 leaves it half old and half new. The removal has to put it back.
             f.limitWrites = FaultTarget::file(file);
             f.writeBudget = 2;
         },
         0xFFFF, false},
        {"moving the tail stops half-way",
         [](auto& f, auto& file, auto&) {
             // Enough for the size field and a part of the 30,042 bytes of tail. The failure
             // happens once, so the writes that restore the file from the copy get through.
             f.limitWrites = FaultTarget::file(file);
             f.writeBudget = 9000;
         },
         0xFFFF, false},
        {"cut fails", [](auto& f, auto& file, auto&) { f.failSetSize = FaultTarget::file(file); },
         0xFFFF, false},
        {"writing back fails for good",
         [](auto& f, auto& file, auto&) {
             // The same stop as above, but later writes fail too, so the file stays damaged and
             // the temporary file is the one place that still has its bytes.
             f.limitWrites = FaultTarget::file(file);
             f.writeBudget = 9000;
             f.writeFailureSticks = true;
         },
         0xFFFF, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const fs::path path = dir.file("track.wav");
        writeBytes(path, before);
        FaultPlanFileSystem files;
        c.arrange(files.plan, u16(path), u16(dir.file("track.tmp")));
        EXPECT_EQ(ID3v2RemoveTag(u16(path), files), c.result);
        if (c.keepsTemporary) {
            // The rescue copy: the bytes from the chunk on, then its trailer; a recovery puts
            // the file back from it.
            EXPECT_EQ(readBytes(dir.file("track.tmp")).substr(0, before.size() - chunkStart),
                      before.substr(chunkStart));
            EXPECT_EQ(namesIn(dir.path()), (std::set<std::string>{"track.tmp", "track.wav"}));
            // Runs without the planned faults, so the writes that failed before go through now.
            // After a successful return the copy has been deleted as well.
            EXPECT_EQ(PutBackInterruptedCut(u16(path), u16(dir.file("track.tmp"))),
                      RescueCopyOutcome::PutBack);
            EXPECT_EQ(readBytes(path), before);
            EXPECT_EQ(namesIn(dir.path()), std::set<std::string>{"track.wav"});
        } else {
            EXPECT_EQ(readBytes(path), before);
            EXPECT_EQ(namesIn(dir.path()), std::set<std::string>{"track.wav"});
        }
    }
}

// A cut stopped after any of its calls (the program killed), then put back from what it left:
// the file is whole again, either as before the cut or as after it, and no temporary file stays.
TEST(RescueCopy, EveryStopOfACutIsPutBackOrWasWhole) {
    // The cases cover the ways the size is kept: 32 bits little-endian, 64 bits in ds64, and 32
    // bits big-endian. The last one has no tail and so goes without a rescue copy.
    const std::string chunk = riffChunk("id3 ", smallTag(2038));
    const struct {
        const char* name;
        std::string before;
        std::string after;
    } cases[] = {
        {"RIFF, a chunk behind", riff(kFmt + kAudio + chunk + kList), riff(kFmt + kAudio + kList)},
        {"RF64, a chunk behind", rf64(filler(100, 'A'), chunk + kList),
         rf64(filler(100, 'A'), kList)},
        {"AIFF, a chunk behind",
         aiff(iffChunk("COMM", filler(18, 'C')) + iffChunk("ID3 ", smallTag(100)) +
              iffChunk("SSND", filler(64, 'S'))),
         aiff(iffChunk("COMM", filler(18, 'C')) + iffChunk("SSND", filler(64, 'S')))},
        {"RIFF, the chunk last", riff(kFmt + kAudio + chunk), riff(kFmt + kAudio)},
    };
    for (const auto& c : cases) {
        // Runs the cut once without faults to learn how many changing calls it makes. That number
        // is the limit of the loop below, so a step added to the cut is tested without a change
        // here.
        FaultPlanFileSystem counting;
        {
            TempDir dir;
            writeBytes(dir.file("track.wav"), c.before);
            ASSERT_EQ(ID3v2RemoveTag(u16(dir.file("track.wav")), counting), 0) << c.name;
            ASSERT_EQ(readBytes(dir.file("track.wav")), c.after) << c.name;
        }
        for (int k = 1; k <= counting.changes(); ++k) {
            SCOPED_TRACE(std::string(c.name) + ", killed after call " + std::to_string(k));
            TempDir dir;
            const fs::path path = dir.file("track.wav");
            writeBytes(path, c.before);
            FaultPlanFileSystem killed;
            killed.plan.crashAfter = k;
            // The result is left unread: a program that was killed would not have returned one.
            // What counts is the state on the disk.
            ID3v2RemoveTag(u16(path), killed);
            // There may be no copy: the stop can come before it is made or after it is deleted,
            // and a chunk that stands last needs none.
            if (fs::exists(dir.file("track.tmp"))) {
                const RescueCopyOutcome outcome =
                    PutBackInterruptedCut(u16(path), u16(dir.file("track.tmp")));
                // Kept would mean a whole copy that could not be used, which a mere stop must not
                // lead to. A copy that was not finished is left lying by PutBackInterruptedCut, so
                // the test deletes it itself before it looks at the names.
                EXPECT_NE(outcome, RescueCopyOutcome::Kept);
                if (outcome == RescueCopyOutcome::NotARescueCopy) {
                    fs::remove(dir.file("track.tmp"));
                }
            }
            const std::string now = readBytes(path);
            // One side is made a std::string so that the text is compared and not two pointers. In
            // this state the size field already says 136, while the file still has its 2,200
            // bytes.
            if (c.name == std::string("RIFF, the chunk last") && now != c.before &&
                now != c.after) {
                // Stopped between the size field and the cut: the chunk stands behind the form,
                // which no longer counts it; the next removal cuts it without a second shrink.
                EXPECT_EQ(now.size(), c.before.size());
                EXPECT_EQ(ID3v2RemoveTag(u16(path)), 0);
                EXPECT_EQ(readBytes(path), c.after);
            } else {
                EXPECT_TRUE(now == c.before || now == c.after);
            }
            EXPECT_EQ(namesIn(dir.path()), std::set<std::string>{"track.wav"});
        }
    }
}

// A copy that is not whole was never used: the file was not touched. A whole one that got
// damaged is kept, and the file with it.
TEST(RescueCopy, OnlyAWholeCopyIsPlayedBack) {
    const std::string before = riff(kFmt + kAudio + riffChunk("id3 ", smallTag(2038)) + kList +
                                    riffChunk("junk", filler(30000, 'j')));
    TempDir dir;
    const fs::path path = dir.file("track.wav");
    const fs::path copy = dir.file("track.tmp");
    writeBytes(path, before);
    FaultPlanFileSystem files;
    // Makes a real rescue copy and a file that really needs it: the move stops after 9,000 bytes
    // and the way back is blocked too.
    files.plan.limitWrites = FaultTarget::file(u16(path));
    files.plan.writeBudget = 9000;
    files.plan.writeFailureSticks = true;
    ASSERT_EQ(ID3v2RemoveTag(u16(path), files), 0xFFFF);
    const std::string damagedFile = readBytes(path);
    const std::string whole = readBytes(copy);
    // If the file were still whole, the checks below could not tell a copy that was refused from
    // one that was played back.
    ASSERT_TRUE(damagedFile != before);

    // Without a complete trailer the copy counts as unfinished, even if it has all the saved
    // bytes, as in the second case. With the trailer in place but one bit wrong, in the bytes or
    // in the trailer, it is Kept. In both outcomes neither file may change; deleting the
    // unfinished copy is left to the caller.
    const struct {
        const char* name;
        std::string copy;
        RescueCopyOutcome outcome;
    } cases[] = {
        {"cut short", whole.substr(0, whole.size() - 20), RescueCopyOutcome::NotARescueCopy},
        {"only the bytes", whole.substr(0, before.size() - 12 - kFmt.size() - kAudio.size()),
         RescueCopyOutcome::NotARescueCopy},
        {"empty", "", RescueCopyOutcome::NotARescueCopy},
        {"a byte changed",
         [&] {
             // Offset 100 lies in the body of the saved tag, behind 8 bytes of chunk header and 10
             // of tag header. The length stays right, so the change can be noticed by the content
             // alone.
             std::string flipped = whole;
             flipped[100] ^= 0x01;
             return flipped;
         }(),
         RescueCopyOutcome::Kept},
        {"its trailer changed",
         [&] {
             std::string flipped = whole;
             flipped[flipped.size() - 30] ^= 0x01;
             return flipped;
         }(),
         RescueCopyOutcome::Kept},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both files are written again for each case, so that an outcome does not rest on what the
        // case before left.
        writeBytes(path, damagedFile);
        writeBytes(copy, c.copy);
        EXPECT_EQ(PutBackInterruptedCut(u16(path), u16(copy)), c.outcome);
        EXPECT_EQ(readBytes(path), damagedFile);
        EXPECT_EQ(readBytes(copy), c.copy);
    }
    // The counter-check: the same damaged file with the unchanged copy is restored, so the
    // refusals above came from the changes to the copy.
    writeBytes(copy, whole);
    EXPECT_EQ(PutBackInterruptedCut(u16(path), u16(copy)), RescueCopyOutcome::PutBack);
    EXPECT_EQ(readBytes(path), before);
    EXPECT_FALSE(fs::exists(copy));
    // Its file gone elsewhere: the copy stays.
    writeBytes(copy, whole);
    // Without the file there is nothing to write back into. The copy holds bytes that may exist
    // nowhere else, so it must not be deleted.
    fs::remove(path);
    EXPECT_EQ(PutBackInterruptedCut(u16(path), u16(copy)), RescueCopyOutcome::Kept);
    EXPECT_TRUE(fs::exists(copy));
}

// The container functions open the file and check its header themselves. A path without a file
// gives the opening error here, where ID3v2RemoveTag gives 0xFFFF, and a container of another kind
// is refused even if it does hold a tag chunk.
TEST(ContainerRemovals, CalledDirectly) {
    TempDir dir;
    const fs::path path = dir.file("track.wav");
    EXPECT_EQ(RemoveRIFFID3v2(u16(path)), ID3V2LIBRARY_ERROR_OPENING_FILE);
    writeBytes(path, aiff(iffChunk("ID3 ", smallTag(40))));
    EXPECT_EQ(RemoveRIFFID3v2(u16(path)), ID3V2LIBRARY_ERROR_NOT_SUPPORTED_FORMAT);
    EXPECT_EQ(RemoveRF64ID3v2(u16(path)), ID3V2LIBRARY_ERROR_NOT_SUPPORTED_FORMAT);
    writeBytes(path, riff(kFmt + kAudio));
    EXPECT_EQ(RemoveRIFFID3v2(u16(path)), ID3V2LIBRARY_ERROR_NO_TAG_FOUND);
    EXPECT_EQ(RemoveAIFFID3v2(u16(path)), ID3V2LIBRARY_ERROR_NOT_SUPPORTED_FORMAT);
    EXPECT_EQ(readBytes(path), riff(kFmt + kAudio));
}

TEST(ChunkWalks, LeaveTheStreamAtTheChunkData) {
    TempDir dir;
    const fs::path path = dir.file("track.aif");
    const std::string tag = smallTag(40);
    writeBytes(path, aiff(iffChunk("COMM", filler(18, 'C')) + iffChunk("ID3 ", tag)));
    auto stream = cuiyu::nativeFileSystem().openFile(u16(path), cuiyu::OpenMode::Read);
    ASSERT_TRUE(stream);
    // The order matters: the check moves the stream past the 12-byte header, the walk goes on from
    // there to the data of the ID3 chunk, and the tag check reads at that place. SeekAIFF returns
    // the size of the data, 50 here, without the chunk header.
    ASSERT_TRUE(CheckAIFF(*stream));
    EXPECT_EQ(SeekAIFF(*stream), static_cast<std::int32_t>(tag.size()));
    EXPECT_TRUE(ID3v2ValidTag(*stream));
    // Back to the start, so that CheckRIFF refuses because of the FORM header and not because of
    // where the walk left the stream.
    ASSERT_TRUE(stream->seek(0, cuiyu::SeekOrigin::Begin));
    EXPECT_FALSE(CheckRIFF(*stream));
}

// Real files tagged by other programs.

std::string command(const std::string& line) {
    // The error output is joined in, since ffmpeg and ffprobe write their messages there. A failed
    // run gives "exit" and its code in front of the text, so it cannot pass for the empty answer
    // the tests expect.
    int status = -1;
    std::string out = cuiyu::test::runCommand(line + " 2>&1", &status);
    return status == 0 ? out : "exit " + std::to_string(status) + ": " + out;
}

// Sums the decoded samples of the audio streams, not the file's bytes, so it stays the same when
// tags go and changes when audio is lost. The path is put in single quotes and must not contain
// one.
std::string decodedAudioMd5(const fs::path& path) {
    return command("ffmpeg -v error -i '" + path.string() + "' -map 0:a -f md5 -");
}

// An empty string means that ffprobe read the file through without a complaint, for example about
// a wrong chunk size.
std::string probeWarnings(const fs::path& path) {
    return command("ffprobe -v warning '" + path.string() + "'");
}

// Prints the tags of the whole file on one line, in which the tests search for a title.
std::string probeTags(const fs::path& path) {
    return command("ffprobe -v error -show_entries format_tags -of compact '" + path.string() +
                   "'");
}

class RealFiles : public ::testing::Test {
  protected:
    void SetUp() override {
#ifdef _WIN32
        GTEST_SKIP() << "ffmpeg and ffprobe are the Linux build's tools; these files are checked "
                        "there";
#endif
        // Without the two tools the tests fail instead of being skipped. A fatal failure in SetUp
        // also keeps the test body from running.
        ASSERT_TRUE(cuiyu::test::haveProgram("ffmpeg") && cuiyu::test::haveProgram("ffprobe"));
    }
};

TEST_F(RealFiles, Mp3TagsGoAndTheAudioStays) {
    for (const char* fixture : {"id3v2/ffmpeg-id3v23.mp3", "id3v2/mid3v2-id3v24.mp3"}) {
        SCOPED_TRACE(fixture);
        TempDir dir;
        const fs::path path = dir.copyFixture(fixture);
        const std::string before = readBytes(path);
        const std::string md5 = decodedAudioMd5(path);
        long tagSize = 0;
        {
            // TagLib measures the tag, so the expected cut does not depend on the code under test.
            // The block ends the object and closes the file before the removal replaces it. The
            // size includes the header, and so can be used directly as the offset of the first
            // byte that stays.
            TagLib::MPEG::File file(path.c_str());
            ASSERT_TRUE(file.hasID3v2Tag());
            tagSize = static_cast<long>(file.ID3v2Tag()->header()->completeTagSize());
        }
        EXPECT_EQ(ID3v2RemoveTag(u16(path)), 0);
        EXPECT_EQ(readBytes(path), before.substr(static_cast<std::size_t>(tagSize)));
        EXPECT_FALSE(TagLib::MPEG::File(path.c_str()).hasID3v2Tag());
        EXPECT_EQ(decodedAudioMd5(path), md5);
        EXPECT_EQ(probeWarnings(path), "");
        EXPECT_EQ(namesIn(dir.path()).size(), 1u);
    }
}

// Reads four bytes from the highest to the lowest: for little-endian it starts at the last one, so
// 88 00 00 00 gives 0x88, or 136. Without the cast to unsigned char a byte from 0x80 on would be
// negative where char is signed and would spoil the bits above it.
std::uint32_t sizeField(const std::string& bytes, std::size_t at, bool bigEndian) {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) {
        const auto b = static_cast<unsigned char>(bytes[at + (bigEndian ? i : 3 - i)]);
        v = v << 8 | b;
    }
    return v;
}

TEST_F(RealFiles, ContainerChunksGoAndTheAudioStays) {
    const struct {
        const char* fixture;
        bool aiffFile;
        const char* keptTitle;  // of a LIST chunk behind the ID3 chunk
    } cases[] = {
        {"id3v2/mutagen-id3-chunk.wav", false, nullptr},
        {"id3v2/mutagen-id3-chunk-then-list.wav", false, "Dawn chorus"},
        {"id3v2/ffmpeg-id3-chunk.aiff", true, nullptr},
        {"id3v2/ffmpeg-id3-chunk.aifc", true, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fixture);
        TempDir dir;
        const fs::path path = dir.copyFixture(c.fixture);
        const std::string md5 = decodedAudioMd5(path);
        // Opens the file anew on each call, so the same check tells the state before and after the
        // removal.
        const auto hasTag = [&] {
            if (c.aiffFile) {
                return TagLib::RIFF::AIFF::File(path.c_str()).hasID3v2Tag();
            }
            return TagLib::RIFF::WAV::File(path.c_str()).hasID3v2Tag();
        };
        ASSERT_TRUE(hasTag());

        EXPECT_EQ(ID3v2RemoveTag(u16(path)), 0);
        const std::string after = readBytes(path);
        EXPECT_FALSE(hasTag());
        // Holds because nothing stands behind the form in these files. A size field that was not
        // lowered by the chunk, its header and its pad byte would differ here.
        EXPECT_EQ(sizeField(after, 4, c.aiffFile), after.size() - 8);
        EXPECT_EQ(decodedAudioMd5(path), md5);
        EXPECT_EQ(probeWarnings(path), "");
        EXPECT_EQ(namesIn(dir.path()).size(), 1u);
        // In this file the LIST chunk had to move forward over the gap; its title is still found
        // only if it arrived whole and at a place a walk reaches.
        if (c.keptTitle != nullptr) {
            EXPECT_NE(probeTags(path).find(c.keptTitle), std::string::npos);
        }
    }
}

TEST_F(RealFiles, Rf64ChunkGoesAndTheSizeInDs64Shrinks) {
    TempDir dir;
    const fs::path path = dir.copyFixture("id3v2/ffmpeg-rf64-id3-chunk.wav");
    const std::string md5 = decodedAudioMd5(path);
    // The title must be there at first, or its absence at the end would prove nothing.
    ASSERT_NE(probeTags(path).find("Pheasant call"), std::string::npos);

    EXPECT_EQ(ID3v2RemoveTag(u16(path)), 0);
    const std::string after = readBytes(path);
    // The 32-bit field has to keep its marker; with a real number in it, a reader would no longer
    // look into ds64 for the size.
    EXPECT_EQ(after.substr(4, 4), "\xFF\xFF\xFF\xFF");
    // The 64-bit size stands at offset 20 with its low half first, behind the 12-byte file header
    // and the 8-byte header of the ds64 chunk.
    const std::uint64_t riffSize =
        MakeInt64(sizeField(after, 20, false), sizeField(after, 24, false));
    EXPECT_EQ(riffSize, after.size() - 8);
    EXPECT_EQ(probeTags(path).find("Pheasant call"), std::string::npos);
    EXPECT_EQ(decodedAudioMd5(path), md5);
    EXPECT_EQ(probeWarnings(path), "");
}

}  // namespace
