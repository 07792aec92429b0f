// save --sort … --pinyin: the plan of a dry run in pinyin order, on a temporary card.

#include <gtest/gtest.h>

#include <sstream>

#include "cli/CommandLine.h"
#include "platform/Text.h"
#include "tests/support/FileBytes.h"
#include "tests/support/TempDir.h"

namespace cuiyu::cli {
namespace {

using Names = std::vector<std::string>;

struct Outcome {
    int code;
    std::string out;
    std::string err;
};

// The two false flags say that no terminal is there: nobody can be asked to confirm, and no
// progress bar is drawn. A save therefore needs --dry-run or --yes.
Outcome runCli(const std::vector<std::string>& arguments) {
    std::istringstream in;
    std::ostringstream out, err;
    Console console{in, out, err, false, false};
    const int code = run(arguments, console);
    return {code, out.str(), err.str()};
}

class PinyinSaveTest : public ::testing::Test {
  protected:
    void SetUp() override {
        for (const char* name : {"03画眉.mp3", "10号竹鸡.wav", "Zebra finch.wav", "01八哥.mp3",
                                 "红嘴蓝鹊.wav", "2号竹鸡.wav", "斑鸠.wav", "白头鹎.mp3"}) {
            test::writeBytes(card.file(name), std::string("audio of ") + name);
        }
    }

    // The old names of a dry run's plan, in its order.
    Names planned(const std::vector<std::string>& options) {
        // A dry run changes nothing on the card, so one test can ask for several plans in turn.
        std::vector<std::string> arguments = {"save", card.path().string(), "--dry-run"};
        arguments.insert(arguments.end(), options.begin(), options.end());
        const Outcome outcome = runCli(arguments);
        EXPECT_EQ(outcome.code, kExitOk) << outcome.err;
        Names old;
        std::istringstream lines(outcome.out);
        for (std::string line; std::getline(lines, line);) {
            const auto first = line.find('\t');
            // A plan line holds number, old name and new name. In "1\tc.wma\t1c.wma" the TABs
            // stand at 1 and 7, so 7 - 1 - 1 = 5 characters from position 2 give "c.wma".
            old.push_back(line.substr(first + 1, line.find('\t', first + 1) - first - 1));
        }
        return old;
    }

    test::TempDir card;
};

TEST_F(PinyinSaveTest, SortsFileNamesByPinyinBothWays) {
    // 01八哥 stands at "ba" and 03画眉 at "hua", their numbers left aside, while 2号 and 10号 stand at
    // "hao", between "ban" and "hong", with 2 before 10.
    const Names ascending = {"Zebra finch.wav", "01八哥.mp3",   "白头鹎.mp3",   "斑鸠.wav",
                             "2号竹鸡.wav",     "10号竹鸡.wav", "红嘴蓝鹊.wav", "03画眉.mp3"};
    EXPECT_EQ(planned({"--sort", "file", "--pinyin"}), ascending);
    EXPECT_EQ(planned({"--sort", "file:desc", "--pinyin"}),
              Names(ascending.rbegin(), ascending.rend()));
    // Pinyin order reads numbers by value already.
    EXPECT_EQ(planned({"--sort", "file", "--pinyin", "--natural"}), ascending);
    // The plain sort is not pinyin order.
    EXPECT_NE(planned({"--sort", "file"}), ascending);
}

TEST_F(PinyinSaveTest, PinyinWithoutASortIsAUsageError) {
    // Without --yes, a save with no terminal ends in the usage code as well; the check that the
    // message names --sort tells the two refusals apart.
    const Outcome outcome = runCli({"save", card.path().string(), "--pinyin", "--yes"});
    EXPECT_EQ(outcome.code, kExitUsage);
    EXPECT_NE(outcome.err.find("--sort"), std::string::npos) << outcome.err;
}

}  // namespace
}  // namespace cuiyu::cli
