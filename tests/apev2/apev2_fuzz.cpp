// Feeds arbitrary bytes as a whole file to the APEv2 removal. Beyond not crashing: the file
// never grows, a failed removal leaves it as it was, and a removal keeps the bytes in front of
// the tag and an ID3v1 block that ended the file.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "tags/apev2/APEv2Library.h"
#include "tests/support/ByteHelpers.h"
#include "tests/support/FileBytes.h"
#include "tests/support/TempDir.h"

using namespace cuiyu::apev2;

using cuiyu::test::readBytes;
using cuiyu::test::u16;
using cuiyu::test::writeBytes;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const cuiyu::test::TempDir dir;
    const std::string input(reinterpret_cast<const char*>(data), size);
    const auto path = dir.file("track.mp3");
    writeBytes(path, input);

    const int result = RemoveAPEv2FromFile(u16(path));
    const std::string after = readBytes(path);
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
