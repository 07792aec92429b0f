// Linux: a pinyin collation that cannot be had says why, in Chinese, and names what to install.

#include "platform/IcuPinyinCollation.h"

#include <gtest/gtest.h>

#include "platform/Text.h"

namespace cuiyu {
namespace {

TEST(IcuPinyinCollation, AMissingOrForeignLibraryIsToldNotUsed) {
    struct Case {
        const char* file;
        std::u16string says;
    };
    const Case cases[] = {
        {"libicui18n.so.0-not-installed", u"请安装 libicu"},
        {"libc.so.6", u"libc.so.6 缺少排序函数"},  // loads, but holds no collator
    };
    for (const Case& c : cases) {
        const PinyinCollationOpening opening = openIcuPinyinCollation(c.file);
        EXPECT_EQ(opening.collation, nullptr) << c.file;
        const std::string message = toUtf8(opening.message);
        EXPECT_EQ(message.rfind("无法使用拼音排序：", 0), 0u) << message;
        EXPECT_NE(opening.message.find(c.says), std::u16string::npos) << message;
    }
}

}  // namespace
}  // namespace cuiyu
