#pragma once
// The "system code page": the legacy single- or double-byte encoding in which ID3v1 texts and
// the order list are stored. On Windows it is the ANSI code page; elsewhere it is a setting
// (environment variable CUIYU_ANSI_CODEPAGE, a Windows code page number) whose default is 936
// (GBK), because the players' owners write their ID3v1 tags in GBK.

#include <string>
#include <string_view>

namespace cuiyu {

inline constexpr int kCodePageGbk = 936;
inline constexpr int kCodePageUtf8 = 65001;

int systemCodePage();

// Characters the code page lacks become its default character '?'.
std::string encodeCodePage(std::u16string_view text, int codePage);
// Bytes that form no character become U+FFFD; a character cut off at the very end of the
// input (a double-byte character whose trail byte was truncated away) is dropped.
std::u16string decodeCodePage(std::string_view bytes, int codePage);

inline std::string ansiEncode(std::u16string_view text) {
    return encodeCodePage(text, systemCodePage());
}
inline std::u16string ansiDecode(std::string_view bytes) {
    return decodeCodePage(bytes, systemCodePage());
}

// The iconv name of a Windows code page number ("CP936", "UTF-8", ...).
std::string iconvNameOfCodePage(int codePage);

}  // namespace cuiyu
