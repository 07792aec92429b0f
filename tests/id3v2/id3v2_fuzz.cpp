// Feeds arbitrary bytes as a whole file to the ID3v2 removal, in a folder of its own. Beyond not
// crashing: the file never grows, a failed removal leaves it as it was, a removal from a plain
// file keeps the end of the file as it was, and no temporary file is left behind.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/Text.h"
#include "tags/id3v2/ID3v2Library.h"

namespace {

// A folder of this process's own, so that a temporary file left behind shows; removed at exit.
struct WorkFolder {
    WorkFolder()
        : path(std::filesystem::temp_directory_path() /
               ("cuiyu-id3v2-fuzz-" + std::to_string(::getpid()))) {
        std::filesystem::create_directories(path);
    }
    ~WorkFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    std::filesystem::path path;
};

const std::filesystem::path& workFolder() {
    static const WorkFolder folder;
    return folder.path;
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
    const auto path = workFolder() / "track.wav";
    writeFile(path, input);

    const int result = ID3v2RemoveTag(cuiyu::fromUtf8(path.string()));
    const std::string after = readFile(path);
    std::size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(workFolder())) {
        (void)entry;
        ++files;
    }
    std::filesystem::remove(path);
    if (files != 1) {
        std::abort();  // a temporary file was left behind
    }
    if (after.size() > input.size()) {
        std::abort();  // the file grew
    }
    if (result != ID3V2LIBRARY_SUCCESS && after != input) {
        std::abort();  // a failed removal changed the file
    }
    if (result == ID3V2LIBRARY_SUCCESS && input.compare(0, 3, "ID3") == 0 &&
        (after.size() + 10 > input.size() ||
         input.compare(input.size() - after.size(), after.size(), after) != 0)) {
        std::abort();  // a plain file must lose exactly a leading stretch of 10 bytes or more
    }
    return 0;
}
