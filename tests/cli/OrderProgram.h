#pragma once
// The real cuiyu-order program run as a script runs it, for the tests on real volumes.

#include <sstream>
#include <string>
#include <vector>

#include "tests/support/FileBytes.h"
#include "tests/support/TempDir.h"

namespace cuiyu::test {

struct Outcome {
    int code = -1;
    std::string out;
    std::string err;
};

// The program with `arguments`, standard input from /dev/null (no terminal).
inline Outcome runOrder(const std::vector<std::string>& arguments) {
    TempDir streams;
    std::string line = "'" CUIYU_ORDER_PROGRAM "'";
    for (const auto& argument : arguments) {
        line += " '" + argument + "'";  // no test argument holds a quote
    }
    line += " </dev/null 2>'" + streams.file("err").string() + "'";
    Outcome outcome;
    outcome.out = runCommand(line, &outcome.code);
    outcome.err = readBytes(streams.file("err"));
    return outcome;
}

// The names a `list` gives (its second column), in its order.
inline std::vector<std::string> listedNames(const std::string& listing) {
    std::vector<std::string> names;
    std::istringstream lines(listing);
    for (std::string line; std::getline(lines, line);) {
        const auto tab = line.find('\t');
        names.push_back(line.substr(tab + 1, line.find('\t', tab + 1) - tab - 1));
    }
    return names;
}

}  // namespace cuiyu::test
