#pragma once
// The real cuiyu-order program run as a script runs it, for the tests on real volumes.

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

}  // namespace cuiyu::test
