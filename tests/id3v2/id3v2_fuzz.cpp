// Feeds arbitrary bytes as a whole file to the ID3v2 removal, in a folder of its own on a card in
// memory. Beyond not crashing: the file never grows, a failed removal leaves it as it was, a
// removal from a plain file keeps the end of the file as it was, no temporary file is left
// behind and the file is closed again.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "tags/id3v2/ID3v2Library.h"
#include "tests/support/MemoryFileSystem.h"

using namespace cuiyu::id3v2;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // A folder of its own, so that a temporary file left behind shows.
    cuiyu::test::MemoryFileSystem files;
    const std::string input(reinterpret_cast<const char*>(data), size);
    const std::u16string path = u"/card/track.wav";
    files.addFile(path, input);

    const int result = ID3v2RemoveTag(path, files);
    const std::string after = files.bytes(path);
    if (files.order(u"/card").size() != 1) {
        std::abort();  // a temporary file was left behind
    }
    if (!files.deleteFile(path)) {
        std::abort();  // the file was left open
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
