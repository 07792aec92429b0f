// Feeds arbitrary bytes as a whole file to the APEv2 removal. Beyond not crashing: the file
// never grows, a failed removal leaves it as it was, and a removal keeps the bytes in front of
// the tag and an ID3v1 block that ended the file.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/Text.h"
#include "tags/apev2/APEv2Library.h"

namespace {

std::filesystem::path workFile() {
    return std::filesystem::temp_directory_path() /
           ("cuiyu-apev2-fuzz-" + std::to_string(::getpid()) + ".mp3");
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
    const auto path = workFile();
    writeFile(path, input);

    const int result = RemoveAPEv2FromFile(cuiyu::fromUtf8(path.string()));
    const std::string after = readFile(path);
    std::filesystem::remove(path);
    if (after.size() > input.size()) {
        std::abort();  // the file grew
    }
    if (result != APEV2LIBRARY_SUCCESS) {
        if (after != input) {
            std::abort();  // a failed removal changed the file
        }
        return 0;
    }
    const bool id3v1 = input.size() >= 128 && input.compare(input.size() - 128, 3, "TAG") == 0;
    const std::size_t kept = after.size() - (id3v1 ? 128 : 0);
    if (after.size() + 32 > input.size() || input.compare(0, kept, after, 0, kept) != 0 ||
        (id3v1 && after.compare(kept, 128, input, input.size() - 128, 128) != 0)) {
        std::abort();  // the removal changed what it had to keep, or cut less than a footer
    }
    return 0;
}
