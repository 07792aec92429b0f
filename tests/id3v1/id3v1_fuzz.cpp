// Feeds arbitrary bytes as a whole file to the ID3v1 reader and, on a copy, to the removal, on
// a card in memory. Beyond not crashing, the removal must keep every byte in front of what it
// cuts, and every file must be closed again.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "tags/id3v1/ID3v1Library.h"
#include "tests/support/MemoryFileSystem.h"

using namespace cuiyu::id3v1;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    cuiyu::test::MemoryFileSystem files;
    const std::string input(reinterpret_cast<const char*>(data), size);
    const std::u16string original = u"/card/input.mp3";
    const std::u16string copy = u"/card/copy.mp3";
    files.addFile(original, input);
    files.addFile(copy, input);

    TID3v1Tag tag;
    tag.LoadFromFile(original, files);
    if (files.bytes(original) != input) {
        std::abort();  // reading changed the file
    }

    const int result = ID3v1RemoveTag(copy, files);
    const std::string after = files.bytes(copy);
    if (!files.deleteFile(original) || !files.deleteFile(copy)) {
        std::abort();  // a file was left open
    }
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
