// Pinyin order through ICU's C collation API, from the system's ICU library loaded by name when
// first asked for. The ICU headers give the names: the library file of their version and the
// version-suffixed entry points (ucol_open is ucol_open_72 in ICU 72). The library stays loaded
// once loaded: ICU keeps the collation data it has read in caches of its own for the whole
// process, which unloading it would leave behind.

#include <dlfcn.h>
#include <unicode/ucol.h>
#include <unicode/uvernum.h>

#include <string>

#include "platform/IcuPinyinCollation.h"
#include "platform/Text.h"

#define CUIYU_ICU_STRING(x) #x
#define CUIYU_ICU_NAME(function) CUIYU_ICU_STRING(function)

namespace cuiyu {

namespace {

constexpr const char* kIcuLibrary = "libicui18n.so." U_ICU_VERSION_SHORT;

struct IcuEntries {
    decltype(&ucol_open) open = nullptr;
    decltype(&ucol_close) close = nullptr;
    decltype(&ucol_setAttribute) setAttribute = nullptr;
    decltype(&ucol_setReorderCodes) setReorderCodes = nullptr;
    decltype(&ucol_strcoll) strcoll = nullptr;
};

template <typename Entry>
bool find(void* library, const char* name, Entry& entry) {
    entry = reinterpret_cast<Entry>(::dlsym(library, name));
    return entry != nullptr;
}

class IcuPinyinCollation final : public PinyinCollation {
  public:
    IcuPinyinCollation(const IcuEntries& entries, UCollator* collator)
        : entries_(entries), collator_(collator) {}
    ~IcuPinyinCollation() override { entries_.close(collator_); }
    IcuPinyinCollation(const IcuPinyinCollation&) = delete;
    IcuPinyinCollation& operator=(const IcuPinyinCollation&) = delete;

    int compare(std::u16string_view a, std::u16string_view b) const override {
        return entries_.strcoll(collator_, a.data(), static_cast<int32_t>(a.size()), b.data(),
                                static_cast<int32_t>(b.size()));
    }

  private:
    IcuEntries entries_;
    UCollator* collator_;
};

PinyinCollationOpening failure(std::u16string reason) {
    return {nullptr, u"无法使用拼音排序：" + reason};
}

}  // namespace

PinyinCollationOpening openPinyinCollation() {
    return openIcuPinyinCollation(kIcuLibrary);
}

PinyinCollationOpening openIcuPinyinCollation(const char* libraryFile) {
    void* library = ::dlopen(libraryFile, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        const char* error = ::dlerror();
        return failure(u"载入 ICU 库失败（" + fromUtf8(error ? error : libraryFile) +
                       u"），请安装 libicu" + fromUtf8(U_ICU_VERSION_SHORT) + u"。");
    }
    IcuEntries icu;
    if (!find(library, CUIYU_ICU_NAME(ucol_open), icu.open) ||
        !find(library, CUIYU_ICU_NAME(ucol_close), icu.close) ||
        !find(library, CUIYU_ICU_NAME(ucol_setAttribute), icu.setAttribute) ||
        !find(library, CUIYU_ICU_NAME(ucol_setReorderCodes), icu.setReorderCodes) ||
        !find(library, CUIYU_ICU_NAME(ucol_strcoll), icu.strcoll)) {
        return failure(u"ICU 库 " + fromUtf8(libraryFile) + u" 缺少排序函数。");
    }
    UErrorCode status = U_ZERO_ERROR;
    UCollator* collator = icu.open("zh@collation=pinyin", &status);
    // A fallback to the root collation would order Chinese by code, not by pinyin.
    if (U_FAILURE(status) || status == U_USING_DEFAULT_WARNING || collator == nullptr) {
        if (collator != nullptr) {
            icu.close(collator);
        }
        return failure(u"ICU 库中没有中文（拼音）排序规则。");
    }
    // Numbers by value; secondary strength looks past letter case; no script reordering, so
    // that digits and Latin letters come before Chinese, as on Windows (ICU's zh puts Chinese
    // first).
    icu.setAttribute(collator, UCOL_NUMERIC_COLLATION, UCOL_ON, &status);
    icu.setAttribute(collator, UCOL_STRENGTH, UCOL_SECONDARY, &status);
    const int32_t noReordering[] = {UCOL_REORDER_CODE_NONE};
    icu.setReorderCodes(collator, noReordering, 1, &status);
    if (U_FAILURE(status)) {
        icu.close(collator);
        return failure(u"ICU 排序规则设置失败（错误 " +
                       fromUtf8(std::to_string(static_cast<int>(status))) + u"）。");
    }
    return {std::make_unique<IcuPinyinCollation>(icu, collator), {}};
}

}  // namespace cuiyu
