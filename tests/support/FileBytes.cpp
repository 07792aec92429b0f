/*
 * Reads and writes whole files as raw bytes, and runs shell command lines whose output and exit
 * status it collects through a pipe. File failures throw, while a command that cannot be started
 * gives empty output and status -1. The program lookup builds on the command runner and looks at
 * the exit status alone.
 */
#include "tests/support/FileBytes.h"

#include <stdio.h>
#ifndef _WIN32
#include <sys/wait.h>
#endif

#include <fstream>
#include <iterator>
#include <stdexcept>

namespace cuiyu::test {

std::string readBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw std::runtime_error("cannot read " + path.string());
    }
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeBytes(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        throw std::runtime_error("cannot write " + path.string());
    }
}

namespace {

#ifdef _WIN32
// cmd.exe runs the line; _pclose gives the exit code itself.
FILE* openPipe(const std::string& commandLine) {
    return ::_popen(commandLine.c_str(), "rb");
}
int closePipe(FILE* pipe) {
    return ::_pclose(pipe);
}
#else
FILE* openPipe(const std::string& commandLine) {
    return ::popen(commandLine.c_str(), "r");
}
int closePipe(FILE* pipe) {
    const int rc = ::pclose(pipe);
    // pclose gives a wait status, not the exit code: a shell that ended with exit 3 yields 3 here,
    // one killed by a signal yields -1.
    return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}
#endif

}  // namespace

std::string runCommand(const std::string& commandLine, int* status) {
    FILE* pipe = openPipe(commandLine);
    if (pipe == nullptr) {
        if (status != nullptr) {
            *status = -1;
        }
        return {};
    }
    std::string output;
    char buffer[4096];
    size_t n = 0;
    // Reads until the pipe ends before closing it, so a command with more output than the pipe
    // holds is not left blocked or cut off.
    while ((n = ::fread(buffer, 1, sizeof buffer, pipe)) > 0) {
        output.append(buffer, n);
    }
    const int rc = closePipe(pipe);
    if (status != nullptr) {
        *status = rc;
    }
    return output;
}

bool haveProgram(const std::string& name) {
    int status = 0;
#ifdef _WIN32
    runCommand("where " + name + " >NUL 2>&1", &status);
#else
    runCommand("command -v " + name + " >/dev/null 2>&1", &status);
#endif
    return status == 0;
}

}  // namespace cuiyu::test
