#pragma once
// The two limits of a card's root that a save must meet before its first move: the length of
// each new name, and the directory slots the new names need (a FAT12/FAT16 root has a fixed
// number, 224 or 512). The room is measured by taking it: a mounted file system tells no free
// slots, but it refuses a file it has no room for. Placeholders made first hold the slots the
// new names need beyond the old ones; they go again just before pass 1, and FAT's first fit
// hands their slots to the tracks.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/FileSystem.h"

namespace cuiyu {

// FAT's limit for a long name, in UTF-16 units.
inline constexpr std::size_t kLongestNameUnits = 255;

// Directory slots a name takes in a FAT folder: one for a short (8.3) name, else one more per
// 13 UTF-16 units of its long name.
std::size_t directorySlots(std::u16string_view name);

struct NameLengthCheck {
    std::vector<std::u16string> tooLong;   // over 255 units or over the byte limit
    std::optional<std::size_t> byteLimit;  // the file system's, where it tells one
};
NameLengthCheck checkNameLengths(FileSystem& fs, const std::u16string& folder,
                                 const std::vector<std::u16string>& names);

// Slots the new names need beyond what the old names free (0 when they need no more).
std::size_t extraSlots(const std::vector<std::u16string>& oldNames,
                       const std::vector<std::u16string>& newNames);

class RootRoom {
  public:
    RootRoom(FileSystem& fs, std::u16string deviceRoot) : fs_(fs), root_(std::move(deviceRoot)) {}
    ~RootRoom() { release(); }
    RootRoom(const RootRoom&) = delete;
    RootRoom& operator=(const RootRoom&) = delete;

    enum class Outcome { Held, Full, Failed };
    // Makes placeholders of `largest` slots each until they take `slots` slots or more. A
    // best effort: where the root's free slots lie after pass 1 no mounted file system tells,
    // so a root the check passes may still fail a move in pass 2 (the journal covers that).
    Outcome hold(std::size_t slots, std::size_t largest);
    // Deletes the placeholders; false when one could not go (lastError() tells why).
    bool release();
    int error() const { return error_; }

  private:
    FileSystem& fs_;
    std::u16string root_;
    std::vector<std::u16string> held_;
    int error_ = 0;
};

}  // namespace cuiyu
