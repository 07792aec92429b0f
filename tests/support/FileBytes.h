#pragma once
// Whole-file helpers for tests that look at bytes.

#include <filesystem>
#include <string>

namespace cuiyu::test {

std::string readBytes(const std::filesystem::path& path);
void writeBytes(const std::filesystem::path& path, const std::string& bytes);
// Runs a shell command line; returns its standard output, and its exit status in *status.
std::string runCommand(const std::string& commandLine, int* status = nullptr);
bool haveProgram(const std::string& name);

}  // namespace cuiyu::test
