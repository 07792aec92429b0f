#pragma once
// The words for a failed file operation in the user's error boxes. The boxes are Chinese, and the
// system's own texts are not (Linux's are English whatever the locale), so every reason a user can
// meet with the files of a card gets Chinese words, and any other code is a "系统错误". The code
// follows in every case, for whoever has to look further: "内存卡为只读（错误 30）".

#include <string>
#include <string_view>

namespace cuiyu {

// Which system's codes: errno values, or Win32 GetLastError values.
enum class ErrorCodeKind { Posix, Windows };

// The Chinese reason for a code of the table, or empty for the others.
std::u16string_view chineseReason(int code, ErrorCodeKind kind);

// The Chinese reason (or else "系统错误") followed by "（错误 code）". Code 0 (no system error
// was told) gives "原因不明" alone, never the system's "Success".
std::u16string errorMessage(int code, ErrorCodeKind kind);

}  // namespace cuiyu
