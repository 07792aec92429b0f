#pragma once
// The command-line front end: each command runs the same core job as the window does.

#include <iosfwd>
#include <string>
#include <vector>

namespace cuiyu::cli {

enum ExitCode { kExitOk = 0, kExitFailure = 1, kExitUsage = 2 };

// Runs one command line (arguments without the program name) and returns the exit code.
int run(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err);

}  // namespace cuiyu::cli
