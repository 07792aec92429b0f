#include "platform/CardCase.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <locale.h>
#include <wctype.h>
#endif

namespace cuiyu {

namespace {

bool isAscii(std::u16string_view text) {
    for (const char16_t c : text) {
        if (c >= 0x80) {
            return false;
        }
    }
    return true;
}

}  // namespace

std::u16string cardUpperCase(std::u16string_view name) {
    std::u16string upper(name);
    if (isAscii(name)) {
        for (char16_t& c : upper) {
            if (c >= u'a' && c <= u'z') {
                c = static_cast<char16_t>(c - u'a' + u'A');
            }
        }
        return upper;
    }
#ifdef _WIN32
    // The system's own table, the one its FAT and exFAT drivers compare names by.
    for (char16_t& c : upper) {
        if (c < 0xD800 || c > 0xDFFF) {
            WCHAR unit = static_cast<WCHAR>(c);
            if (LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, &unit, 1, &unit, 1, nullptr,
                              nullptr, 0) == 1) {
                c = static_cast<char16_t>(unit);
            }
        }
    }
#else
    // Unicode's case mappings as the C library's UTF-8 locale knows them; made once, never freed.
    static const locale_t unicode = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
    for (char16_t& c : upper) {
        if (c < 0xD800 || c > 0xDFFF) {
            const wint_t mapped = unicode ? towupper_l(c, unicode) : towupper(c);
            if (mapped <= 0xFFFF && (mapped < 0xD800 || mapped > 0xDFFF)) {
                c = static_cast<char16_t>(mapped);
            }
        }
    }
#endif
    return upper;
}

}  // namespace cuiyu
