/*
 * Checks the commands that act on the selected row of a track list: moving it to a typed position,
 * renaming or deleting its file, and finding the path to open. The tests build a list, select a
 * row, run commands and compare outcome, message, rows and selection. The file commands work on
 * real files in a temporary folder, so that the list and the disk can be compared after a success
 * and after a failure.
 */
#include "tracklist/ListCommands.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "platform/Text.h"
#include "tests/support/ByteHelpers.h"
#include "tests/support/FileBytes.h"
#include "tests/support/PlatformFiles.h"
#include "tests/support/TempDir.h"
#include "tests/tracklist/TrackListFakes.h"
#include "tracklist/Listing.h"

namespace cuiyu {
namespace {

namespace fs = std::filesystem;
using test::captions;
using test::listOf;
using Captions = std::vector<std::u16string>;

TrackList threeRows() {
    return listOf({{u"a.mp3", u"A", u"x"}, {u"b.wma", u"B", u"y"}, {u"c.wav", u"", u""}});
}

// Typed positions count from 1. With b.wma at index 1, "3" takes it out and puts it last (a, c,
// b), and "1" puts it first (b, a, c).
TEST(SetPosition, TypedTextsAndTheirOutcomes) {
    struct Case {
        std::u16string typed;
        SetPositionOutcome outcome;
        Captions expected;  // after the command, with b.wma (index 1) selected before it
    };
    const Captions unchanged{u"a.mp3", u"b.wma", u"c.wav"};
    // The refusals differ by how far the text gets. An integer outside 1 to 3 is OutOfRange, so
    // "0X1F" is read as 31 first. A text that passes as a number but not as a 32-bit integer is
    // NotAnInteger, which takes in "3 " with its trailing blank. The rest is NotANumber.
    const Case cases[] = {
        {u"3", SetPositionOutcome::Moved, {u"a.mp3", u"c.wav", u"b.wma"}},
        {u"1", SetPositionOutcome::Moved, {u"b.wma", u"a.mp3", u"c.wav"}},
        {u" 3", SetPositionOutcome::Moved, {u"a.mp3", u"c.wav", u"b.wma"}},
        {u"+1", SetPositionOutcome::Moved, {u"b.wma", u"a.mp3", u"c.wav"}},
        {u"$3", SetPositionOutcome::Moved, {u"a.mp3", u"c.wav", u"b.wma"}},  // hexadecimal
        {u"0x1", SetPositionOutcome::Moved, {u"b.wma", u"a.mp3", u"c.wav"}},
        {u"0X1F", SetPositionOutcome::OutOfRange, unchanged},
        {u"$", SetPositionOutcome::NotANumber, unchanged},
        {u"0x1G", SetPositionOutcome::NotANumber, unchanged},
        {u"2", SetPositionOutcome::Moved, unchanged},  // the default text, or Cancel
        {u"0", SetPositionOutcome::OutOfRange, unchanged},
        {u"-3", SetPositionOutcome::OutOfRange, unchanged},
        {u"4", SetPositionOutcome::OutOfRange, unchanged},
        {u"2.5", SetPositionOutcome::NotAnInteger, unchanged},
        {u"1e3", SetPositionOutcome::NotAnInteger, unchanged},
        {u"3.", SetPositionOutcome::NotAnInteger, unchanged},
        {u"99999999999", SetPositionOutcome::NotAnInteger, unchanged},  // beyond 32 bits
        {u"abc", SetPositionOutcome::NotANumber, unchanged},
        {u"", SetPositionOutcome::NotANumber, unchanged},
        {u"2,5", SetPositionOutcome::NotANumber, unchanged},  // not a separator here
        {u"3 ", SetPositionOutcome::NotAnInteger, unchanged},
        {u"1e", SetPositionOutcome::NotANumber, unchanged},
        {u".", SetPositionOutcome::NotANumber, unchanged},
    };
    for (const auto& c : cases) {
        // A fresh list for each case, since a move changes the order and drops the selection.
        TrackList list = threeRows();
        list.select(1);
        const auto result = setPosition(list, c.typed);
        EXPECT_EQ(result.outcome, c.outcome) << toUtf8(c.typed);
        EXPECT_EQ(captions(list), c.expected) << toUtf8(c.typed);
        // A move drops the selection even when the row stays where it was, as with "2"; a refused
        // text keeps it.
        if (c.outcome == SetPositionOutcome::Moved) {
            EXPECT_FALSE(list.selectedIndex().has_value()) << toUtf8(c.typed);
        } else {
            EXPECT_EQ(list.selectedIndex(), 1u) << toUtf8(c.typed);
        }
        // Only this outcome carries a message, and it quotes the typed text unchanged, the blank
        // of "3 " included.
        if (c.outcome == SetPositionOutcome::NotAnInteger) {
            EXPECT_EQ(result.message, u"'" + c.typed + u"' is not a valid integer value");
        } else {
            EXPECT_TRUE(result.message.empty()) << toUtf8(c.typed);
        }
    }
}

TEST(SetPosition, TheExampleTextAndTheDefault) {
    TrackList list = threeRows();
    list.select(2);
    EXPECT_EQ(setPositionDefault(list), u"3");
    EXPECT_EQ(setPosition(list, u"2.5").message, u"'2.5' is not a valid integer value");
    // The default "3" names the row's own place, index 2. That still counts as a move and drops
    // the selection, which the checks below depend on.
    EXPECT_EQ(setPosition(list, setPositionDefault(list)).outcome, SetPositionOutcome::Moved);
    EXPECT_FALSE(list.selectedIndex().has_value());
    EXPECT_EQ(setPositionDefault(list), u"");
    EXPECT_EQ(setPosition(list, u"1").outcome, SetPositionOutcome::NoSelection);
}

TEST(SetPosition, FloatTestFollowsTheUsersDecimalSeparator) {
    TrackList list = threeRows();
    list.select(0);
    const NumberFormat comma{u','};
    // With a comma as separator the two texts swap outcomes: "2,5" is now a number with a fraction
    // and "2.5" is no number. Neither call moves the row, so one list and one selection serve
    // both.
    EXPECT_EQ(setPosition(list, u"2,5", comma).outcome, SetPositionOutcome::NotAnInteger);
    EXPECT_EQ(setPosition(list, u"2.5", comma).outcome, SetPositionOutcome::NotANumber);
    EXPECT_EQ(captions(list), (Captions{u"a.mp3", u"b.wma", u"c.wav"}));
}

class FileCommandTest : public ::testing::Test {
  protected:
    // The expected texts join root and a file name with nothing between them, so root has to end
    // with its separator.
    void SetUp() override { root = dir.root(); }
    // The default content serves tests that only ask whether a file exists; tests that must tell
    // two files apart pass their own.
    void create(const std::string& name, const std::string& bytes = "audio") {
        test::writeBytes(dir.file(name), bytes);
    }
    bool exists(const std::string& name) const { return fs::exists(dir.file(name)); }

    test::TempDir dir;
    std::u16string root;
};

TEST_F(FileCommandTest, RenameKeepsTheLastFourCharactersAsExtension) {
    create("01竹鸡.mp3");
    TrackList list = listOf({{u"01竹鸡.mp3", u"竹鸡叫声", u"山野"}});
    list.select(0);
    EXPECT_EQ(renameDefault(list), u"01竹鸡");

    // The answer replaces only the part before the last four characters. Those, ".mp3", are added
    // again although the answer already ends with them, which gives "竹鸡.mp3.mp3".
    const auto result = renameSelected(list, root, u"竹鸡.mp3");
    EXPECT_EQ(result.outcome, RenameOutcome::Renamed);
    EXPECT_EQ(result.newName, u"竹鸡.mp3.mp3");
    // Only the caption changes; title, artist and selection stay as they were.
    EXPECT_EQ(list.row(0), (TrackRow{u"竹鸡.mp3.mp3", u"竹鸡叫声", u"山野"}));
    EXPECT_EQ(list.selectedIndex(), 0u);
    EXPECT_TRUE(exists("竹鸡.mp3.mp3"));
    EXPECT_FALSE(exists("01竹鸡.mp3"));
}

TEST_F(FileCommandTest, RenameWithThreeCharactersOrFewerDoesNothing) {
    create("01竹鸡.mp3");
    TrackList list = listOf({{u"01竹鸡.mp3", u"", u""}});
    list.select(0);
    // The length is that of the typed answer without the extension, counted in characters and not
    // in bytes: "竹鸡" is two characters, though six bytes in UTF-8.
    for (const std::u16string answer : {u"abc", u"", u"竹鸡"}) {
        EXPECT_EQ(renameSelected(list, root, answer).outcome, RenameOutcome::TooShort);
    }
    EXPECT_EQ(list.row(0).caption, u"01竹鸡.mp3");
    EXPECT_TRUE(exists("01竹鸡.mp3"));
}

TEST_F(FileCommandTest, RenameRefusesNamesThatLeaveTheFolderOrThatFatRefuses) {
    create("01竹鸡.mp3");
    fs::create_directory(dir.file("sub"));
    TrackList list = listOf({{u"01竹鸡.mp3", u"", u""}});
    list.select(0);
    // Each answer has at least four characters, so the outcome cannot come from the length rule.
    const std::u16string answers[] = {
        u"sub/竹鸡",  u"..\\竹鸡",  u"../../竹鸡", u"竹鸡\u0001叫", u"竹鸡\t叫",
        u"竹鸡\n叫",  u"竹鸡?叫声", u"竹鸡*叫声",  u"竹鸡:叫声",    u"竹鸡<叫声",
        u"竹鸡>叫声", u"竹鸡|叫声", u"\"竹鸡叫\"",
    };
    for (const auto& answer : answers) {
        const auto result = renameSelected(list, root, answer);
        EXPECT_EQ(result.outcome, RenameOutcome::Refused) << toUtf8(answer);
        EXPECT_NE(result.message.find(u"新文件名无效"), std::u16string::npos);
    }
    EXPECT_EQ(list.row(0).caption, u"01竹鸡.mp3");
    EXPECT_TRUE(exists("01竹鸡.mp3"));
    EXPECT_TRUE(fs::is_empty(dir.file("sub")));
    // Two entries, the track and "sub": no answer left a file behind under some other name.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 2);

    // A value means the name is refused. Dots alone are no reason: ".." is refused, while "..."
    // and a dot or blank inside a name pass.
    EXPECT_TRUE(refusedFileName(u"..").has_value());
    EXPECT_FALSE(refusedFileName(u"...").has_value());
    EXPECT_FALSE(refusedFileName(u"竹鸡 清晨.v2").has_value());
}

TEST_F(FileCommandTest, FailedRenameKeepsCaptionAndBothFilesAndSaysWhy) {
    create("01竹鸡.mp3", "first");
    create("02毛鸡.mp3", "second");
    TrackList list = listOf({{u"01竹鸡.mp3", u"", u""}, {u"02毛鸡.mp3", u"", u""}});
    list.select(0);
    // With ".mp3" added, this is the second file's name. The rename must fail and not overwrite
    // it, which the two different contents prove below.
    const auto result = renameSelected(list, root, u"02毛鸡");
    EXPECT_EQ(result.outcome, RenameOutcome::MoveFailed);
    // The reason is the system's own text for the error, fetched here in the same way so that the
    // comparison holds on each platform.
    EXPECT_EQ(result.message,
              u"无法将文件“01竹鸡.mp3”改名为“02毛鸡.mp3”：" +
                  nativeFileSystem().errorText(test::platformCode(test::ExpectedError::Exists)));
    EXPECT_EQ(captions(list), (Captions{u"01竹鸡.mp3", u"02毛鸡.mp3"}));
    EXPECT_EQ(test::readBytes(dir.file("01竹鸡.mp3")), "first");
    EXPECT_EQ(test::readBytes(dir.file("02毛鸡.mp3")), "second");

    // The file went missing behind the list's back.
    fs::remove(dir.file("01竹鸡.mp3"));
    // The failed rename above kept row 0 selected, so this call needs no new select().
    EXPECT_EQ(renameSelected(list, root, u"竹鸡叫声").outcome, RenameOutcome::MoveFailed);
    EXPECT_EQ(list.row(0).caption, u"01竹鸡.mp3");
}

TEST_F(FileCommandTest, RenameOrDeleteWithoutSelectionDoesNothing) {
    create("a.mp3");
    TrackList list = listOf({{u"a.mp3", u"", u""}});
    EXPECT_EQ(renameDefault(list), u"");
    // Four characters are long enough, so it is the missing selection that stops the rename.
    EXPECT_EQ(renameSelected(list, root, u"abcd").outcome, RenameOutcome::NoSelection);
    EXPECT_EQ(deleteConfirmationText(list), u"");
    EXPECT_EQ(deleteSelected(list, root).outcome, DeleteOutcome::NoSelection);
    EXPECT_EQ(openTarget(list, root).outcome, OpenOutcome::NoSelection);
    EXPECT_TRUE(exists("a.mp3"));
    EXPECT_EQ(list.size(), 1u);
}

TEST_F(FileCommandTest, DeleteRemovesFileAndRow) {
    create("01.mp3");
    create("02.wav");
    TrackList list = listOf({{u"01.mp3", u"t", u"a"}, {u"02.wav", u"", u""}});
    list.select(1);
    EXPECT_EQ(deleteConfirmationText(list), u"您确定是要删除:02.wav？");
    EXPECT_EQ(deleteSelected(list, root).outcome, DeleteOutcome::Deleted);
    EXPECT_EQ(captions(list), (Captions{u"01.mp3"}));
    EXPECT_FALSE(list.selectedIndex().has_value());
    EXPECT_FALSE(exists("02.wav"));
    EXPECT_TRUE(exists("01.mp3"));
}

TEST_F(FileCommandTest, DeleteThatFailsKeepsTheRowAndSaysWhy) {
    create("01.mp3");
    // Makes the delete fail with access denied while the file is still there.
    test::makeReadOnly(dir.file("01.mp3"));
    TrackList list = listOf({{u"01.mp3", u"t", u"a"}, {u"gone.wav", u"", u""}});
    list.select(0);
    auto result = deleteSelected(list, root);
    EXPECT_EQ(result.outcome, DeleteOutcome::Failed);
    EXPECT_EQ(result.message, u"无法删除文件“" + root + u"01.mp3”：" +
                                  nativeFileSystem().errorText(
                                      test::platformCode(test::ExpectedError::AccessDenied)));
    EXPECT_TRUE(exists("01.mp3"));
    EXPECT_EQ(list.size(), 2u);
    EXPECT_EQ(list.selectedIndex(), 0u);

    // gone.wav was never created. A file that is already missing counts as a failure too, and its
    // row stays in the list.
    list.select(1);
    result = deleteSelected(list, root);
    EXPECT_EQ(result.outcome, DeleteOutcome::Failed);
    EXPECT_NE(result.message.find(nativeFileSystem().errorText(
                  test::platformCode(test::ExpectedError::FileNotFound))),
              std::u16string::npos);
    EXPECT_EQ(list.size(), 2u);
}

#ifndef _WIN32
// Windows names are UTF-16: no bytes to carry.
// Names written by another system in GBK are no UTF-8: they are listed, renamed and deleted
// all the same, byte for byte.
TEST_F(FileCommandTest, NamesInGbkAreListedRenamedAndDeleted) {
    const std::string zhuji = "\xD6\xF1\xBC\xA6";  // 竹鸡
    const std::string maoji = "\xC3\xAB\xBC\xA6";  // 毛鸡
    create(zhuji + ".mp3", "first");
    create(maoji + ".wav", "second");
    test::FakeTagReader tags;
    TrackList list;
    ASSERT_EQ(filelists(root, list, tags).rows, 2);
    // Sorted because the order of a folder search is not fixed. The name starting with byte C3 is
    // expected before the one starting with D6.
    std::vector<std::u16string> names = captions(list);
    std::sort(names.begin(), names.end());
    const std::u16string zhujiName = pathFromBytes(zhuji + ".mp3");
    const std::u16string maojiName = pathFromBytes(maoji + ".wav");
    EXPECT_EQ(names, (Captions{maojiName, zhujiName}));
    // Both files are listed, but tags are read for the MP3 only, not for the WAV.
    EXPECT_EQ(tags.reads, (std::vector<test::FakeTagReader::Read>{{"mp3", root + zhujiName}}));

    // The row is looked up by name, as either file may have been listed first.
    list.select(captions(list)[0] == zhujiName ? 0 : 1);
    EXPECT_EQ(renameDefault(list), pathFromBytes(zhuji));
    const auto renamed = renameSelected(list, root, renameDefault(list) + u"叫声");
    ASSERT_EQ(renamed.outcome, RenameOutcome::Renamed);
    // The new name mixes encodings: the old part keeps its GBK bytes, and the typed "叫声" is
    // written as UTF-8.
    EXPECT_EQ(test::readBytes(dir.file(zhuji + "\xE5\x8F\xAB\xE5\xA3\xB0.mp3")), "first");
    EXPECT_FALSE(exists(zhuji + ".mp3"));

    list.select(captions(list)[0] == maojiName ? 0 : 1);
    EXPECT_EQ(deleteSelected(list, root).outcome, DeleteOutcome::Deleted);
    EXPECT_FALSE(exists(maoji + ".wav"));
    // Only the renamed file is left.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}
#endif

TEST(OpenTarget, OnlyANameEndingWithAnAudioExtensionIsOpened) {
    struct Case {
        std::u16string caption;
        bool opens;
    };
    // The last extension decides, whatever its case: "SONG.MP3" opens, "鸟叫.mp3.exe" does not,
    // although ".mp3" occurs in it.
    const Case cases[] = {
        {u"鹧鸪.wma", true},         {u"SONG.MP3", true},      {u"画眉.Wav", true},
        {u"鸟叫.mp3.exe", false},    {u"song.mp3.bak", false}, {u"a.wav.lnk", false},
        {u"run.mp3.desktop", false}, {u"x.wma.sh", false},
    };
    for (const auto& c : cases) {
        // The first row could be opened as well, so a command that ignored the selection would
        // give the wrong path or outcome.
        TrackList list = listOf({{u"a.mp3", u"", u""}, {c.caption, u"", u""}});
        list.select(1);
        const OpenResult result = openTarget(list, u"/media/card/");
        if (c.opens) {
            EXPECT_EQ(result.outcome, OpenOutcome::Open) << toUtf8(c.caption);
            EXPECT_EQ(result.path, u"/media/card/" + c.caption);
            EXPECT_TRUE(result.message.empty());
        } else {
            EXPECT_EQ(result.outcome, OpenOutcome::NotAudio) << toUtf8(c.caption);
            // A refusal gives no path, so a caller has nothing to open by mistake.
            EXPECT_TRUE(result.path.empty());
            EXPECT_EQ(result.message,
                      u"“" + c.caption + u"”不是音频文件（MP3、WMA、WAV），不能打开。");
        }
    }
}

}  // namespace
}  // namespace cuiyu
