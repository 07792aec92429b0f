#include "platform/CodePage.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "platform/Text.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <iconv.h>
#endif

namespace cuiyu {

namespace {

#ifndef _WIN32
class IconvHandle {
  public:
    IconvHandle(const std::string& to, const std::string& from)
        : handle_(iconv_open(to.c_str(), from.c_str())) {}
    ~IconvHandle() {
        if (valid()) {
            iconv_close(handle_);
        }
    }
    IconvHandle(const IconvHandle&) = delete;
    IconvHandle& operator=(const IconvHandle&) = delete;
    bool valid() const { return handle_ != reinterpret_cast<iconv_t>(-1); }
    iconv_t get() const { return handle_; }

  private:
    iconv_t handle_;
};

enum class Direction { Encode, Decode };

// Decoding goes to glibc's own wide characters (UCS-4), which its converters reach in one step;
// UTF-16 would take a second one.
constexpr const char* kWideName = "WCHAR_T";

struct Converter {
    int codePage;
    Direction direction;
    std::unique_ptr<IconvHandle> handle;
    // Decoding reads bytes below 0x80 as themselves: true for nearly every code page, and
    // checked, since a few (UTF-7, HZ, EBCDIC) do not.
    bool asciiAsItself = false;
    bool stateless = false;  // no use can leave a shift state behind
};

bool decodesAsciiAsItself(IconvHandle& handle) {
    char ascii[0x80];
    for (int i = 0; i < 0x80; ++i) {
        ascii[i] = static_cast<char>(i);
    }
    wchar_t wide[0x80 + 1];
    char* in = ascii;
    size_t inLeft = sizeof ascii;
    char* out = reinterpret_cast<char*>(wide);
    size_t outLeft = sizeof wide;
    if (iconv(handle.get(), &in, &inLeft, &out, &outLeft) == static_cast<size_t>(-1) ||
        outLeft != sizeof(wchar_t)) {
        return false;
    }
    for (int i = 0; i < 0x80; ++i) {
        if (wide[i] != static_cast<wchar_t>(i)) {
            return false;
        }
    }
    return true;
}

// Code pages whose every character stands alone, with no shift state carried from one to the
// next: a conversion in them cannot leave the converter other than it found it. The rest
// (ISO-2022, HZ, UTF-7, the EBCDIC double-byte pages, any we do not know) is reset before use.
constexpr int kStatelessCodePages[] = {
    874,    // Thai
    932,    // Shift-JIS
    936,    // GBK
    949,    // Unified Hangul
    950,    // Big5
    1361,   // Johab
    54936,  // GB18030
    kCodePageUtf8,
    20127,  // ASCII
    437,    // DOS
    850,    // DOS Latin 1
    866,    // DOS Cyrillic
};

bool keepsNoShiftState(int codePage) {
    return std::find(std::begin(kStatelessCodePages), std::end(kStatelessCodePages), codePage) !=
               std::end(kStatelessCodePages) ||
           (codePage >= 1250 && codePage <= 1258) ||  // Windows
           (codePage >= 28591 && codePage <= 28605);  // ISO 8859
}

// One converter per direction and code page for the thread's whole life: opening one costs
// more than converting a tag's five fields, and a listing converts them for every track. Each
// use starts from the initial shift state.
Converter& converter(int codePage, Direction direction) {
    thread_local std::vector<Converter> converters;
    for (Converter& c : converters) {
        if (c.codePage == codePage && c.direction == direction) {
            if (c.handle->valid() && !c.stateless) {
                iconv(c.handle->get(), nullptr, nullptr, nullptr, nullptr);
            }
            return c;
        }
    }
    const std::string name = iconvNameOfCodePage(codePage);
    Converter c{codePage, direction,
                direction == Direction::Encode ? std::make_unique<IconvHandle>(name, "UTF-16LE")
                                               : std::make_unique<IconvHandle>(kWideName, name),
                false, keepsNoShiftState(codePage)};
    if (direction == Direction::Decode && c.handle->valid()) {
        c.asciiAsItself = decodesAsciiAsItself(*c.handle);
        iconv(c.handle->get(), nullptr, nullptr, nullptr, nullptr);
    }
    converters.push_back(std::move(c));
    return converters.back();
}

bool isAscii(std::string_view bytes) {
    return std::all_of(bytes.begin(), bytes.end(),
                       [](char b) { return static_cast<unsigned char>(b) < 0x80; });
}

std::string toUtf16Le(std::u16string_view text) {
    std::string bytes;
    bytes.reserve(text.size() * 2);
    for (char16_t c : text) {
        bytes += static_cast<char>(c & 0xFF);
        bytes += static_cast<char>(c >> 8);
    }
    return bytes;
}

#endif

#ifndef _WIN32
int codePageFromEnvironment() {
    const char* value = std::getenv("CUIYU_ANSI_CODEPAGE");
    if (value == nullptr || *value == '\0') {
        return kCodePageGbk;
    }
    char* end = nullptr;
    const long number = std::strtol(value, &end, 10);
    if (*end != '\0' || number <= 0 || number > 65535) {
        return kCodePageGbk;
    }
    IconvHandle probe(iconvNameOfCodePage(static_cast<int>(number)), "UTF-16LE");
    return probe.valid() ? static_cast<int>(number) : kCodePageGbk;
}
#endif

}  // namespace

int systemCodePage() {
#ifdef _WIN32
    return static_cast<int>(GetACP());
#else
    static const int codePage = codePageFromEnvironment();
    return codePage;
#endif
}

std::string iconvNameOfCodePage(int codePage) {
    switch (codePage) {
        case kCodePageUtf8:
            return "UTF-8";
        case 20127:
            return "ASCII";
        case 28591:
            return "ISO-8859-1";
        case 54936:
            return "GB18030";
        default:
            return "CP" + std::to_string(codePage);
    }
}

#ifdef _WIN32
std::string encodeCodePage(std::u16string_view text, int codePage) {
    if (text.empty()) {
        return {};
    }
    const auto* wide = reinterpret_cast<const wchar_t*>(text.data());
    const int length = static_cast<int>(text.size());
    const int size = WideCharToMultiByte(static_cast<UINT>(codePage), 0, wide, length, nullptr, 0,
                                         nullptr, nullptr);
    std::string out(static_cast<size_t>(std::max(size, 0)), '\0');
    WideCharToMultiByte(static_cast<UINT>(codePage), 0, wide, length, out.data(), size, nullptr,
                        nullptr);
    return out;
}

std::u16string decodeCodePage(std::string_view bytes, int codePage) {
    // A double-byte character cut off at the end is dropped, as on the other platforms.
    if (!bytes.empty() && codePage != kCodePageUtf8) {
        size_t i = 0;
        while (i < bytes.size()) {
            if (IsDBCSLeadByteEx(static_cast<UINT>(codePage), static_cast<BYTE>(bytes[i]))) {
                if (i + 1 == bytes.size()) {
                    bytes.remove_suffix(1);
                    break;
                }
                i += 2;
            } else {
                ++i;
            }
        }
    }
    if (bytes.empty()) {
        return {};
    }
    const int length = static_cast<int>(bytes.size());
    const int size =
        MultiByteToWideChar(static_cast<UINT>(codePage), 0, bytes.data(), length, nullptr, 0);
    std::u16string out(static_cast<size_t>(std::max(size, 0)), u'\0');
    MultiByteToWideChar(static_cast<UINT>(codePage), 0, bytes.data(), length,
                        reinterpret_cast<wchar_t*>(out.data()), size);
    return out;
}
#else
std::string encodeCodePage(std::u16string_view text, int codePage) {
    if (codePage == kCodePageUtf8) {
        return toUtf8(text);
    }
    if (text.empty()) {
        return {};
    }
    IconvHandle& cd = *converter(codePage, Direction::Encode).handle;
    if (!cd.valid()) {
        return std::string(text.size(), '?');
    }
    std::string input = toUtf16Le(text);
    std::string out;
    std::vector<char> buffer(input.size() * 2 + 16);
    char* in = input.data();
    size_t inLeft = input.size();
    while (inLeft > 0) {
        char* dst = buffer.data();
        size_t dstLeft = buffer.size();
        const size_t rc = iconv(cd.get(), &in, &inLeft, &dst, &dstLeft);
        out.append(buffer.data(), buffer.size() - dstLeft);
        if (rc != static_cast<size_t>(-1)) {
            break;
        }
        if (errno == E2BIG) {
            continue;
        }
        // EILSEQ or EINVAL: one character the code page cannot hold (a pair of surrogates
        // counts as one).
        size_t skip = 2;
        if (inLeft >= 4) {
            const auto unit =
                static_cast<unsigned char>(in[0]) | (static_cast<unsigned char>(in[1]) << 8);
            const auto next =
                static_cast<unsigned char>(in[2]) | (static_cast<unsigned char>(in[3]) << 8);
            if (unit >= 0xD800 && unit <= 0xDBFF && next >= 0xDC00 && next <= 0xDFFF) {
                skip = 4;
            }
        }
        skip = std::min(skip, inLeft);
        out += '?';
        in += skip;
        inLeft -= skip;
        iconv(cd.get(), nullptr, nullptr, nullptr, nullptr);
    }
    char* dst = buffer.data();
    size_t dstLeft = buffer.size();
    iconv(cd.get(), nullptr, nullptr, &dst, &dstLeft);
    out.append(buffer.data(), buffer.size() - dstLeft);
    return out;
}

std::u16string decodeCodePage(std::string_view bytes, int codePage) {
    if (codePage == kCodePageUtf8) {
        return fromUtf8(bytes);
    }
    if (bytes.empty()) {
        return {};
    }
    Converter& c = converter(codePage, Direction::Decode);
    if (!c.handle->valid()) {
        return fromLatin1(bytes);
    }
    if (c.asciiAsItself && isAscii(bytes)) {
        return std::u16string(bytes.begin(), bytes.end());
    }
    // iconv takes its input as char* but does not write to it.
    char* in = const_cast<char*>(bytes.data());
    size_t inLeft = bytes.size();
    std::u16string out;
    // glibc's wide characters are UCS-4 code points.
    static_assert(sizeof(wchar_t) == sizeof(char32_t));
    char32_t buffer[64];
    while (inLeft > 0) {
        char* dst = reinterpret_cast<char*>(buffer);
        size_t dstLeft = sizeof buffer;
        const size_t rc = iconv(c.handle->get(), &in, &inLeft, &dst, &dstLeft);
        appendUtf16(out, std::u32string_view(buffer, (sizeof buffer - dstLeft) / sizeof(char32_t)));
        if (rc != static_cast<size_t>(-1)) {
            break;
        }
        if (errno == E2BIG) {
            continue;
        }
        if (errno == EINVAL) {
            break;  // an incomplete character at the very end
        }
        out += u'\uFFFD';
        ++in;
        --inLeft;
        iconv(c.handle->get(), nullptr, nullptr, nullptr, nullptr);
    }
    return out;
}

#endif

}  // namespace cuiyu
