#include "platform/CodePage.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <map>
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

// One converter per direction and code page for the thread's whole life: opening one costs
// more than converting a tag's five fields, and a listing converts them for every track. Each
// use starts from the initial shift state.
IconvHandle& converter(const std::string& to, const std::string& from) {
    thread_local std::map<std::pair<std::string, std::string>, std::unique_ptr<IconvHandle>>
        converters;
    auto& handle = converters[{to, from}];
    if (!handle) {
        handle = std::make_unique<IconvHandle>(to, from);
    }
    if (handle->valid()) {
        iconv(handle->get(), nullptr, nullptr, nullptr, nullptr);
    }
    return *handle;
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

std::u16string fromUtf16Le(const char* data, size_t size) {
    std::u16string text;
    text.reserve(size / 2);
    for (size_t i = 0; i + 1 < size; i += 2) {
        text += static_cast<char16_t>(static_cast<unsigned char>(data[i]) |
                                      (static_cast<unsigned char>(data[i + 1]) << 8));
    }
    return text;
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
    IconvHandle& cd = converter(iconvNameOfCodePage(codePage), "UTF-16LE");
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
    IconvHandle& cd = converter("UTF-16LE", iconvNameOfCodePage(codePage));
    if (!cd.valid()) {
        return fromLatin1(bytes);
    }
    std::string input(bytes);
    std::u16string out;
    std::vector<char> buffer(input.size() * 4 + 16);
    char* in = input.data();
    size_t inLeft = input.size();
    while (inLeft > 0) {
        char* dst = buffer.data();
        size_t dstLeft = buffer.size();
        const size_t rc = iconv(cd.get(), &in, &inLeft, &dst, &dstLeft);
        out += fromUtf16Le(buffer.data(), buffer.size() - dstLeft);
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
        iconv(cd.get(), nullptr, nullptr, nullptr, nullptr);
    }
    return out;
}

#endif

}  // namespace cuiyu
