#include "platform/ErrorText.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include "platform/FileSystem.h"
#include "platform/Text.h"

namespace cuiyu {
namespace {

// Chinese boxes get Chinese reasons, every one with its code. The native file system speaks
// errno on POSIX; its Windows codes are checked in windows_file_system_test.
#ifndef _WIN32
TEST(ErrorText, CommonSystemReasonsAreChineseWithTheCode) {
    struct Case {
        int code;
        std::u16string text;
    };
    const Case cases[] = {
        {EACCES, u"权限不足（错误 13）"},
        {EPERM, u"权限不足（错误 1）"},
        {EROFS, u"内存卡为只读（错误 30）"},
        {ENOSPC, u"空间不足（错误 28）"},
        {ENOENT, u"文件不存在（错误 2）"},
        {EBUSY, u"设备忙（错误 16）"},
        {EIO, u"读写错误（内存卡可能已拔出）（错误 5）"},
        {EEXIST, u"文件已存在（错误 17）"},
        {ENAMETOOLONG, u"文件名太长（错误 36）"},
        {EINVAL, u"参数无效（错误 22）"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(nativeFileSystem().errorText(c.code), c.text) << c.code;
    }
}

#endif

TEST(ErrorText, OtherReasonsKeepTheSystemsTextAndTheCode) {
#ifndef _WIN32
    EXPECT_EQ(nativeFileSystem().errorText(EXDEV),
              fromUtf8(std::strerror(EXDEV)) + u"（错误 " + toText(EXDEV) + u"）");
#endif
    EXPECT_EQ(errorMessage(1234, ErrorCodeKind::Windows, u"系统的说明"),
              u"系统的说明（错误 1234）");
}

TEST(ErrorText, WindowsCodesGetTheSameChineseReasons) {
    struct Case {
        int code;  // GetLastError values
        std::u16string_view reason;
    };
    const Case cases[] = {
        {5, u"权限不足"},
        {19, u"内存卡为只读"},
        {112, u"空间不足"},
        {39, u"空间不足"},
        {2, u"文件不存在"},
        {3, u"文件不存在"},
        {80, u"文件已存在"},
        {183, u"文件已存在"},
        {206, u"文件名太长"},
        {87, u"参数无效"},
        {170, u"设备忙"},
        {32, u"设备忙"},
        {21, u"读写错误（内存卡可能已拔出）"},
        {1117, u"读写错误（内存卡可能已拔出）"},
        {1234, u""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(chineseReason(c.code, ErrorCodeKind::Windows), c.reason) << c.code;
    }
    EXPECT_EQ(errorMessage(19, ErrorCodeKind::Windows, u"The media is write protected."),
              u"内存卡为只读（错误 19）");
}

}  // namespace
}  // namespace cuiyu
