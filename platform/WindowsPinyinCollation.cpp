// Pinyin order through the system's own comparison for zh-CN, whose default sort is by
// pronunciation: numbers by value, letter case looked past.

#include <windows.h>

#include <string>

#include "platform/PinyinCollation.h"
#include "platform/Text.h"

namespace cuiyu {

namespace {

constexpr const wchar_t* kLocale = L"zh-CN";
constexpr DWORD kFlags = LINGUISTIC_IGNORECASE | SORT_DIGITSASNUMBERS;

int compareWith(std::u16string_view a, std::u16string_view b) {
    return CompareStringEx(kLocale, kFlags, reinterpret_cast<const wchar_t*>(a.data()),
                           static_cast<int>(a.size()), reinterpret_cast<const wchar_t*>(b.data()),
                           static_cast<int>(b.size()), nullptr, nullptr, 0);
}

class WindowsPinyinCollation final : public PinyinCollation {
  public:
    int compare(std::u16string_view a, std::u16string_view b) const override {
        // CSTR_LESS_THAN 1, CSTR_EQUAL 2, CSTR_GREATER_THAN 3; the opening has made sure the
        // call works for this locale and these flags.
        return compareWith(a, b) - CSTR_EQUAL;
    }
};

}  // namespace

PinyinCollationOpening openPinyinCollation() {
    // A system without the locale or the flags (before Windows 7) fails every call alike.
    if (compareWith(u"2", u"10") == 0) {
        return {nullptr, u"无法使用拼音排序：这台电脑的系统不支持中文（zh-CN）排序（错误 " +
                             fromUtf8(std::to_string(GetLastError())) + u"）。"};
    }
    return {std::make_unique<WindowsPinyinCollation>(), {}};
}

}  // namespace cuiyu
