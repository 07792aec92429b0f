// Feeds arbitrary bytes as a whole file to the ID3v1 reader and, on a copy, to the removal.
// Beyond not crashing, the removal must keep every byte in front of what it cuts.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/Text.h"
#include "tags/id3v1/ID3v1Library.h"

namespace {

// Files of this process in the temporary folder, removed after every input.
std::filesystem::path workFile(const char* name) {
    return std::filesystem::temp_directory_path() /
           ("cuiyu-id3v1-fuzz-" + std::to_string(::getpid()) + "-" + name);
}

void writeFile(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    const auto original = workFile("input.mp3");
    const auto copy = workFile("copy.mp3");
    writeFile(original, input);
    writeFile(copy, input);

    TID3v1Tag tag;
    tag.LoadFromFile(cuiyu::fromUtf8(original.string()));
    if (readFile(original) != input) {
        std::abort();  // reading changed the file
    }

    const int result = ID3v1RemoveTag(cuiyu::fromUtf8(copy.string()));
    const std::string after = readFile(copy);
    std::filesystem::remove(original);
    std::filesystem::remove(copy);
    if (result == ID3V1LIBRARY_SUCCESS) {
        if (after.size() + ID3V1TAGSIZE > input.size() ||
            input.compare(0, after.size(), after) != 0) {
            std::abort();  // the removal cut too little or changed bytes in front of the tag
        }
    } else if (after != input) {
        std::abort();  // a failed removal changed the file
    }
    return 0;
}
