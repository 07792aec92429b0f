#pragma once
// UTF-16 is the program's text type in memory, as file names and titles are on the card's
// long-name entries; UTF-8 is only how the POSIX calls spell paths.

#include <string>
#include <string_view>
#include <vector>

namespace cuiyu {

std::string toUtf8(std::u16string_view text);
// toUtf8's bytes appended to `out`.
void appendUtf8(std::string& out, std::u16string_view text);
// Malformed input becomes U+FFFD rather than failing: names come from the card as they are.
std::u16string fromUtf8(std::string_view bytes);

// POSIX paths are bytes, mostly UTF-8; a card written by another system may hold names in GBK.
// Each byte that is no part of valid UTF-8 becomes the unpaired surrogate U+DC00 + byte (U+DC80 to
// U+DCFF) and turns back into that byte on the way out, so such a name can still be listed,
// renamed and deleted. Other unpaired surrogates go out as U+FFFD.
std::u16string pathFromBytes(std::string_view bytes);
std::string pathToBytes(std::u16string_view path);
// pathToBytes's bytes in place of `out`'s, in its room: a caller that spells many names keeps one.
void assignPathBytes(std::string& out, std::u16string_view path);
// A text for the user's eyes: every unpaired surrogate (the carried bytes above) as U+FFFD.
std::u16string displayText(std::u16string_view text);
// Whether displayText gives the text back as it is; true at least for every text without
// surrogates, which is nearly every text.
bool displaysAsItIs(std::u16string_view text);
// Every byte becomes the character of the same code (ISO 8859-1).
std::u16string fromLatin1(std::string_view bytes);
// Appends the characters, each above U+FFFF as a surrogate pair.
void appendUtf16(std::u16string& out, std::u32string_view codePoints);

// The length of the longest start of `bytes` that ends on a whole UTF-8 sequence: what a writer
// that converts as it goes may hand on, keeping a character cut by the buffer's end for later.
std::size_t completeUtf8Length(std::string_view bytes);

// Text files of names (an order file, an order list), read alike by every reader of them.
// Whether the bytes are UTF-8 as the standard has it: no overlong form, no surrogate, nothing past
// U+10FFFF, no sequence cut off. Text in another code page can hold such bytes (GBK "怼" is ED A1).
bool isUtf8(std::string_view bytes);
// The bytes after a leading UTF-8 byte-order mark, or all of them; `marked` tells which.
std::string_view withoutByteOrderMark(std::string_view bytes, bool* marked = nullptr);
// The lines of a text: each ends at LF, a CR just before it going with it; a last line without
// LF counts. Line n (counted from 1) is element n - 1.
std::vector<std::u16string_view> textLines(std::u16string_view text);

// Upper-cases every letter with a one-unit upper case (ß stays), as Windows compares attribute
// names without regard to case: the system's own mapping there, the C.UTF-8 locale's elsewhere.
std::u16string unicodeUpper(std::u16string_view text);

// Lower-cases A-Z only, like the run-time library's LowerCase; the tests against ".mp3" and
// friends need nothing more.
std::u16string asciiLower(std::u16string_view text);
// Exact, case-sensitive substring test; an empty part occurs nowhere.
bool contains(std::u16string_view text, std::u16string_view part);

std::u16string toText(long long number);

}  // namespace cuiyu
