#pragma once
// Names as a card compares them. FAT's long names and exFAT match names without regard to letter
// case over the whole of Unicode's basic plane (exFAT by the up-case table on the volume, Windows
// by its own table), not only for ASCII: "1Äpfel.mp3" and "1äpfel.mp3" are one name there. The
// save asks this before it moves anything, so that a clash is found while nothing has changed.

#include <string>
#include <string_view>

namespace cuiyu {

// Each UTF-16 unit of the basic plane upper-cased by the simple (one-to-one) case mapping, as an
// up-case table does; surrogates and units without an upper case stay as they are.
std::u16string cardUpperCase(std::u16string_view name);

}  // namespace cuiyu
