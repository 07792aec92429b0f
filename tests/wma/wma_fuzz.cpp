// Feeds arbitrary bytes as a whole file to the WMA load, reads every held frame, and saves the
// held frames back into a copy. Beyond not crashing, a load must never change the file.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/Text.h"
#include "tags/wma/WMATagLibrary.h"

namespace {

std::filesystem::path workFile(const char* name) {
    return std::filesystem::temp_directory_path() /
           ("cuiyu-wma-fuzz-" + std::to_string(::getpid()) + "-" + name);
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
    const auto original = workFile("input.wma");
    const auto copy = workFile("copy.wma");
    writeFile(original, input);
    writeFile(copy, input);

    TWMATag tag;
    tag.LoadFromFile(cuiyu::fromUtf8(original.string()));
    if (readFile(original) != input) {
        std::abort();  // reading changed the file
    }
    for (const auto& frame : tag.Frames) {
        frame->GetAsText();
        tag.ValidatePictureFrame(frame->Index);
    }
    for (const char16_t* name : {g_wszWMTitle, g_wszWMAuthor, g_wszWMAlbumTitle, g_wszWMPicture}) {
        tag.ReadFrameByNameAsText(name);
    }
    tag.SetTextFrameText(g_wszWMTitle, u"翠羽");
    tag.SaveToFile(cuiyu::fromUtf8(copy.string()));
    TWMATag again;
    again.LoadFromFile(cuiyu::fromUtf8(copy.string()));

    std::filesystem::remove(original);
    std::filesystem::remove(copy);
    return 0;
}
