// Feeds arbitrary bytes to the journal's parser as the lines of a journal, with the checksum line
// they call for appended, so that the parser behind the checksum is reached. Beyond not
// crashing: a journal taken holds only single-component names and reads back the same after
// being written again.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "orderwriter/Journal.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string bytes(reinterpret_cast<const char*>(data), size);
    char digits[9];
    std::snprintf(digits, sizeof digits, "%08x", cuiyu::journalChecksum(bytes));
    bytes += std::string("check ") + digits + "\n";
    const auto journal = cuiyu::parseJournal(bytes);
    if (!journal) {
        return 0;
    }
    for (const auto& track : journal->tracks) {
        if (!cuiyu::isSingleComponentName(track.oldName) ||
            !cuiyu::isSingleComponentName(track.newName)) {
            std::abort();  // a name that leads out of its folder was taken
        }
    }
    if (cuiyu::parseJournal(cuiyu::renderJournal(*journal)) != journal) {
        std::abort();  // written again, it reads back as another journal
    }
    return 0;
}
