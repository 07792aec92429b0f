// POSIX: arguments and standard streams are bytes, passed on as they are.

#include <unistd.h>

#include <iostream>

#include "platform/StandardStreams.h"

namespace cuiyu {

std::vector<std::string> commandLineArguments(int argc, char** argv) {
    // With argc 0 both ends are argv, an empty range; a fixed argv + 1 would start past the end.
    return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
}

bool isTerminal(StandardStream stream) {
    // The enumerators 0, 1 and 2 are the POSIX descriptor numbers.
    return ::isatty(static_cast<int>(stream)) == 1;
}

TextStream::TextStream(StandardStream which) {
    switch (which) {
        case StandardStream::Input:
            in_ = std::make_unique<std::istream>(std::cin.rdbuf());
            break;
        case StandardStream::Output:
            out_ = std::make_unique<std::ostream>(std::cout.rdbuf());
            break;
        case StandardStream::Error:
            out_ = std::make_unique<std::ostream>(std::cerr.rdbuf());
            break;
    }
}

TextStream::~TextStream() {
    // out_ is null for Input. Destroying a std::ostream does not flush the buffer it borrowed, so
    // it is done here.
    if (out_) {
        out_->flush();
    }
}

std::istream& TextStream::in() {
    return *in_;
}

std::ostream& TextStream::out() {
    return *out_;
}

}  // namespace cuiyu
