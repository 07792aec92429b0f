#include "platform/Text.h"

#include <algorithm>

#ifdef _WIN32
#include <windows.h>
#else
#include <locale>
#endif

namespace cuiyu {

namespace {

char* putUtf8(char* out, char32_t cp) {
    if (cp < 0x80) {
        *out++ = static_cast<char>(cp);
    } else if (cp < 0x800) {
        *out++ = static_cast<char>(0xC0 | (cp >> 6));
        *out++ = static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        *out++ = static_cast<char>(0xE0 | (cp >> 12));
        *out++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        *out++ = static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        *out++ = static_cast<char>(0xF0 | (cp >> 18));
        *out++ = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        *out++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        *out++ = static_cast<char>(0x80 | (cp & 0x3F));
    }
    return out;
}

char16_t* putUtf16(char16_t* out, char32_t cp) {
    if (cp < 0x10000) {
        *out++ = static_cast<char16_t>(cp);
    } else {
        cp -= 0x10000;
        *out++ = static_cast<char16_t>(0xD800 + (cp >> 10));
        *out++ = static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    }
    return out;
}

// An unpaired surrogate: what UTF-8 cannot carry.
bool isSurrogate(char32_t c) {
    return c >= 0xD800 && c <= 0xDFFF;
}

constexpr char32_t kEscapeBase = 0xDC00;

bool isEscapedByte(char32_t c) {
    return c >= kEscapeBase + 0x80 && c <= kEscapeBase + 0xFF;
}

// escapeBytes: the carried bytes of pathFromBytes go out as themselves. Returns the end of the
// bytes written from `out` on, which has room for three bytes a unit.
char* putEncodedUtf8(char* out, std::u16string_view text, bool escapeBytes) {
    for (size_t i = 0; i < text.size(); ++i) {
        char32_t cp = text[i];
        if (cp < 0x80) {
            *out++ = static_cast<char>(cp);
            continue;
        }
        if (!isSurrogate(cp)) {
            out = putUtf8(out, cp);
            continue;
        }
        if (cp <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (escapeBytes && isEscapedByte(cp)) {
            *out++ = static_cast<char>(cp - kEscapeBase);
            continue;
        } else {
            cp = 0xFFFD;
        }
        out = putUtf8(out, cp);
    }
    return out;
}

// Every name and tag of a listing passes through here, and the listing's output gets them
// without a string of their own. A short text is spelt on the stack and appended: growing the
// string to the worst case first would clear bytes only to write over them.
void appendEncodedUtf8(std::string& out, std::u16string_view text, bool escapeBytes) {
    constexpr std::size_t kShort = 256;
    if (text.size() <= kShort) {
        char bytes[kShort * 3];
        out.append(bytes, static_cast<size_t>(putEncodedUtf8(bytes, text, escapeBytes) - bytes));
        return;
    }
    const std::size_t start = out.size();
    out.resize(start + text.size() * 3);
    char* const end = putEncodedUtf8(out.data() + start, text, escapeBytes);
    out.resize(static_cast<size_t>(end - out.data()));
}

std::string encodeUtf8(std::u16string_view text, bool escapeBytes) {
    std::string out;
    appendEncodedUtf8(out, text, escapeBytes);
    return out;
}

// escapeBytes: a byte that is no part of valid UTF-8 becomes U+DC00 + byte rather than U+FFFD.
std::u16string decodeUtf8(std::string_view bytes, bool escapeBytes) {
    // No byte gives more than one UTF-16 unit: a four-byte sequence gives two. A name (at most
    // 255 bytes) is decoded on the stack and then copied at its exact length: a listing keeps
    // one for every track.
    constexpr std::size_t kShort = 256;
    char16_t shortUnits[kShort];
    std::u16string longUnits;
    if (bytes.size() > kShort) {
        longUnits.resize(bytes.size());
    }
    char16_t* const begin = bytes.size() > kShort ? longUnits.data() : shortUnits;
    char16_t* end = begin;
    const auto invalid = [&](unsigned char byte) {
        *end++ = escapeBytes ? static_cast<char16_t>(kEscapeBase + byte) : u'\uFFFD';
    };
    const auto* const in = reinterpret_cast<const unsigned char*>(bytes.data());
    size_t i = 0;
    while (i < bytes.size()) {
        const unsigned char b0 = in[i];
        // ASCII and three-byte sequences (every Chinese character) first: nearly every name.
        if (b0 < 0x80) {
            *end++ = b0;
            ++i;
            continue;
        }
        if ((b0 & 0xF0) == 0xE0 && i + 2 < bytes.size() && (in[i + 1] & 0xC0) == 0x80 &&
            (in[i + 2] & 0xC0) == 0x80) {
            const auto cp = static_cast<char32_t>(((b0 & 0x0F) << 12) | ((in[i + 1] & 0x3F) << 6) |
                                                  (in[i + 2] & 0x3F));
            if (cp >= 0x800 && !isSurrogate(cp)) {
                *end++ = static_cast<char16_t>(cp);
                i += 3;
                continue;
            }
        }
        // The rest, and whatever the fast path above turned down, byte by byte.
        int extra = 0;
        char32_t cp = 0;
        char32_t min = 0;
        if ((b0 & 0xE0) == 0xC0) {
            extra = 1, cp = b0 & 0x1F, min = 0x80;
        } else if ((b0 & 0xF0) == 0xE0) {
            extra = 2, cp = b0 & 0x0F, min = 0x800;
        } else if ((b0 & 0xF8) == 0xF0) {
            extra = 3, cp = b0 & 0x07, min = 0x10000;
        } else {
            invalid(b0);
            ++i;
            continue;
        }
        bool ok = i + static_cast<size_t>(extra) < bytes.size();
        for (int k = 1; ok && k <= extra; ++k) {
            const auto b = static_cast<unsigned char>(bytes[i + k]);
            if ((b & 0xC0) != 0x80) {
                ok = false;
            } else {
                cp = (cp << 6) | (b & 0x3F);
            }
        }
        if (!ok || cp < min || cp > 0x10FFFF || isSurrogate(cp)) {
            invalid(b0);
            ++i;
            continue;
        }
        end = putUtf16(end, cp);
        i += static_cast<size_t>(extra) + 1;
    }
    if (begin == shortUnits) {
        return std::u16string(begin, end);
    }
    longUnits.resize(static_cast<size_t>(end - begin));
    return longUnits;
}

}  // namespace

std::string toUtf8(std::u16string_view text) {
    return encodeUtf8(text, false);
}

void appendUtf8(std::string& out, std::u16string_view text) {
    appendEncodedUtf8(out, text, false);
}

std::u16string fromUtf8(std::string_view bytes) {
    return decodeUtf8(bytes, false);
}

bool isUtf8(std::string_view bytes) {
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto b0 = static_cast<unsigned char>(bytes[i]);
        std::size_t length = 0;
        if (b0 < 0x80) {
            length = 1;
        } else if (b0 >= 0xC2 && b0 <= 0xDF) {
            length = 2;
        } else if (b0 >= 0xE0 && b0 <= 0xEF) {
            length = 3;
        } else if (b0 >= 0xF0 && b0 <= 0xF4) {
            length = 4;
        } else {
            return false;
        }
        if (i + length > bytes.size()) {
            return false;
        }
        for (std::size_t k = 1; k < length; ++k) {
            if ((static_cast<unsigned char>(bytes[i + k]) & 0xC0) != 0x80) {
                return false;
            }
        }
        const auto b1 = static_cast<unsigned char>(length > 1 ? bytes[i + 1] : 0);
        if ((b0 == 0xE0 && b1 < 0xA0) || (b0 == 0xED && b1 > 0x9F) || (b0 == 0xF0 && b1 < 0x90) ||
            (b0 == 0xF4 && b1 > 0x8F)) {
            return false;
        }
        i += length;
    }
    return true;
}

std::string_view withoutByteOrderMark(std::string_view bytes, bool* marked) {
    const bool mark = bytes.starts_with("\xEF\xBB\xBF");
    if (marked != nullptr) {
        *marked = mark;
    }
    return mark ? bytes.substr(3) : bytes;
}

std::vector<std::u16string_view> textLines(std::u16string_view text) {
    std::vector<std::u16string_view> lines;
    while (!text.empty()) {
        const std::size_t end = text.find(u'\n');
        std::u16string_view line = text.substr(0, end);
        text.remove_prefix(end == std::u16string_view::npos ? text.size() : end + 1);
        if (!line.empty() && line.back() == u'\r') {
            line.remove_suffix(1);
        }
        lines.push_back(line);
    }
    return lines;
}

std::u16string pathFromBytes(std::string_view bytes) {
    return decodeUtf8(bytes, true);
}

std::string pathToBytes(std::u16string_view path) {
    return encodeUtf8(path, true);
}

void assignPathBytes(std::string& out, std::u16string_view path) {
    out.clear();
    appendEncodedUtf8(out, path, true);
}

bool displaysAsItIs(std::u16string_view text) {
    return std::none_of(text.begin(), text.end(), [](char16_t unit) { return isSurrogate(unit); });
}

std::u16string displayText(std::u16string_view text) {
    if (displaysAsItIs(text)) {
        return std::u16string(text);
    }
    return fromUtf8(toUtf8(text));
}

#ifdef _WIN32

std::u16string unicodeUpper(std::u16string_view text) {
    std::u16string upper(text);
    CharUpperBuffW(reinterpret_cast<wchar_t*>(upper.data()), static_cast<DWORD>(upper.size()));
    return upper;
}

#else

namespace {

const std::ctype<wchar_t>& unicodeCase() {
    static const std::locale locale = [] {
        for (const char* name : {"C.UTF-8", "C.utf8", "en_US.UTF-8"}) {
            try {
                return std::locale(name);
            } catch (...) {
            }
        }
        return std::locale::classic();
    }();
    return std::use_facet<std::ctype<wchar_t> >(locale);
}

std::u16string unicodeUpperOf(std::u16string_view text) {
    const std::ctype<wchar_t>& facet = unicodeCase();
    std::u16string upper(text);
    for (char16_t& unit : upper) {
        if (unit < 0xD800 || unit > 0xDFFF) {
            // wchar_t has 16 bits on Windows and 32 elsewhere.
            const auto mapped = static_cast<long>(facet.toupper(static_cast<wchar_t>(unit)));
            if (mapped >= 0 && mapped <= 0xFFFF && (mapped < 0xD800 || mapped > 0xDFFF)) {
                unit = static_cast<char16_t>(mapped);
            }
        }
    }
    return upper;
}

}  // namespace

std::u16string unicodeUpper(std::u16string_view text) {
    return unicodeUpperOf(text);
}

#endif

std::size_t completeUtf8Length(std::string_view bytes) {
    // Only the last three bytes can belong to a sequence still missing its end.
    const std::size_t stop = bytes.size() > 3 ? bytes.size() - 3 : 0;
    for (std::size_t i = bytes.size(); i > stop; --i) {
        const auto byte = static_cast<unsigned char>(bytes[i - 1]);
        if ((byte & 0xC0) == 0x80) {
            continue;  // a continuation byte: its lead lies further back
        }
        const std::size_t needed = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
        // A lead byte whose sequence is not all there yet (0xF8 and up lead nothing: let them go).
        return (byte < 0xF8 && bytes.size() - (i - 1) < needed) ? i - 1 : bytes.size();
    }
    return bytes.size();
}

void appendUtf16(std::u16string& out, std::u32string_view codePoints) {
    // Counted first, so that the string grows by exactly what is written: a short text stays in
    // the string's own small room, a longer one gets one allocation.
    std::size_t units = codePoints.size();
    for (const char32_t codePoint : codePoints) {
        units += codePoint > 0xFFFF ? 1 : 0;
    }
    const std::size_t start = out.size();
    out.resize(start + units);
    char16_t* end = out.data() + start;
    for (const char32_t codePoint : codePoints) {
        end = putUtf16(end, codePoint);
    }
}

std::u16string fromLatin1(std::string_view bytes) {
    std::u16string out;
    out.reserve(bytes.size());
    for (char c : bytes) {
        out += static_cast<char16_t>(static_cast<unsigned char>(c));
    }
    return out;
}

std::u16string asciiLower(std::u16string_view text) {
    std::u16string out(text);
    for (auto& c : out) {
        if (c >= u'A' && c <= u'Z') {
            c = static_cast<char16_t>(c + (u'a' - u'A'));
        }
    }
    return out;
}

bool contains(std::u16string_view text, std::u16string_view part) {
    return !part.empty() && text.find(part) != std::u16string_view::npos;
}

std::u16string toText(long long number) {
    const std::string s = std::to_string(number);
    return std::u16string(s.begin(), s.end());
}

}  // namespace cuiyu
