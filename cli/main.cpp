#include <iostream>

#include "cli/CommandLine.h"

int main(int argc, char** argv) {
    std::vector<std::string> arguments(argv + 1, argv + argc);
    return cuiyu::cli::run(arguments, std::cout, std::cerr);
}
