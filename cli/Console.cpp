/*
 * Prints one-letter questions and draws a progress bar, both on console.err, which leaves
 * console.out to the commands' results. The bar keeps its state between show() calls, so it is
 * redrawn when the percentage changes or the last step is reached. Its destructor ends the line,
 * so a message meant for a line of its own has to wait until the bar is gone.
 */
#include "cli/Console.h"

#include <istream>
#include <ostream>

namespace cuiyu::cli {

std::optional<char> ask(Console& console, std::string_view question, std::string_view choices) {
    console.err << question << std::flush;
    std::string line;
    if (!std::getline(console.in, line)) {
        console.err << '\n';
        return std::nullopt;
    }
    const std::size_t first = line.find_first_not_of(" \t");
    if (first == std::string::npos) {
        return std::nullopt;
    }
    char answer = line[first];
    if (answer >= 'A' && answer <= 'Z') {
        answer = static_cast<char>(answer - 'A' + 'a');
    }
    // The character takes three bytes in UTF-8, so its first byte alone would match no choice.
    if (line.compare(first, 3, "是") == 0) {
        answer = 'y';
    }
    if (choices.find(answer) == std::string_view::npos) {
        return std::nullopt;
    }
    return answer;
}

ProgressBar::~ProgressBar() {
    if (drawn_) {
        console_.err << '\n' << std::flush;
    }
}

void ProgressBar::show(int done, int total) {
    if (!console_.errorIsTerminal || total <= 0) {
        return;
    }
    const int percent = static_cast<int>(100LL * done / total);
    // A redraw per percent is enough for the eye and keeps a slow terminal out of the save.
    if (percent == shownPercent_ && done != total) {
        return;
    }
    shownPercent_ = percent;
    constexpr int kWidth = 30;
    // With done from 0 to total this stays within 0 to 30; 50 of 200 gives 7.
    const int filled = static_cast<int>(static_cast<long long>(kWidth) * done / total);
    console_.err << "\r[" << std::string(static_cast<std::size_t>(filled), '#')
                 << std::string(static_cast<std::size_t>(kWidth - filled), '-') << "] " << done
                 << '/' << total << ' ' << percent << '%' << std::flush;
    drawn_ = true;
}

}  // namespace cuiyu::cli
