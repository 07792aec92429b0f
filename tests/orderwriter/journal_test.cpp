#include "orderwriter/Journal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "platform/Text.h"
#include "tests/support/FileBytes.h"
#include "tests/support/TempDir.h"

namespace cuiyu {
namespace {

Journal sample() {
    Journal journal;
    journal.clearTags = true;
    journal.tracks = {{1, 2, u"07竹鸡.mp3", u"1竹鸡.mp3"},
                      {2, 0, u"tab\there\\x.mp3", u"2tab\there\\x.mp3"},
                      {3, 1, u"line\nbreak\r.wav", u"3line\nbreak\r.wav"}};
    return journal;
}

TEST(Journal, RendersAndParsesBackEveryName) {
    const Journal journal = sample();
    const std::string bytes = renderJournal(journal);
    EXPECT_EQ(std::count(bytes.begin(), bytes.end(), '\n'), 6);  // names never break a line
    const auto parsed = parseJournal(bytes);
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(*parsed, journal);
}

TEST(Journal, RefusesAnythingNotWhole) {
    const std::string whole = renderJournal(sample());
    EXPECT_FALSE(parseJournal(whole.substr(0, whole.size() - 1)).has_value());  // no last break
    const std::size_t lastLine = whole.rfind("end ");
    EXPECT_FALSE(parseJournal(whole.substr(0, lastLine)).has_value());  // cut before "end"
    std::string missingLine = whole;
    missingLine.erase(missingLine.find("2\t0\t"),
                      missingLine.find("3\t1\t") - missingLine.find("2\t0\t"));
    EXPECT_FALSE(parseJournal(missingLine).has_value());  // the count does not match
    EXPECT_FALSE(parseJournal("").has_value());
    EXPECT_FALSE(parseJournal("CUIYU-SAVE-JOURNAL 2\ntags 0\nend 0\n").has_value());
    EXPECT_FALSE(parseJournal("CUIYU-SAVE-JOURNAL 1\ntags 0\n1\t0\t\\q\tx\nend 1\n").has_value());
    EXPECT_FALSE(parseJournal("CUIYU-SAVE-JOURNAL 1\ntags 0\n1\t0\t\tx\nend 1\n").has_value());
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
}

TEST(Journal, IsWrittenWholeUnderItsNameOnly) {
    test::TempDir dir;
    const std::u16string folder = fromUtf8(dir.path().string());
    ASSERT_TRUE(writeJournal(nativeFileSystem(), folder, sample()));
    EXPECT_TRUE(std::filesystem::exists(dir.file("CYJOURNL.TXT")));
    EXPECT_FALSE(std::filesystem::exists(dir.file("CYJOURNL.TMP")));
    const auto read = readJournal(nativeFileSystem(), folder);
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(*read, sample());

    test::writeBytes(dir.file("CYJOURNL.TXT"), renderJournal(sample()).substr(0, 40));
    EXPECT_FALSE(readJournal(nativeFileSystem(), folder).has_value());
}

}  // namespace
}  // namespace cuiyu
