#include "orderwriter/Journal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "orderwriter/TrackFingerprint.h"
#include "platform/Checksum.h"
#include "platform/Text.h"
#include "tests/support/FileBytes.h"
#include "tests/support/MemoryFileSystem.h"
#include "tests/support/TempDir.h"

namespace cuiyu {
namespace {

// The file names are spelled out here instead of being taken from the code under test, so a change
// of name on the card shows up as a failure.
const std::u16string kFolder = u"/card/cytempfile";
const std::u16string kJournalPath = kFolder + u"/CYJOURNL.TXT";
const std::u16string kCopyPath = kFolder + u"/CYJOURN2.TXT";

// The names hold a tab, a line feed and a carriage return, which would split a field or a line if
// they were written raw, next to text outside ASCII. The tests rely on there being three tracks
// and on their leading numbers.
Journal sample() {
    Journal journal;
    journal.clearTags = true;
    journal.tracks = {{1, 2, u"07竹鸡.mp3", u"1竹鸡.mp3"},
                      {2, 0, u"tab\there x.mp3", u"2tab\there x.mp3"},
                      {3, 1, u"line\nbreak\r.wav", u"3line\nbreak\r.wav"}};
    return journal;
}

// A journal's lines with the checksum line they call for, as a hand edit with the checksum
// worked out again would leave them.
std::string withChecksum(const std::string& lines) {
    // Eight hex digits and the closing zero. The padding in %08x keeps leading zeros, so the check
    // line has the same length for every checksum.
    char digits[9];
    // The checksum covers everything before the check line, the last line feed included, so the
    // lines passed in must end with one.
    std::snprintf(digits, sizeof digits, "%08x", journalChecksum(lines));
    return lines + "check " + digits + "\n";
}

TEST(Journal, RendersAndParsesBackEveryName) {
    const Journal journal = sample();
    const std::string bytes = renderJournal(journal);
    EXPECT_EQ(std::count(bytes.begin(), bytes.end(), '\n'), 8);  // names never break a line
    const auto parsed = parseJournal(bytes);
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(*parsed, journal);
}

// The line that says the ranks came from a listing that ran newest first stands right after
// the names line (version 4) or the tags line (version 3) and only in a version that knows it;
// a journal without it (every one an earlier build wrote) reads as one whose ranks are the
// card's.
TEST(Journal, TellsRanksReadFromANewestFirstListing) {
    Journal listedNewestFirst = sample();
    listedNewestFirst.oldOrderListedNewestFirst = true;
    const std::string bytes = renderJournal(listedNewestFirst);
    EXPECT_NE(bytes.find("tags 1\nnames numbered\nranks listed newest-first\n1\t2\t"),
              std::string::npos);
    EXPECT_EQ(parseJournal(bytes), listedNewestFirst);
    EXPECT_EQ(renderJournal(sample()).find("newest"), std::string::npos);
    EXPECT_EQ(parseJournal(renderJournal(sample())), sample());

    const std::string track = "1\t0\ta.mp3\t1a.mp3\t5\t00000001\t00000002\n";
    const auto readOf = [](const std::string& lines) { return parseJournal(withChecksum(lines)); };
    const auto flagged =
        readOf("CUIYU-SAVE-JOURNAL 3\ntags 0\nranks listed newest-first\n" + track + "end 1\n");
    ASSERT_TRUE(flagged.has_value());
    EXPECT_TRUE(flagged->oldOrderListedNewestFirst);
    ASSERT_EQ(flagged->tracks.size(), 1u);
    const auto plain = readOf("CUIYU-SAVE-JOURNAL 3\ntags 0\n" + track + "end 1\n");
    ASSERT_TRUE(plain.has_value());
    EXPECT_FALSE(plain->oldOrderListedNewestFirst);
    // Version 4: after the names line, with kept names too; before it, it is no journal.
    const std::string kept = "1\t0\ta.mp3\ta.mp3\t5\t00000001\t00000002\n";
    const auto both = readOf(
        "CUIYU-SAVE-JOURNAL 4\ntags 0\nnames kept\nranks listed newest-first\n" + kept + "end 1\n");
    ASSERT_TRUE(both.has_value());
    EXPECT_TRUE(both->keepNames);
    EXPECT_TRUE(both->oldOrderListedNewestFirst);
    EXPECT_FALSE(readOf("CUIYU-SAVE-JOURNAL 4\ntags 0\nranks listed newest-first\nnames kept\n" +
                        kept + "end 1\n")
                     .has_value());
    // No tracks at all still reads; anywhere else, misspelt, or in version 2 it is no journal.
    EXPECT_TRUE(
        readOf("CUIYU-SAVE-JOURNAL 3\ntags 0\nranks listed newest-first\nend 0\n").has_value());
    for (const std::string& lines : {
             "CUIYU-SAVE-JOURNAL 3\nranks listed newest-first\ntags 0\n" + track + "end 1\n",
             "CUIYU-SAVE-JOURNAL 3\ntags 0\n" + track + "ranks listed newest-first\nend 1\n",
             "CUIYU-SAVE-JOURNAL 3\ntags 0\nranks listed newest-first \n" + track + "end 1\n",
             "CUIYU-SAVE-JOURNAL 3\ntags 0\nranks listed newest-first\n"
             "ranks listed newest-first\n" +
                 track + "end 1\n",
             std::string("CUIYU-SAVE-JOURNAL 3\ntags 0\nranks listed newest-first\n"),
             std::string("CUIYU-SAVE-JOURNAL 2\ntags 0\nranks listed newest-first\n"
                         "1\t0\ta.mp3\t1a.mp3\nend 1\n"),
         }) {
        EXPECT_FALSE(readOf(lines).has_value()) << lines;
    }
}

// A recorded size beyond what a file can have (found by the journal fuzzer: 2^64 - 1 was taken
// as -1 and read back as "not recorded") is no journal; the largest one is.
TEST(Journal, RefusesASizeNoFileCanHave) {
    const auto readOf = [](const std::string& size) {
        return parseJournal(withChecksum("CUIYU-SAVE-JOURNAL 3\ntags 0\n1\t0\ta.mp3\t1a.mp3\t" +
                                         size + "\t00000000\t00000000\nend 1\n"));
    };
    for (const char* size : {"18446744073709551615", "9223372036854775808", "-2", "+5", " 5"}) {
        EXPECT_FALSE(readOf(size).has_value()) << size;
    }
    const auto largest = readOf("9223372036854775807");
    ASSERT_TRUE(largest.has_value());
    ASSERT_TRUE(largest->tracks.front().fingerprint.has_value());
    EXPECT_EQ(parseJournal(renderJournal(*largest)), largest);
    const auto unknown = readOf("-1");
    ASSERT_TRUE(unknown.has_value());
    EXPECT_FALSE(unknown->tracks.front().fingerprint.has_value());
}

// Fixed values are needed here: withChecksum() calls the same function that is under test, so a
// changed formula would go unnoticed by the tests that use it.
TEST(Journal, ChecksumIsTheCommonCrc32) {
    EXPECT_EQ(journalChecksum(""), 0u);
    EXPECT_EQ(journalChecksum("123456789"), 0xCBF43926u);  // the CRC-32 check value
}

// The head and the tail each cover the span or the whole track, whichever is shorter; a track
// no longer than the span has both over the same bytes.
TEST(Journal, FingerprintCoversTheHeadAndTheTail) {
    test::MemoryFileSystem fs;
    for (const std::int64_t size :
         {std::int64_t{0}, std::int64_t{1}, kFingerprintSpan - 1, kFingerprintSpan,
          kFingerprintSpan + 1, 2 * kFingerprintSpan + 3}) {
        std::string bytes(static_cast<std::size_t>(size), '\0');
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            bytes[i] = static_cast<char>(i * 31 + i / 251);
        }
        const std::u16string path = u"/card/t" + toText(static_cast<long long>(size)) + u".mp3";
        fs.addFile(path, bytes);
        const std::size_t span =
            static_cast<std::size_t>(std::min<std::int64_t>(size, kFingerprintSpan));
        const auto fingerprint = fingerprintOf(fs, path);
        ASSERT_TRUE(fingerprint.has_value()) << size;
        EXPECT_EQ(fingerprint->size, size);
        EXPECT_EQ(fingerprint->head, crc32(std::string_view(bytes).substr(0, span))) << size;
        EXPECT_EQ(fingerprint->tail, crc32(std::string_view(bytes).substr(bytes.size() - span)))
            << size;
    }
    EXPECT_FALSE(fingerprintOf(fs, u"/card/gone.mp3").has_value());
}

TEST(Journal, RefusesAnythingNotWhole) {
    const std::string whole = renderJournal(sample());
    // Every cut, including those that leave whole lines, loses or breaks the checksum line.
    for (std::size_t size = 0; size < whole.size(); ++size) {
        // The longest cut drops nothing but the final line feed, and even that is refused.
        EXPECT_FALSE(parseJournal(whole.substr(0, size)).has_value()) << size << " bytes";
    }
    // Every single byte changed, wherever it stands.
    for (std::size_t at = 0; at < whole.size(); ++at) {
        std::string flipped = whole;
        // The exclusive or changes every byte it meets: a letter changes case, '1' (0x31) becomes
        // 0x11 and a line feed (0x0A) becomes '*' (0x2A).
        flipped[at] = static_cast<char>(flipped[at] ^ 0x20);
        EXPECT_FALSE(parseJournal(flipped).has_value()) << "byte " << at;
    }
    // Without the old check line, so that withChecksum() can add a new one after the edit.
    const std::string lines = whole.substr(0, whole.rfind("check "));
    std::string missingLine = lines;
    // Erases the second track's line from its first number up to the start of the third, line feed
    // included. Two tracks are left while the end line still says 3.
    missingLine.erase(missingLine.find("2\t0\t"),
                      missingLine.find("3\t1\t") - missingLine.find("2\t0\t"));
    EXPECT_FALSE(parseJournal(withChecksum(missingLine)).has_value());  // the count differs
    EXPECT_FALSE(parseJournal("").has_value());
    EXPECT_FALSE(parseJournal(withChecksum("CUIYU-SAVE-JOURNAL 9\ntags 0\nend 0\n")).has_value());
    // The text holds a backslash and a q, an escape the parser does not know.
    EXPECT_FALSE(parseJournal(withChecksum("CUIYU-SAVE-JOURNAL 2\ntags 0\n1\t0\t\\q\tx\nend 1\n"))
                     .has_value());
    // Two tabs in a row make the old name empty.
    EXPECT_FALSE(
        parseJournal(withChecksum("CUIYU-SAVE-JOURNAL 2\ntags 0\n1\t0\t\tx\nend 1\n")).has_value());
    // Version 1 carried no checksum: it cannot be checked, so it is not trusted.
    EXPECT_FALSE(
        parseJournal("CUIYU-SAVE-JOURNAL 1\ntags 0\n1\t0\ta.mp3\t1a.mp3\nend 1\n").has_value());
    // The counterpart of the refusals above: with a sound name on both sides, the same heading,
    // tags and end lines are taken.
    EXPECT_TRUE(
        parseJournal(withChecksum("CUIYU-SAVE-JOURNAL 2\ntags 0\n1\t0\ta.mp3\t1a.mp3\nend 1\n"))
            .has_value());
}

// A save that keeps the names says so in a line of its own; its track lines are those of a
// numbered save whose new names are the old ones.
TEST(Journal, RecordsWhetherTheNamesAreKept) {
    Journal kept;
    kept.keepNames = true;
    kept.tracks = {{1, 1, u"07竹鸡.mp3", u"07竹鸡.mp3", TrackFingerprint{5, 0x12, 0x34}},
                   {2, 0, u"tab\there.wav", u"tab\there.wav"}};
    const std::string bytes = renderJournal(kept);
    EXPECT_TRUE(bytes.starts_with("CUIYU-SAVE-JOURNAL 4\ntags 0\nnames kept\n1\t1\t")) << bytes;
    EXPECT_EQ(parseJournal(bytes), kept);
    Journal numbered = sample();
    EXPECT_NE(renderJournal(numbered).find("\nnames numbered\n"), std::string::npos);
    EXPECT_EQ(parseJournal(renderJournal(numbered)), numbered);

    const std::string tracks = "1\t0\ta.mp3\ta.mp3\t-1\t00000000\t00000000\nend 1\n";
    const std::pair<std::string, bool> headers[] = {
        {"CUIYU-SAVE-JOURNAL 4\ntags 0\nnames kept\n", true},
        {"CUIYU-SAVE-JOURNAL 4\ntags 1\nnames numbered\n", true},
        {"CUIYU-SAVE-JOURNAL 4\ntags 0\n", false},  // no names line
        {"CUIYU-SAVE-JOURNAL 4\ntags 0\nnames\n", false},
        {"CUIYU-SAVE-JOURNAL 4\ntags 0\nnames Kept\n", false},
        {"CUIYU-SAVE-JOURNAL 4\nnames kept\ntags 0\n", false},
        {"CUIYU-SAVE-JOURNAL 3\ntags 0\nnames kept\n", false},  // not a line version 3 has
        {"CUIYU-SAVE-JOURNAL 6\ntags 0\nnames kept\n", false},  // a version not known
    };
    for (const auto& [header, taken] : headers) {
        EXPECT_EQ(parseJournal(withChecksum(header + tracks)).has_value(), taken) << header;
    }
    // A save that keeps the names renames no track: a line that does is none such a save wrote.
    EXPECT_FALSE(parseJournal(withChecksum("CUIYU-SAVE-JOURNAL 4\ntags 0\nnames kept\n1\t0\ta.mp3"
                                           "\t1a.mp3\t-1\t00000000\t00000000\nend 1\n"))
                     .has_value());
}

// A save that moves sub-folders' entries writes version 5, a folder entry marked "d" where a
// track's size stands; without one it writes version 4, which earlier builds read as well.
TEST(Journal, FolderEntriesAreVersionFiveAndKeepTheirNames) {
    Journal numbered = sample();
    EXPECT_TRUE(renderJournal(numbered).starts_with("CUIYU-SAVE-JOURNAL 4\n"));
    numbered.tracks.insert(numbered.tracks.begin(), JournalTrack{0, 2, u"鸟鸣 2", u"鸟鸣 2"});
    numbered.tracks.front().folder = true;
    const std::string bytes = renderJournal(numbered);
    EXPECT_TRUE(bytes.starts_with("CUIYU-SAVE-JOURNAL 5\ntags "));
    EXPECT_NE(bytes.find("\n0\t2\t鸟鸣 2\t鸟鸣 2\td\t00000000\t00000000\n"), std::string::npos)
        << bytes;
    EXPECT_EQ(parseJournal(bytes), numbered);

    const std::string header = "CUIYU-SAVE-JOURNAL 5\ntags 0\nnames numbered\n";
    const std::string track = "1\t0\ta.mp3\t1a.mp3\t-1\t00000000\t00000000\n";
    const std::pair<std::string, bool> folderLines[] = {
        {"0\t1\tsub\tsub\td\t00000000\t00000000\n", true},
        {"0\t1\tsub\t1sub\td\t00000000\t00000000\n", false},  // a folder is never renamed
        {"0\t1\tsub\tsub\td\t00000001\t00000000\n", false},   // nor has bytes recorded
        {"0\t1\tsub\tsub\tD\t00000000\t00000000\n", false},
        {"0\t1\tsub\tsub\td\t00000000\n", false},
    };
    for (const auto& [line, taken] : folderLines) {
        const auto journal = parseJournal(withChecksum(header + line + track + "end 2\n"));
        EXPECT_EQ(journal.has_value(), taken) << line;
        if (journal) {
            EXPECT_TRUE(journal->tracks[0].folder);
            EXPECT_FALSE(journal->tracks[1].folder);
        }
    }
    // The ranks line stands where it does in version 4: after the names line, nowhere else.
    numbered.oldOrderListedNewestFirst = true;
    const std::string ranked = renderJournal(numbered);
    EXPECT_NE(ranked.find("\nnames numbered\nranks listed newest-first\n0\t2\t"), std::string::npos)
        << ranked;
    EXPECT_EQ(parseJournal(ranked), numbered);
    const std::string folderLine = "0\t1\tsub\tsub\td\t00000000\t00000000\n";
    const auto rankedRead = parseJournal(
        withChecksum(header + "ranks listed newest-first\n" + folderLine + track + "end 2\n"));
    ASSERT_TRUE(rankedRead.has_value());
    EXPECT_TRUE(rankedRead->oldOrderListedNewestFirst);
    EXPECT_TRUE(rankedRead->tracks[0].folder);
    EXPECT_FALSE(parseJournal(withChecksum("CUIYU-SAVE-JOURNAL 5\ntags 0\nranks listed "
                                           "newest-first\nnames numbered\n" +
                                           folderLine + track + "end 2\n"))
                     .has_value());
    // Version 4 has no folder entries: its reader would look for a file.
    EXPECT_FALSE(parseJournal(withChecksum("CUIYU-SAVE-JOURNAL 4\ntags 0\nnames numbered\n0\t1"
                                           "\tsub\tsub\td\t00000000\t00000000\nend 1\n"))
                     .has_value());
}

// Journals that earlier builds left are of numbered saves and read as before. A build that
// reads only version 3 meets a version 4 first line it does not know and refuses the journal;
// one that took the lines after it as version 3's would still refuse, since the names line is
// no track line.
TEST(Journal, EarlierVersionsReadAsNumberedSavesAndNoEarlierVersionReadsThisOne) {
    const auto v3 = parseJournal(withChecksum(
        "CUIYU-SAVE-JOURNAL 3\ntags 1\n1\t0\ta.mp3\t1a.mp3\t7\t0000000a\t0000000b\nend 1\n"));
    ASSERT_TRUE(v3.has_value());
    EXPECT_FALSE(v3->keepNames);
    EXPECT_TRUE(v3->clearTags);
    EXPECT_EQ(v3->tracks[0].fingerprint, (TrackFingerprint{7, 0xa, 0xb}));
    const auto v2 =
        parseJournal(withChecksum("CUIYU-SAVE-JOURNAL 2\ntags 0\n1\t0\ta.mp3\ta.mp3\nend 1\n"));
    ASSERT_TRUE(v2.has_value());
    EXPECT_FALSE(v2->keepNames);
    EXPECT_FALSE(v2->tracks[0].fingerprint.has_value());

    Journal kept;
    kept.keepNames = true;
    kept.tracks = {{1, 0, u"a.mp3", u"a.mp3"}};
    std::string lines = renderJournal(kept);
    lines = lines.substr(0, lines.rfind("check "));
    lines.replace(0, lines.find('\n'), "CUIYU-SAVE-JOURNAL 3");
    EXPECT_FALSE(parseJournal(withChecksum(lines)).has_value());
}

// A hand-edited journal whose checksum was worked out again: every name must still be one
// entry of the folder it is joined to, or the journal is not trusted.
TEST(Journal, RefusesNamesThatLeaveTheFolder) {
    const std::string escapedBackslash = "a\\\\b.mp3";  // decodes to a\b.mp3
    // These go into the line as journal text, so a backslash has to be escaped to get as far as
    // the name check. The length 7 keeps the zero byte inside the last name, where a plain literal
    // would end at it.
    const std::string names[] = {"../outside.mp3",          "sub/a.mp3", "/etc/passwd",
                                 escapedBackslash,          "..",        ".",
                                 std::string("a\0b.mp3", 7)};
    for (const std::string& name : names) {
        // Old and new names are each tried with a sound name on the other side, so only the name
        // under test can cause the refusal.
        for (const bool asOld : {true, false}) {
            const std::string line =
                asOld ? "1\t0\t" + name + "\t1a.mp3\n" : "1\t0\ta.mp3\t" + name + "\n";
            EXPECT_FALSE(
                parseJournal(withChecksum("CUIYU-SAVE-JOURNAL 2\ntags 0\n" + line + "end 1\n"))
                    .has_value())
                << name << (asOld ? " as old name" : " as new name");
        }
    }
    // Dots are refused only as the whole name "." or "..": "..mp3" and "..." are ordinary entries.
    // A backslash separates like a slash, and a zero at the very end counts too.
    const std::pair<std::u16string, bool> components[] = {
        {u"1竹鸡.mp3", true}, {u"..mp3", true},
        {u"...", true},       {u"", false},
        {u".", false},        {u"..", false},
        {u"a/b", false},      {u"a\\b", false},
        {u"/", false},        {std::u16string(u"a\0", 2), false}};
    for (const auto& [name, expected] : components) {
        EXPECT_EQ(isSingleComponentName(name), expected) << toUtf8(name);
    }
}

TEST(Journal, ScratchNamesAndTheirLeftoversAreKnownByForm) {
    EXPECT_EQ(scratchName(0), u"CY000001.TRK");
    EXPECT_EQ(scratchName(119), u"CY000120.TRK");
    const std::pair<std::u16string, bool> scratch[] = {
        {u"CY000001.TRK", true},  {u"cy000001.trk", true},  {u"CY00001.TRK", false},
        {u"CY0000A1.TRK", false}, {u"XY000001.TRK", false}, {u"CY000001.TMP", false}};
    for (const auto& [name, expected] : scratch) {
        EXPECT_EQ(isScratchName(name), expected) << toUtf8(name);
    }
    const std::pair<std::u16string, bool> leftovers[] = {
        {u"CY000001.tmp", true},   {u"CY000001~1.tmp", true}, {u"CY000001~12.TMP", true},
        {u"CY000001~.tmp", false}, {u"CY000001.TRK", false},  {u"CY000001x.tmp", false},
        {u"竹鸡.tmp", false}};
    for (const auto& [name, expected] : leftovers) {
        EXPECT_EQ(isScratchLeftover(name), expected) << toUtf8(name);
    }
    EXPECT_EQ(scratchNameOfLeftover(u"CY000002.tmp"), u"CY000002.TRK");
    EXPECT_EQ(scratchNameOfLeftover(u"cy000120~12.TMP"), u"cy000120.TRK");
    for (const std::u16string name : {u"CYJOURNL.TXT", u"cyjourn2.txt", u"CYJOURNL.TMP",
                                      u"CYNEWNAM.TXT", u"CYPROBE1.TMP", u"cyprobe2.tmp"}) {
        EXPECT_TRUE(isJournalFile(name)) << toUtf8(name);
    }
    EXPECT_FALSE(isJournalFile(u"CYJOURN3.TXT"));
    EXPECT_FALSE(isJournalFile(u"CYPROBE3.TMP"));
}

TEST(Journal, IsWrittenWholeUnderBothNamesOnly) {
    test::TempDir dir;
    const std::u16string folder = fromUtf8(dir.path().string());
    ASSERT_TRUE(writeJournal(nativeFileSystem(), folder, sample()));
    EXPECT_TRUE(std::filesystem::exists(dir.file("CYJOURNL.TXT")));
    EXPECT_TRUE(std::filesystem::exists(dir.file("CYJOURN2.TXT")));
    EXPECT_FALSE(std::filesystem::exists(dir.file("CYJOURNL.TMP")));
    EXPECT_EQ(test::readBytes(dir.file("CYJOURNL.TXT")), renderJournal(sample()));
    EXPECT_EQ(test::readBytes(dir.file("CYJOURN2.TXT")), renderJournal(sample()));
    const auto read = readJournal(nativeFileSystem(), folder);
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(*read, sample());

    // With a heading of 21 bytes and a tags line of 7, a cut at 40 falls inside the first track's
    // line.
    test::writeBytes(dir.file("CYJOURNL.TXT"), renderJournal(sample()).substr(0, 40));
    EXPECT_EQ(readJournal(nativeFileSystem(), folder), sample());  // from the second copy
    test::writeBytes(dir.file("CYJOURN2.TXT"), renderJournal(sample()).substr(0, 40));
    EXPECT_FALSE(readJournal(nativeFileSystem(), folder).has_value());
}

// What each damage to the two copies leaves readable. The second copy holds a journal of one
// track fewer here (on a card both hold the same bytes), so that the result tells which was read.
TEST(Journal, OneDamagedCopyIsReadFromTheOther) {
    const Journal first = sample();
    Journal second = sample();
    second.tracks.pop_back();
    const std::string journal = renderJournal(first);
    const std::string copy = renderJournal(second);
    // Changes the first byte of 竹 from 0xE7 to 0xE6, which still starts a valid three-byte
    // character, so the line stays readable and the checksum has to catch it.
    const auto flip = [](std::string bytes) {
        bytes[bytes.find("竹鸡")] ^= 0x01;
        return bytes;
    };
    const std::string oldVersion = "CUIYU-SAVE-JOURNAL 1\ntags 1\n1\t0\ta.mp3\t1a.mp3\nend 1\n";
    // No value means that the file is not created at all, unlike an empty string, which makes a
    // file of zero bytes.
    const std::optional<std::string> missing;
    const std::optional<Journal> none;

    struct Case {
        std::string what;
        std::optional<std::string> journal;
        std::optional<std::string> copy;
        std::optional<Journal> expected;
    };
    std::vector<Case> cases = {
        {"both whole", journal, copy, first},
        {"journal flipped", flip(journal), copy, second},
        {"copy flipped", journal, flip(copy), first},
        {"journal missing", missing, copy, second},
        {"copy missing", journal, missing, first},
        {"journal empty", std::string(), copy, second},
        {"both flipped", flip(journal), flip(copy), none},
        {"journal flipped, copy missing", flip(journal), missing, none},
        {"both missing", missing, missing, none},
        {"old version in both", oldVersion, oldVersion, none},
        {"old version, whole copy", oldVersion, copy, second},
    };
    for (std::size_t size = 0; size < journal.size(); ++size) {
        const std::string cut = " cut to " + std::to_string(size) + " bytes";
        cases.push_back({"journal" + cut, journal.substr(0, size), copy, second});
        // The copy is one line shorter than the journal. From its full length on, substr() would
        // return it whole, and it would be read.
        if (size < copy.size()) {
            cases.push_back({"both" + cut, journal.substr(0, size), copy.substr(0, size), none});
        }
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::MemoryFileSystem fs;
        fs.addFolder(u"/card/");
        fs.addFolder(kFolder);
        if (c.journal) {
            fs.addFile(kJournalPath, *c.journal);
        }
        if (c.copy) {
            fs.addFile(kCopyPath, *c.copy);
        }
        // Presence asks only whether a file is there, so damaged copies count too.
        EXPECT_EQ(journalPresent(fs, kFolder), c.journal || c.copy);
        EXPECT_EQ(readJournal(fs, kFolder), c.expected);
    }
}

TEST(Journal, OneThatWouldNotBeTrustedIsNotWritten) {
    test::MemoryFileSystem fs;
    fs.addFolder(u"/card/");
    fs.addFolder(kFolder);
    Journal journal = sample();
    journal.tracks[1].oldName = u"back\\slash.mp3";
    EXPECT_FALSE(writeJournal(fs, kFolder, journal));
    // The refusal comes before anything is created: not even a draft is left.
    EXPECT_TRUE(fs.order(kFolder).empty());
}

TEST(Journal, ClearingRemovesBothCopiesAndTheMarker) {
    test::MemoryFileSystem fs;
    fs.addFolder(u"/card/");
    fs.addFolder(kFolder);
    ASSERT_TRUE(writeJournal(fs, kFolder, sample()));
    ASSERT_TRUE(markNewNames(fs, kFolder));
    EXPECT_EQ(fs.order(kFolder).size(), 3u);
    ASSERT_TRUE(clearJournal(fs, kFolder));
    EXPECT_TRUE(fs.order(kFolder).empty());
    EXPECT_FALSE(journalPresent(fs, kFolder));
    // A card that lost one copy (a save cut short while clearing) is cleared all the same.
    fs.addFile(kJournalPath, renderJournal(sample()));
    ASSERT_TRUE(clearJournal(fs, kFolder));
    EXPECT_FALSE(journalPresent(fs, kFolder));
    // So is what a save stopped while it probed the listing left.
    fs.addFile(kFolder + u"/CYPROBE1.TMP");
    fs.addFile(kFolder + u"/CYPROBE2.TMP");
    ASSERT_TRUE(clearJournal(fs, kFolder));
    EXPECT_TRUE(fs.order(kFolder).empty());
}

}  // namespace
}  // namespace cuiyu
