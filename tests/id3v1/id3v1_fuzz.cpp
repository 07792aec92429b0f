// Feeds arbitrary bytes as a whole file to the ID3v1 reader and, on a copy, to the removal.
// Beyond not crashing, the removal must keep every byte in front of what it cuts.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "tags/id3v1/ID3v1Library.h"
#include "tests/support/ByteHelpers.h"
#include "tests/support/FileBytes.h"
#include "tests/support/TempDir.h"

using namespace cuiyu::id3v1;

using cuiyu::test::readBytes;
using cuiyu::test::u16;
using cuiyu::test::writeBytes;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const cuiyu::test::TempDir dir;
    const std::string input(reinterpret_cast<const char*>(data), size);
    const auto original = dir.file("input.mp3");
    const auto copy = dir.file("copy.mp3");
    writeBytes(original, input);
    writeBytes(copy, input);

    TID3v1Tag tag;
    tag.LoadFromFile(u16(original));
    if (readBytes(original) != input) {
        std::abort();  // reading changed the file
    }

    const int result = ID3v1RemoveTag(u16(copy));
    const std::string after = readBytes(copy);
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
