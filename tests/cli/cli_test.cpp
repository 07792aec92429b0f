#include "cli/CommandLine.h"

#include <gtest/gtest.h>

#include <sstream>

namespace cuiyu::cli {
namespace {

struct Outcome {
    int code;
    std::string out;
    std::string err;
};

Outcome runCli(std::vector<std::string> arguments) {
    std::ostringstream out, err;
    const int code = run(arguments, out, err);
    return {code, out.str(), err.str()};
}

TEST(CommandLine, VersionAndHelp) {
    const auto version = runCli({"--version"});
    EXPECT_EQ(version.code, kExitOk);
    EXPECT_EQ(version.out.rfind("cuiyu-order ", 0), 0u);
    const auto help = runCli({"--help"});
    EXPECT_EQ(help.code, kExitOk);
    EXPECT_NE(help.out.find("drives"), std::string::npos);
}

TEST(CommandLine, UsageErrorsExitWithTwo) {
    struct Case {
        std::vector<std::string> arguments;
    };
    const Case cases[] = {{{}}, {{"frobnicate"}}, {{"drives", "extra"}}};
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
    while (std::getline(lines, line)) {
        EXPECT_FALSE(line.empty());
        EXPECT_EQ(line.back(), '/');
    }
}

}  // namespace
}  // namespace cuiyu::cli
