/*
 * Wraps the standard streams in a Console and passes the command line to run(), whose result
 * becomes the exit code of the process.
 */
#include <istream>

#include "cli/CommandLine.h"
#include "platform/StandardStreams.h"

int main(int argc, char** argv) {
    using cuiyu::StandardStream;
    const std::vector<std::string> arguments = cuiyu::commandLineArguments(argc, argv);
    // These three must outlive console, which holds references to their streams.
    cuiyu::TextStream input(StandardStream::Input);
    cuiyu::TextStream output(StandardStream::Output);
    cuiyu::TextStream error(StandardStream::Error);
    // What was written is shown before a question waits for its answer.
    input.in().tie(&output.out());
    cuiyu::cli::Console console{input.in(), output.out(), error.out(),
                                cuiyu::isTerminal(StandardStream::Input),
                                cuiyu::isTerminal(StandardStream::Error)};
    return cuiyu::cli::run(arguments, console);
}
