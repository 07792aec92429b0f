#pragma once
// The command-line front end: each command runs the same core job as the window does.

#include <iosfwd>
#include <string>
#include <vector>

namespace cuiyu::cli {

enum ExitCode {
    kExitOk = 0,
    kExitFailure = 1,
    kExitUsage = 2,         // wrong arguments, or a question asked where nobody can answer it
    kExitOrderNotKept = 3,  // save: every file has its new name, but not every one its place
    // Done and the order right, but tracks were left out: save, tags not rewritten; recover,
    // journaled tracks not found on the card. They are named on standard error.
    kExitTracksLeftOut = 4,
    // save, recover: every file has its new name and was placed in order, but this computer's
    // listing of the card runs newest first, so the order could not be read back.
    kExitListingDistrusted = 5,
};

// Where a command reads answers and writes its results, and whether a person is at it.
struct Console {
    std::istream& in;
    std::ostream& out;
    std::ostream& err;
    bool inputIsTerminal = false;  // questions may be asked on `in`
    bool errorIsTerminal = false;  // a progress bar may be drawn on `err`
};

// Runs one command line (arguments without the program name) and returns the exit code.
int run(const std::vector<std::string>& arguments, Console& console);
// The same without a terminal: nothing is asked, no progress is drawn.
int run(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err);

}  // namespace cuiyu::cli
