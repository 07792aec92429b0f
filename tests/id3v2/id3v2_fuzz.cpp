// Feeds arbitrary bytes as a whole file to the ID3v2 removal, in a folder of its own. Beyond not
// crashing: the file never grows, a failed removal leaves it as it was, a removal from a plain
// file keeps the end of the file as it was, and no temporary file is left behind.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "tags/id3v2/ID3v2Library.h"
#include "tests/support/ByteHelpers.h"
#include "tests/support/FileBytes.h"
#include "tests/support/TempDir.h"

using namespace cuiyu::id3v2;

using cuiyu::test::readBytes;
using cuiyu::test::u16;
using cuiyu::test::writeBytes;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // A folder of its own, so that a temporary file left behind shows.
    static const cuiyu::test::TempDir dir;
    const std::string input(reinterpret_cast<const char*>(data), size);
    const auto path = dir.file("track.wav");
    writeBytes(path, input);

    const int result = ID3v2RemoveTag(u16(path));
    const std::string after = readBytes(path);
    const std::size_t files = cuiyu::test::namesIn(dir.path()).size();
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
