#pragma once
// What the user is told when a save renamed every file it found but the folder did not keep the
// list order. On a FAT or exFAT card that is a fault worth an error box; on an ordinary folder
// (ext4, tmpfs, NTFS) no order can be kept at all, so the names are all the user can get and a
// warning says why.

#include <string>

#include "orderwriter/SaveJob.h"
#include "platform/FileSystem.h"

namespace cuiyu {

struct OrderNotKeptNotice {
    bool warning = false;  // false: an error box
    std::u16string message;
};

// For a report whose outcome is OrderNotKept; `format` is the device root's volume format. A
// format the system does not tell counts as a card.
OrderNotKeptNotice orderNotKeptNotice(const SaveReport& report, VolumeFormat format,
                                      const FileSystem& fs);

}  // namespace cuiyu
