// save --recursive, save --folders and recover --recursive through the command line on
// temporary folders: every folder saved by the same rule and reported on its own, a refusal in
// any folder leaving every folder as it was. (The order on a real FAT volume is the FAT test's
// business: ext4 and tmpfs keep no entry order.)

#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

#include "cli/CommandLine.h"
#include "cli/Commands.h"
#include "orderwriter/CardLayout.h"
#include "orderwriter/Journal.h"
#include "platform/Text.h"
#include "tests/support/FileBytes.h"
#include "tests/support/TempDir.h"

namespace cuiyu::cli {
namespace {

namespace fs = std::filesystem;
using Names = std::set<std::string>;

struct Outcome {
    int code;
    std::string out;
    std::string err;
};

Outcome runCli(const std::vector<std::string>& arguments) {
    std::ostringstream out, err;
    const int code = run(arguments, out, err);
    return {code, out.str(), err.str()};
}

std::vector<std::string> snapshot(const fs::path& folder) {
    std::vector<std::string> entries;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (entry.is_directory()) {
            entries.push_back(name + "/");
            for (const auto& inside : snapshot(entry.path())) {
                entries.push_back(name + "/" + inside);
            }
        } else {
            entries.push_back(name + "=" + test::readBytes(entry.path()));
        }
    }
    std::sort(entries.begin(), entries.end());
    return entries;
}

Names namesIn(const fs::path& folder) {
    Names names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

std::string separator() {
    return toUtf8(std::u16string(1, kPathSeparator));
}

// card: b.wav, a.wav, 10鸟/ (d.wav, c.wav), 2鸟/ (e.wav, 深/ (g.wav))
class CardCommandsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        for (const char* name :
             {"b.wav", "a.wav", "10鸟/d.wav", "10鸟/c.wav", "2鸟/e.wav", "2鸟/深/g.wav"}) {
            fs::create_directories(card.file(name).parent_path());
            test::writeBytes(card.file(name), std::string("RIFF audio of ") + name);
        }
        root = card.path().string();
    }
    std::string folder(const std::string& relative) const {
        return root + separator() + relative + (relative.empty() ? "" : separator());
    }

    test::TempDir card;
    std::string root;
};

TEST(CardCommands, OptionsThatDoNotGoTogetherAreUsageErrors) {
    const std::vector<std::string> cases[] = {
        {"save", "/tmp", "--recursive", "--order", "/dev/null"},  // one folder's names only
        {"save", "/tmp", "--json"},                               // --json is the card's report
        {"save", "/tmp", "--folders", "middle"},
        {"save", "/tmp", "--folders"},
        {"recover", "/tmp", "--json"},
    };
    for (const auto& arguments : cases) {
        const Outcome outcome = runCli(arguments);
        EXPECT_EQ(outcome.code, kExitUsage) << arguments.back();
        EXPECT_FALSE(outcome.err.empty());
    }
}

// The worst of the documented codes: failed, then an order not kept, then an order not read
// back, then tracks left out, then done.
TEST(CardCommands, TheWorstExitCodeWins) {
    const int order[] = {kExitOk, kExitTracksLeftOut, kExitListingDistrusted, kExitOrderNotKept,
                         kExitFailure};
    for (std::size_t i = 0; i < std::size(order); ++i) {
        for (std::size_t j = 0; j < std::size(order); ++j) {
            EXPECT_EQ(worstExitCode(order[i], order[j]), order[std::max(i, j)])
                << order[i] << " and " << order[j];
        }
    }
}

TEST_F(CardCommandsTest, DryRunPlansEveryFolderAndChangesNothing) {
    const auto before = snapshot(card.path());
    struct Case {
        std::vector<std::string> extra;
        std::string rootPlan;  // the card's own block
    };
    const Case cases[] = {
        {{"--sort", "file", "--natural"},
         "-\t2鸟/\t2鸟/\n-\t10鸟/\t10鸟/\n1\ta.wav\t1a.wav\n2\tb.wav\t2b.wav\n"},
        {{"--sort", "file:desc", "--folders", "last", "--keep-names"},
         "1\tb.wav\tb.wav\n2\ta.wav\ta.wav\n-\t10鸟/\t10鸟/\n-\t2鸟/\t2鸟/\n"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> arguments = {"save", root, "--recursive", "--dry-run"};
        arguments.insert(arguments.end(), c.extra.begin(), c.extra.end());
        const Outcome outcome = runCli(arguments);
        ASSERT_EQ(outcome.code, kExitOk) << outcome.err;
        const std::string rootHeader = "# " + folder("") + "\n";
        EXPECT_EQ(outcome.out.find(rootHeader + c.rootPlan), 0u) << outcome.out;
        // Each folder before its sub-folders.
        const std::size_t birds10 = outcome.out.find("# " + folder("10鸟") + "\n");
        const std::size_t birds2 = outcome.out.find("# " + folder("2鸟") + "\n");
        const std::size_t deep = outcome.out.find("# " + folder("2鸟" + separator() + "深") + "\n");
        EXPECT_NE(birds10, std::string::npos);
        EXPECT_LT(birds2, deep);
        EXPECT_NE(deep, std::string::npos);
    }
    EXPECT_EQ(snapshot(card.path()), before);
}

TEST_F(CardCommandsTest, SavesEveryFolderAndReportsEachOne) {
    const Outcome outcome =
        runCli({"save", root, "--recursive", "--sort", "file", "--natural", "--yes", "--json"});
    EXPECT_TRUE(outcome.code == kExitOk || outcome.code == kExitOrderNotKept) << outcome.err;
    EXPECT_EQ(namesIn(card.path()), (Names{"1a.wav", "2b.wav", "10鸟", "2鸟"}));
    EXPECT_EQ(namesIn(card.file("10鸟")), (Names{"1c.wav", "2d.wav"}));
    EXPECT_EQ(namesIn(card.file("2鸟")), (Names{"1e.wav", "深"}));
    EXPECT_EQ(namesIn(card.file("2鸟/深")), (Names{"1g.wav"}));
    EXPECT_EQ(test::readBytes(card.file("10鸟/2d.wav")), "RIFF audio of 10鸟/d.wav");

    const auto report = nlohmann::json::parse(outcome.out);
    ASSERT_EQ(report.size(), 4u);
    int worst = kExitOk;
    std::set<std::string> folders;
    for (const auto& entry : report) {
        folders.insert(entry.at("folder").get<std::string>());
        const int code = entry.at("exit").get<int>();
        worst = worstExitCode(worst, code);
        const std::string result = entry.at("result").get<std::string>();
        EXPECT_EQ(result == "verified", code == kExitOk) << result;
        EXPECT_TRUE(result == "verified" || result == "order-not-kept") << result;
        EXPECT_EQ(result == "order-not-kept", !entry.at("outOfPlace").empty()) << entry.dump();
        EXPECT_TRUE(entry.at("missing").empty());
    }
    EXPECT_EQ(worst, outcome.code);
    EXPECT_EQ(folders, (std::set<std::string>{folder(""), folder("10鸟"), folder("2鸟"),
                                              folder("2鸟" + separator() + "深")}));

    // A second time, as text: a line per folder, each with its result.
    const Outcome again = runCli({"save", root, "--recursive", "--sort", "file", "--yes"});
    std::istringstream lines(again.out);
    int count = 0;
    for (std::string line; std::getline(lines, line); ++count) {
        EXPECT_NE(line.find('\t'), std::string::npos) << line;
    }
    EXPECT_EQ(count, 4);
}

TEST_F(CardCommandsTest, ARefusalInOneFolderChangesNoFolderAndNamesIt) {
    test::writeBytes(card.file("2鸟/深/cytempfile"), "a file under the temporary folder's name");
    const auto before = snapshot(card.path());
    const Outcome outcome = runCli({"save", root, "--recursive", "--sort", "file", "--yes"});
    EXPECT_EQ(outcome.code, kExitFailure);
    EXPECT_NE(outcome.err.find("文件夹 " + folder("2鸟" + separator() + "深")), std::string::npos)
        << outcome.err;
    EXPECT_EQ(snapshot(card.path()), before);
}

// A folder other than a device root is a root like any other.
TEST_F(CardCommandsTest, AnyFolderIsARootAndFoldersCanBeOrderedWithoutRecursion) {
    Outcome outcome = runCli({"save", folder("10鸟"), "--sort", "file", "--yes"});
    EXPECT_TRUE(outcome.code == kExitOk || outcome.code == kExitOrderNotKept) << outcome.err;
    EXPECT_EQ(namesIn(card.file("10鸟")), (Names{"1c.wav", "2d.wav"}));
    EXPECT_EQ(namesIn(card.path()), (Names{"a.wav", "b.wav", "10鸟", "2鸟"}));

    // --folders alone: the root's own sub-folders among its tracks, nothing inside them.
    outcome = runCli({"save", root, "--folders", "last", "--sort", "file", "--dry-run"});
    // Folders by name in natural order, also where the tracks are not.
    EXPECT_EQ(outcome.out, "1\ta.wav\t1a.wav\n2\tb.wav\t2b.wav\n-\t2鸟/\t2鸟/\n-\t10鸟/\t10鸟/\n");
    outcome = runCli({"save", root, "--folders", "first", "--sort", "file", "--yes"});
    EXPECT_TRUE(outcome.code == kExitOk || outcome.code == kExitOrderNotKept) << outcome.err;
    EXPECT_EQ(namesIn(card.path()), (Names{"1a.wav", "2b.wav", "10鸟", "2鸟"}));
    EXPECT_EQ(namesIn(card.file("2鸟")), (Names{"e.wav", "深"}));
}

// An interrupted folder below the root: the save refuses the card and sends the user to the
// card's recovery, which finds the folder and finishes it.
TEST_F(CardCommandsTest, AnInterruptedFolderIsFoundAndFinishedByTheCardsRecovery) {
    const fs::path deep = card.file("2鸟/深");
    Journal journal;
    journal.tracks = {{1, 0, u"g.wav", u"1g.wav"}};
    fs::create_directory(deep / "cytempfile");
    ASSERT_TRUE(
        writeJournal(nativeFileSystem(), fromUtf8((deep / "cytempfile").string()), journal));
    fs::rename(deep / "g.wav", deep / "cytempfile" / toUtf8(scratchName(0)));

    Outcome outcome = runCli({"save", root, "--recursive", "--sort", "file", "--yes"});
    EXPECT_EQ(outcome.code, kExitFailure);
    EXPECT_NE(outcome.err.find("recover " + root + " --recursive"), std::string::npos)
        << outcome.err;
    EXPECT_NE(outcome.err.find(folder("2鸟" + separator() + "深")), std::string::npos);

    outcome = runCli({"recover", root, "--recursive"});  // no terminal to choose at
    EXPECT_EQ(outcome.code, kExitUsage);
    EXPECT_TRUE(fs::exists(deep / "cytempfile"));

    outcome = runCli({"recover", root, "--recursive", "--finish", "--json"});
    EXPECT_TRUE(outcome.code == kExitOk || outcome.code == kExitOrderNotKept) << outcome.err;
    const auto report = nlohmann::json::parse(outcome.out);
    ASSERT_EQ(report.size(), 1u);
    EXPECT_EQ(report[0].at("folder"), folder("2鸟" + separator() + "深"));
    EXPECT_EQ(report[0].at("result"), "recovered");
    EXPECT_EQ(namesIn(deep), Names{"1g.wav"});

    outcome = runCli({"recover", root, "--recursive"});
    EXPECT_EQ(outcome.code, kExitOk);
    EXPECT_EQ(outcome.out, "没有需要恢复的内容\n");
}

// At a terminal, each interrupted folder is asked about on its own, one after the other, and
// each question says what its save does: the deep folder's save kept the names.
TEST_F(CardCommandsTest, AtATerminalEachInterruptedFolderIsAskedAbout) {
    const auto interrupt = [](const fs::path& folder, const std::u16string& name, bool keepNames) {
        Journal journal;
        journal.keepNames = keepNames;
        journal.tracks = {{1, 0, name, keepNames ? name : u"1" + name}};
        fs::create_directory(folder / "cytempfile");
        ASSERT_TRUE(
            writeJournal(nativeFileSystem(), fromUtf8((folder / "cytempfile").string()), journal));
        fs::rename(folder / toUtf8(name), folder / "cytempfile" / toUtf8(scratchName(0)));
    };
    interrupt(card.file("10鸟"), u"c.wav", false);
    interrupt(card.file("2鸟/深"), u"g.wav", true);

    std::istringstream in("f\nu\n");
    std::ostringstream out, err;
    Console console{in, out, err, true, false};
    const int code = run({"recover", root, "--recursive"}, console);
    EXPECT_TRUE(code == kExitOk || code == kExitOrderNotKept) << err.str();
    const std::string questions = err.str();
    const std::size_t first = questions.find("文件夹 " + folder("10鸟") + " 有一次没有完成的保存");
    const std::size_t second =
        questions.find("文件夹 " + folder("2鸟" + separator() + "深") + " 有一次没有完成的保存");
    ASSERT_NE(first, std::string::npos) << questions;
    ASSERT_NE(second, std::string::npos) << questions;
    const std::string renamed = "完成保存：曲目按新的顺序改为新文件名";
    const std::string kept = "完成保存：曲目按新的顺序排列，文件名不变";
    const std::string birdsQuestion =
        questions.substr(first, second > first ? second - first : std::string::npos);
    const std::string deepQuestion =
        questions.substr(second, first > second ? first - second : std::string::npos);
    EXPECT_NE(birdsQuestion.find(renamed), std::string::npos) << questions;
    EXPECT_EQ(birdsQuestion.find(kept), std::string::npos) << questions;
    EXPECT_NE(deepQuestion.find(kept), std::string::npos) << questions;
    // The sub-folders come in the root's directory order, which this folder's system chooses:
    // the first asked is finished, the second undone.
    const bool birdsFirst = first < second;
    EXPECT_EQ(namesIn(card.file("10鸟")),
              (birdsFirst ? Names{"1c.wav", "d.wav"} : Names{"c.wav", "d.wav"}));
    EXPECT_EQ(namesIn(card.file("2鸟/深")), Names{"g.wav"});
}

}  // namespace
}  // namespace cuiyu::cli
