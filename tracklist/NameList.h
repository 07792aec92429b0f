#pragma once
// Names in a message box, one a line: the first ten, and how many there are in all, so that a
// box about a card of two thousand tracks stays on the screen.

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace cuiyu {

inline constexpr std::size_t kNamesShown = 10;

// "\n  " and the line for each of the first ten items, then "\n  …（共N个）" when there are more.
std::u16string nameList(std::size_t count, const std::function<std::u16string(std::size_t)>& line);
// The names as they can be shown (displayText).
std::u16string nameList(const std::vector<std::u16string>& names);

}  // namespace cuiyu
