#pragma once
// Whether the system lists the card's folders from its own memory, the newest entry first, rather
// than in the order their entries stand on the card (exfat-fuse until the card is mounted again,
// while it writes new entries first fit on the disk). Two empty files are made one after the other
// in the temporary folder and the folder is read: such a driver lists the newer first, both ahead
// of every other entry; a driver that lists the disk puts a one-slot entry made after another
// behind it. Such a driver lists every folder alike, so the small temporary folder answers for
// the root without reading it. A volume of another file system (tmpfs) keeps no order of its
// own to read: its listing is never taken for a driver's.

#include <string>

#include "platform/FileSystem.h"

namespace cuiyu {

struct ListingProbe {
    bool ok = true;  // false: a step failed (error, the first one)
    int error = 0;
    bool newestFirst = false;
};

// Leaves nothing behind when it succeeds; what a stopped probe leaves (kListingProbeNames) is
// cleared with the journal's files.
ListingProbe probeListing(FileSystem& fs, const std::u16string& deviceRoot,
                          const std::u16string& temporaryFolder);

}  // namespace cuiyu
