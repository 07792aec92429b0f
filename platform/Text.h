#pragma once
// UTF-16 is the program's text type in memory, as file names and titles are on the card's
// long-name entries; UTF-8 is only how the POSIX calls spell paths.

#include <string>
#include <string_view>

namespace cuiyu {

std::string toUtf8(std::u16string_view text);
// Malformed input becomes U+FFFD rather than failing: names come from the card as they are.
std::u16string fromUtf8(std::string_view bytes);
// Every byte becomes the character of the same code (ISO 8859-1).
std::u16string fromLatin1(std::string_view bytes);

// Lower-cases A-Z only, like the run-time library's LowerCase; the tests against ".mp3" and
// friends need nothing more.
std::u16string asciiLower(std::u16string_view text);
// Exact, case-sensitive substring test; an empty part occurs nowhere.
bool contains(std::u16string_view text, std::u16string_view part);

std::u16string toText(long long number);

}  // namespace cuiyu
