// Feeds arbitrary bytes as a whole file to the APEv2 removal, on a card in memory. Beyond not
// crashing: the file never grows, a failed removal leaves it as it was, a removal keeps the
// bytes in front of the tag and an ID3v1 block that ended the file, and the file is closed
// again.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "tags/apev2/APEv2Library.h"
#include "tests/support/MemoryFileSystem.h"

using namespace cuiyu::apev2;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    cuiyu::test::MemoryFileSystem files;
    const std::string input(reinterpret_cast<const char*>(data), size);
    const std::u16string path = u"/card/track.mp3";
    files.addFile(path, input);

    const int result = RemoveAPEv2FromFile(path, files);
    const std::string after = files.bytes(path);
    if (!files.deleteFile(path)) {
        std::abort();  // the file was left open
    }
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
