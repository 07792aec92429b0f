#pragma once
// The command line and the standard streams of a command-line program, as UTF-8 text on every
// platform. On POSIX the bytes pass as they are. On Windows the arguments are read as UTF-16 and
// never pass through the ANSI code page (a Chinese folder name survives on any system locale); a
// console is written and read in UTF-16 (WriteConsoleW, ReadConsoleW), so Chinese shows right
// whatever the console's code page; a file or pipe gets the UTF-8 bytes unchanged, with "\n"
// line ends as on Linux (the stream is switched to binary: no CR is added).

#include <iosfwd>
#include <memory>
#include <streambuf>
#include <string>
#include <vector>

namespace cuiyu {

// The program's arguments without the program name, UTF-8 (POSIX: the bytes as given, which
// pathFromBytes takes apart; Windows: from the UTF-16 command line, lone surrogates as U+FFFD).
std::vector<std::string> commandLineArguments(int argc, char** argv);

enum class StandardStream { Input = 0, Output = 1, Error = 2 };

// Whether the stream is a terminal (a console on Windows): questions and progress bars are for
// people only.
bool isTerminal(StandardStream stream);

// A standard stream as a C++ stream of UTF-8 text. Holds no state of the process beyond the
// stream's mode; flushes when it goes.
class TextStream {
  public:
    explicit TextStream(StandardStream which);
    ~TextStream();
    TextStream(const TextStream&) = delete;
    TextStream& operator=(const TextStream&) = delete;

    std::istream& in();   // only for StandardStream::Input
    std::ostream& out();  // only for Output and Error

  private:
    std::unique_ptr<std::streambuf> console_;  // null where the stream's own bytes serve
    std::unique_ptr<std::istream> in_;
    std::unique_ptr<std::ostream> out_;
};

}  // namespace cuiyu
