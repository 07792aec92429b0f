/*
 * Runs the version, help, drives, list and export commands in the test's own process and pins
 * their exit codes and output. runCli hands the arguments to run with string streams, so a test
 * can check both outputs without starting a program. Expected listings are built from the folder's
 * own search order, read through directoryOrder, because that order depends on the file system and
 * cannot be written down in advance. CardTest gives its tests a fresh card with four tracks and
 * one file that is no track; the other tests that need a folder make their own.
 */
#include "cli/CommandLine.h"

#include <gtest/gtest.h>

#include <map>

#include <filesystem>
#include <sstream>

#include "platform/CodePage.h"
#include "platform/FileSystem.h"
#include "platform/Text.h"
#include "tests/support/FileBytes.h"
#include "tests/support/TempDir.h"

namespace cuiyu::cli {
namespace {

#ifdef _WIN32
// Export prints its path with the platform's own separator, so expected paths are joined with this
// and not with a fixed slash.
const std::string kSeparator = "\\";
const char* const kQuotedName = "say hi.mp3";  // Windows allows no quote in a name
#else
const std::string kSeparator = "/";
// With real quotes in the name, the escaping of the file field is tested too, not just that of the
// tags.
const char* const kQuotedName = "say \"hi\".mp3";
#endif

struct Outcome {
    int code;
    std::string out;
    std::string err;
};

Outcome runCli(std::vector<std::string> arguments) {
    std::ostringstream out, err;
    // The exit code is stored before the streams are read, since they hold the text only once run
    // has returned.
    const int code = run(arguments, out, err);
    return {code, out.str(), err.str()};
}

TEST(CommandLine, VersionAndHelp) {
    const auto version = runCli({"--version"});
    EXPECT_EQ(version.code, kExitOk);
    // rfind from position 0 can match at the start alone, so this is a prefix test that leaves the
    // version number open.
    EXPECT_EQ(version.out.rfind("cuiyu-order ", 0), 0u);
    const auto help = runCli({"--help"});
    EXPECT_EQ(help.code, kExitOk);
    for (const char* command : {"drives", "list ROOT [--json]", "export ROOT"}) {
        EXPECT_NE(help.out.find(command), std::string::npos) << command;
    }
}

TEST(CommandLine, UsageErrorsExitWithTwo) {
    struct Case {
        std::vector<std::string> arguments;
    };
    const Case cases[] = {
        {{}},
        {{"frobnicate"}},
        {{"drives", "extra"}},
        {{"list"}},
        {{"list", "--json"}},
        {{"list", "/tmp", "/tmp"}},
        {{"list", "/tmp", "--xml"}},
        {{"export"}},
        {{"export", "/tmp", "/tmp"}},
        {{"export", "--json"}},
    };
    // Messages belong on the error stream alone, so that a script reading standard output does not
    // take one for data.
    for (const auto& c : cases) {
        const auto outcome = runCli(c.arguments);
        EXPECT_EQ(outcome.code, kExitUsage);
        EXPECT_TRUE(outcome.out.empty());
        EXPECT_FALSE(outcome.err.empty());
    }
}

TEST(CommandLine, DrivesPrintsOneRootPerLine) {
    const auto outcome = runCli({"drives"});
    EXPECT_EQ(outcome.code, kExitOk);
    std::istringstream lines(outcome.out);
    std::string line;
    // Where there are no drives to show, no line is printed; the loop then checks nothing and the
    // test still passes.
    while (std::getline(lines, line)) {
        EXPECT_FALSE(line.empty());
        EXPECT_EQ(line.back(), '/');
    }
}

// The folder's search order, which the listing follows.
std::vector<std::string> directoryOrder(const test::TempDir& dir) {
    std::vector<std::string> names;
    const auto found = nativeFileSystem().findFiles(dir.root());
    for (const auto& name : found.value()) {
        names.push_back(toUtf8(name));
    }
    return names;
}

// A card with one file of each kind, tags as the players' owners write them.
class CardTest : public ::testing::Test {
  protected:
    void SetUp() override {
        for (const char* name : {"02毛鸡.mp3", "野鸡-清晨.mp3", "鹧鸪.wma", "画眉.wav"}) {
            card.copyFixture(std::string("demo/") + name);
        }
        // Neither list nor export may show this file, which proves that both pick out the tracks.
        test::writeBytes(card.file("readme.txt"), "not a track");
        root = card.path().string();
    }

    test::TempDir card;
    std::string root;
};

TEST_F(CardTest, ListPrintsOneTabSeparatedLinePerRowInListOrder) {
    const std::map<std::string, std::string> fields = {
        {"02毛鸡.mp3", "02毛鸡.mp3\t毛鸡求偶\t山野录音"},
        {"野鸡-清晨.mp3", "野鸡-清晨.mp3\t\t"},
        {"鹧鸪.wma", "鹧鸪.wma\t鹧鸪叫声\t林间"},
        {"画眉.wav", "画眉.wav\t\t"},
    };
    std::string expected;
    // Only tracks advance the number: with readme.txt found second, the tracks still count 1, 2,
    // 3, 4 without a gap.
    int position = 0;
    for (const auto& name : directoryOrder(card)) {
        if (fields.count(name) != 0) {
            expected += std::to_string(++position) + "\t" + fields.at(name) + "\n";
        }
    }
    // Stops here unless the folder yielded all four tracks; otherwise a short expectation could
    // match an equally short listing.
    ASSERT_EQ(position, 4);
    const auto outcome = runCli({"list", root});
    EXPECT_EQ(outcome.code, kExitOk) << outcome.err;
    EXPECT_EQ(outcome.out, expected);
    EXPECT_TRUE(outcome.err.empty());
    // The root may be given with its separator.
    EXPECT_EQ(runCli({"list", root + "/"}).out, expected);
}

TEST_F(CardTest, ListAsJsonIsOneArrayInListOrder) {
    const std::map<std::string, std::string> objects = {
        {"02毛鸡.mp3", R"({"file":"02毛鸡.mp3","title":"毛鸡求偶","artist":"山野录音"})"},
        {"野鸡-清晨.mp3", R"({"file":"野鸡-清晨.mp3","title":"","artist":""})"},
        {"鹧鸪.wma", R"({"file":"鹧鸪.wma","title":"鹧鸪叫声","artist":"林间"})"},
        {"画眉.wav", R"({"file":"画眉.wav","title":"","artist":""})"},
    };
    std::string expected = "[";
    for (const auto& name : directoryOrder(card)) {
        if (objects.count(name) != 0) {
            // The text starts as "[", one character long, so the first object gets no comma and
            // each later one does.
            expected += (expected.size() > 1 ? "," : "") + objects.at(name);
        }
    }
    expected += "]\n";
    for (const auto& arguments : {std::vector<std::string>{"list", root, "--json"},
                                  std::vector<std::string>{"list", "--json", root}}) {
        const auto outcome = runCli(arguments);
        EXPECT_EQ(outcome.code, kExitOk) << outcome.err;
        EXPECT_EQ(outcome.out, expected);
    }
}

TEST(CommandLine, ListEscapesWhatWouldBreakItsFormat) {
    test::TempDir card;
    // An ID3v1 tag whose title holds a TAB, a quote and a backslash, and a name with a quote.
    std::string tag = "TAG";
    // Pads the text with zero bytes to the fixed width of its field. The text must not be longer
    // than size, as the unsigned subtraction would wrap to a huge count.
    const auto field = [&tag](const std::string& text, std::size_t size) {
        tag += text + std::string(size - text.size(), '\0');
    };
    field("a\tb\"c\\d", 30);
    field("x\x01y", 30);
    field("", 30);
    field("", 4);
    field("", 30);
    // The genre byte closes the tag: 3 + 30 + 30 + 30 + 4 + 30 + 1 = 128 bytes, which ID3v1
    // readers expect at the very end of the file.
    tag += '\xFF';
    test::writeBytes(card.file(kQuotedName), std::string(64, '\0') + tag);

    // JSON can escape the TAB and the control character, so nothing of the title is lost. The
    // plain form further down turns the TAB into a space, as a real one would read as a further
    // field, and passes the quote, the backslash and the control character as they are.
    auto outcome = runCli({"list", card.path().string(), "--json"});
    EXPECT_EQ(outcome.code, kExitOk) << outcome.err;
#ifdef _WIN32
    EXPECT_EQ(outcome.out, R"([{"file":"say hi.mp3","title":"a\tb\"c\\d","artist":"x\u0001y"}])"
                           "\n");
    outcome = runCli({"list", card.path().string()});
    EXPECT_EQ(outcome.out, "1\tsay hi.mp3\ta b\"c\\d\tx\x01y\n");
#else
    EXPECT_EQ(outcome.out, R"([{"file":"say \"hi\".mp3","title":"a\tb\"c\\d","artist":"x\u0001y"}])"
                           "\n");
    outcome = runCli({"list", card.path().string()});
    EXPECT_EQ(outcome.out, "1\tsay \"hi\".mp3\ta b\"c\\d\tx\x01y\n");
#endif
}

TEST(CommandLine, ListOfAFolderWithoutTracksPrintsNothing) {
    test::TempDir empty;
    EXPECT_EQ(runCli({"list", empty.path().string()}).out, "");
    const auto outcome = runCli({"list", empty.path().string(), "--json"});
    EXPECT_EQ(outcome.code, kExitOk);
    EXPECT_EQ(outcome.out, "[]\n");
}

TEST_F(CardTest, ExportWritesTheOrderListOfTheFreshListing) {
    const std::string path = root + kSeparator + "翠羽电媒曲目顺序表.txt";
    test::writeBytes(test::utf8Path(path), "an older, longer list that must go entirely");
    std::u16string expected =
        u"翠羽电媒排序软件生成曲目顺序TXT文件列表：\r\n" + std::u16string(41, u'-') + u"\r\n";
    for (const auto& name : directoryOrder(card)) {
        // The old list written above is itself in the folder by now, so it has to be left out
        // along with readme.txt.
        if (name != "readme.txt" && name != "翠羽电媒曲目顺序表.txt") {
            expected += fromUtf8(name) + u"\r\n";
        }
    }
    const auto outcome = runCli({"export", root});
    EXPECT_EQ(outcome.code, kExitOk) << outcome.err;
    EXPECT_EQ(outcome.out, path + "\n");
    // Compared as bytes, so a wrong code page, a bare LF or a remnant of the old text would each
    // fail.
    EXPECT_EQ(test::readBytes(test::utf8Path(path)), ansiEncode(expected));
}

TEST(CommandLine, ARootThatIsNoFolderFailsWithAMessage) {
    test::TempDir dir;
    test::writeBytes(dir.file("a.mp3"), "x");
    struct Case {
        std::string root;
        const char* says;
    };
    for (const Case& c : {Case{(dir.path() / "no-card").string(), "不存在"},
                          Case{dir.file("a.mp3").string(), "是文件，不是文件夹"}}) {
        for (const char* command : {"list", "export"}) {
            const auto outcome = runCli({command, c.root});
            EXPECT_EQ(outcome.code, kExitFailure) << command;
            EXPECT_TRUE(outcome.out.empty());
            EXPECT_NE(outcome.err.find(c.root), std::string::npos) << outcome.err;
            EXPECT_NE(outcome.err.find(c.says), std::string::npos) << outcome.err;
        }
    }
    // Export writes into the root, so this checks that it did not create the missing folder on its
    // way.
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "no-card"));
}

TEST(CommandLine, ExportThatCannotWriteFailsWithPathAndReason) {
    test::TempDir card;
    std::filesystem::create_directory(card.file("翠羽电媒曲目顺序表.txt"));  // taken by a folder
    const auto outcome = runCli({"export", card.path().string()});
    EXPECT_EQ(outcome.code, kExitFailure);
    // The path is printed on success alone.
    EXPECT_TRUE(outcome.out.empty());
    EXPECT_NE(outcome.err.find(card.path().string() + kSeparator + "翠羽电媒曲目顺序表.txt"),
              std::string::npos)
        << outcome.err;
    EXPECT_NE(outcome.err.find("无法创建文件"), std::string::npos) << outcome.err;
}

}  // namespace
}  // namespace cuiyu::cli
