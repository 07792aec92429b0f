#pragma once
// The few things the commands ask of a person at a terminal: a yes/no or one-letter answer, and
// a progress bar redrawn in place.

#include <optional>
#include <string>
#include <string_view>

#include "cli/CommandLine.h"

namespace cuiyu::cli {

// Shows `question` on the error stream and reads one line. The answer's first character, lower-
// cased, when it is one of `choices`; nullopt for anything else or the end of the input.
std::optional<char> ask(Console& console, std::string_view question, std::string_view choices);

// A bar with the steps done, the steps in all and the percentage, redrawn with "\r" on the error
// stream when it is a terminal; silent otherwise.
class ProgressBar {
  public:
    explicit ProgressBar(Console& console) : console_(console) {}
    ~ProgressBar();
    ProgressBar(const ProgressBar&) = delete;
    ProgressBar& operator=(const ProgressBar&) = delete;

    void show(int done, int total);

  private:
    Console& console_;
    int shownPercent_ = -1;
    bool drawn_ = false;
};

}  // namespace cuiyu::cli
