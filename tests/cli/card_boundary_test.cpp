// Nothing leads a save, a recovery or an export out of the card: not a link (a card, being FAT,
// holds none, so one is never followed and never replaced by a copy), and not a name in a
// hand-edited journal.

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "cli/CommandLine.h"
#include "orderwriter/Journal.h"
#include "orderwriter/SaveJob.h"
#include "platform/Text.h"
#include "tests/support/FileBytes.h"
#include "tests/support/TempDir.h"
#include "tracklist/OrderListExport.h"

namespace cuiyu::cli {
namespace {

namespace fs = std::filesystem;

int runQuietly(const std::vector<std::string>& arguments, std::string* errors = nullptr) {
    std::istringstream in;
    std::ostringstream out, err;
    Console console{in, out, err, false, false};
    const int code = run(arguments, console);
    if (errors != nullptr) {
        *errors = out.str() + err.str();
    }
    return code;
}

// An MP3 with an ID3v2 tag in front and an ID3v1 tag behind: a stamping would change it.
std::string taggedMp3(const std::string& audio) {
    std::string bytes("ID3\x03\x00\x00\x00\x00\x00\x0a", 10);
    bytes += std::string("TIT2\x00\x00\x00\x00\x00\x00", 10);
    bytes += std::string("\xff\xfb\x90\x00", 4) + audio + std::string(300, '\x55');
    std::string tag(128, '\0');
    tag.replace(0, 3, "TAG");
    tag.replace(3, 5, "Title");
    return bytes + tag;
}

struct stat statOf(const fs::path& path) {
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return st;
}

TEST(Links, ASaveWithTagsClearedLeavesFilesOutsideTheCardAsTheyAre) {
    test::TempDir card;
    test::TempDir outside;
    const std::string symlinked = taggedMp3("symlinked");
    const std::string hardLinked = taggedMp3("hard-linked");
    test::writeBytes(outside.file("target.mp3"), symlinked);
    test::writeBytes(outside.file("other.mp3"), hardLinked);
    fs::create_symlink(outside.file("target.mp3"), card.file("link.mp3"));
    fs::create_hard_link(outside.file("other.mp3"), card.file("hard.mp3"));
    test::writeBytes(card.file("own.mp3"), taggedMp3("own"));
    // The WMA branch rewrites a whole file too.
    const std::string wma =
        test::readBytes(std::string(CUIYU_TEST_DATA_DIR) + "/wma/ffmpeg-chinese.wma");
    test::writeBytes(outside.file("target.wma"), wma);
    test::writeBytes(outside.file("other.wma"), wma);
    fs::create_symlink(outside.file("target.wma"), card.file("link.wma"));
    fs::create_hard_link(outside.file("other.wma"), card.file("hard.wma"));
    test::writeBytes(outside.file("order.txt"), "hard.mp3\nown.mp3\nhard.wma\n");

    std::string errors;
    const int code = runQuietly({"save", card.path().string(), "--yes", "--clear-tags", "--order",
                                 outside.file("order.txt").string()},
                                &errors);
    EXPECT_TRUE(code == kExitOk || code == kExitOrderNotKept) << errors;

    EXPECT_EQ(test::readBytes(outside.file("target.mp3")), symlinked);
    EXPECT_EQ(test::readBytes(outside.file("other.mp3")), hardLinked);
    EXPECT_TRUE(test::readBytes(outside.file("target.wma")) == wma);
    EXPECT_TRUE(test::readBytes(outside.file("other.wma")) == wma);
    EXPECT_TRUE(fs::is_symlink(card.file("link.wma")));
    EXPECT_EQ(statOf(card.file("3hard.wma")).st_ino, statOf(outside.file("other.wma")).st_ino);
    // The link is no track: still there, still a link. The hard link is a track and got its new
    // name, but it is still the same file, not a copy, and its tags were left alone.
    EXPECT_TRUE(fs::is_symlink(card.file("link.mp3")));
    const fs::path renamed = card.file("1hard.mp3");
    ASSERT_TRUE(fs::exists(renamed)) << errors;
    EXPECT_EQ(statOf(renamed).st_ino, statOf(outside.file("other.mp3")).st_ino);
    EXPECT_EQ(statOf(renamed).st_nlink, 2u);
    // The card's own track was stamped: its ID3v2 tag is gone.
    EXPECT_NE(test::readBytes(card.file("2own.mp3")).substr(0, 3), "ID3");
}

TEST(Links, ExportReplacesALinkNamedLikeTheOrderListNotWhatItPointsTo) {
    test::TempDir card;
    test::TempDir outside;
    test::writeBytes(card.file("a.mp3"), taggedMp3("a"));
    const std::string precious = "not an order list";
    test::writeBytes(outside.file("precious.txt"), precious);
    const fs::path list = card.file(toUtf8(kOrderListFileName));
    fs::create_symlink(outside.file("precious.txt"), list);

    std::string errors;
    ASSERT_EQ(runQuietly({"export", card.path().string()}, &errors), kExitOk) << errors;
    EXPECT_EQ(test::readBytes(outside.file("precious.txt")), precious);
    EXPECT_FALSE(fs::is_symlink(list));
    EXPECT_NE(test::readBytes(list).find("a.mp3"), std::string::npos);
    EXPECT_EQ(std::distance(fs::directory_iterator(card.path()), fs::directory_iterator()), 2);
}

TEST(Links, ExportLeavesTheOtherNameOfAHardLinkedOrderListAlone) {
    test::TempDir card;
    test::TempDir outside;
    test::writeBytes(card.file("a.mp3"), taggedMp3("a"));
    const std::string precious = "an older list kept elsewhere";
    test::writeBytes(outside.file("kept.txt"), precious);
    const fs::path list = card.file(toUtf8(kOrderListFileName));
    fs::create_hard_link(outside.file("kept.txt"), list);

    ASSERT_EQ(runQuietly({"export", card.path().string()}), kExitOk);
    EXPECT_EQ(test::readBytes(outside.file("kept.txt")), precious);
    EXPECT_NE(test::readBytes(list).find("a.mp3"), std::string::npos);
    EXPECT_EQ(statOf(list).st_nlink, 1u);
}

// A journal edited by hand, its checksum worked out again: names that climb out of the card or
// into a folder are not taken, in either direction, and no message reads "Success".
TEST(HandEditedJournal, NamesThatLeaveTheCardMoveNothingAcrossItsEdge) {
    for (const char* direction : {"--finish", "--undo"}) {
        SCOPED_TRACE(direction);
        test::TempDir card;
        test::TempDir outside;
        const std::string victim = "victim.mp3";
        test::writeBytes(outside.file(victim), "outside the card");
        const fs::path temporary = card.file(toUtf8(kTemporaryFolderName));
        fs::create_directory(temporary);
        fs::create_directory(card.file("sub"));
        test::writeBytes(temporary / toUtf8(scratchName(0)), "waiting track");
        const std::string up = "../" + outside.path().filename().string() + "/";
        Journal journal;
        journal.tracks = {{1, 0, fromUtf8(up + "a.mp3"), fromUtf8(up + "1a.mp3")},
                          {2, 1, fromUtf8(up + victim), u"sub/2b.mp3"},
                          {3, 2, u"..", u"."}};
        // By hand: the program itself writes no journal it would not trust.
        for (const std::u16string_view name : {kJournalFileName, kJournalCopyName}) {
            test::writeBytes(temporary / toUtf8(name), renderJournal(journal));
        }

        std::string said;
        runQuietly({"recover", card.path().string(), direction}, &said);
        EXPECT_EQ(test::readBytes(outside.file(victim)), "outside the card");
        EXPECT_EQ(std::distance(fs::directory_iterator(outside.path()), fs::directory_iterator()),
                  1);
        EXPECT_TRUE(fs::is_empty(card.file("sub")));
        std::size_t onCard = 0;
        for (const auto& entry : fs::recursive_directory_iterator(card.path())) {
            onCard += entry.is_regular_file() && test::readBytes(entry.path()) == "waiting track";
        }
        EXPECT_EQ(onCard, 1u);
        EXPECT_EQ(said.find("Success"), std::string::npos) << said;
        EXPECT_EQ(said.find("错误 0"), std::string::npos) << said;
    }
}

}  // namespace
}  // namespace cuiyu::cli
