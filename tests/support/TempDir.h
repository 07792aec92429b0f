#pragma once
// A fresh folder under the system's temporary folder, removed with everything in it when the
// object goes. Tests change copies of fixtures in such a folder, never the fixtures.

#include <filesystem>
#include <string>
#include <string_view>

namespace cuiyu::test {

class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    // The folder as a device root: UTF-16, ending with the separator.
    std::u16string root() const;
    // `name` is UTF-8 and may hold subfolders ("cytempfile/a.mp3").
    std::filesystem::path file(const std::string& name) const;
    // Copies a fixture of tests/data into the folder (under `as`, or its own name).
    std::filesystem::path copyFixture(const std::string& fixture, const std::string& as = {}) const;

  private:
    std::filesystem::path path_;
};

std::filesystem::path fixturePath(const std::string& name);
// A path from UTF-8 text. A std::string path means the ANSI code page on Windows, where a
// Chinese name spelt in UTF-8 would come out garbled.
std::filesystem::path utf8Path(std::string_view name);

}  // namespace cuiyu::test
