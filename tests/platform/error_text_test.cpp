#include "platform/ErrorText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <span>
#include <utility>

#include "platform/FileSystem.h"
#include "platform/Text.h"

namespace cuiyu {
namespace {

struct Reason {
    int code;
    std::u16string_view reason;
};

// What a user can meet with the files of a card, in errno numbering.
const Reason kPosixReasons[] = {
    {EACCES, u"权限不足"},
    {EPERM, u"权限不足"},
    {EROFS, u"内存卡为只读"},
    {ENOSPC, u"空间不足"},
    {ENOENT, u"文件不存在"},
    {EBUSY, u"设备忙"},
    {EIO, u"读写错误（内存卡可能已拔出）"},
    {ENXIO, u"读写错误（内存卡可能已拔出）"},
    {EEXIST, u"文件已存在"},
    {ENAMETOOLONG, u"文件名太长"},
    {EINVAL, u"参数无效"},
    {ELOOP, u"文件是链接，不予改动"},
    {EMLINK, u"文件有多个硬链接，不予改动"},
    {EMFILE, u"打开的文件太多，请关闭一些程序后再试"},
    {ENFILE, u"打开的文件太多，请关闭一些程序后再试"},
    {EISDIR, u"这是一个文件夹，不是文件"},
    {ENOTDIR, u"路径中有一项不是文件夹"},
    {ENOTEMPTY, u"文件夹不是空的"},
    {EXDEV, u"不能在不同的磁盘之间移动"},
    {ETXTBSY, u"文件正被其他程序使用"},
    {EFBIG, u"文件太大"},
    {EAGAIN, u"资源暂时不可用，请稍后再试"},
    {EWOULDBLOCK, u"资源暂时不可用，请稍后再试"},
    {EINTR, u"操作被中断"},
    {EFAULT, u"程序内部错误（地址无效）"},
    {ENOMEM, u"内存不足"},
    {ENOTSUP, u"这个文件系统不支持此操作"},
    {EOPNOTSUPP, u"这个文件系统不支持此操作"},
    {ENOSYS, u"这个文件系统不支持此操作"},
    {ETIMEDOUT, u"操作超时"},
    {ENOTCONN, u"设备已断开连接"},
    {ECONNABORTED, u"连接已中断"},
    {EBADF, u"文件句柄无效"},
    {EPIPE, u"管道已关闭"},
    {ESPIPE, u"这是管道或设备，不能定位"},
    {EOVERFLOW, u"数值超出范围（文件可能太大）"},
    {ECANCELED, u"操作已取消"},
    {EBADMSG, u"文件系统已损坏，请检查内存卡"},
    {EILSEQ, u"文件名含有这个文件系统不接受的字符"},
#ifdef ESTALE
    {ESTALE, u"文件已失效（内存卡可能被拔出后又插入）"},
#endif
#ifdef EUCLEAN
    {EUCLEAN, u"文件系统已损坏，请检查内存卡"},
#endif
#ifdef ENOMEDIUM
    {ENOMEDIUM, u"读卡器中没有内存卡"},
#endif
};

// The same reasons in GetLastError numbering, by number so that they are tested everywhere.
const Reason kWindowsReasons[] = {
    {5, u"权限不足"},                                             // ERROR_ACCESS_DENIED
    {19, u"内存卡为只读"},                                        // ERROR_WRITE_PROTECT
    {112, u"空间不足"},                                           // ERROR_DISK_FULL
    {39, u"空间不足"},                                            // ERROR_HANDLE_DISK_FULL
    {2, u"文件不存在"},                                           // ERROR_FILE_NOT_FOUND
    {3, u"文件不存在"},                                           // ERROR_PATH_NOT_FOUND
    {80, u"文件已存在"},                                          // ERROR_FILE_EXISTS
    {183, u"文件已存在"},                                         // ERROR_ALREADY_EXISTS
    {206, u"文件名太长"},                                         // ERROR_FILENAME_EXCED_RANGE
    {87, u"参数无效"},                                            // ERROR_INVALID_PARAMETER
    {170, u"设备忙"},                                             // ERROR_BUSY
    {32, u"设备忙"},                                              // ERROR_SHARING_VIOLATION
    {21, u"读写错误（内存卡可能已拔出）"},                        // ERROR_NOT_READY
    {1117, u"读写错误（内存卡可能已拔出）"},                      // ERROR_IO_DEVICE
    {681, u"文件是链接，不予改动"},                               // ERROR_STOPPED_ON_SYMLINK
    {1142, u"文件有多个硬链接，不予改动"},                        // ERROR_TOO_MANY_LINKS
    {4, u"打开的文件太多，请关闭一些程序后再试"},                 // ERROR_TOO_MANY_OPEN_FILES
    {8, u"内存不足"},                                             // ERROR_NOT_ENOUGH_MEMORY
    {14, u"内存不足"},                                            // ERROR_OUTOFMEMORY
    {17, u"不能在不同的磁盘之间移动"},                            // ERROR_NOT_SAME_DEVICE
    {145, u"文件夹不是空的"},                                     // ERROR_DIR_NOT_EMPTY
    {267, u"路径中有一项不是文件夹"},                             // ERROR_DIRECTORY
    {1392, u"文件系统已损坏，请检查内存卡"},                      // ERROR_FILE_CORRUPT
    {1393, u"文件系统已损坏，请检查内存卡"},                      // ERROR_DISK_CORRUPT
    {1006, u"文件已失效（内存卡可能被拔出后又插入）"},            // ERROR_FILE_INVALID
    {1005, u"无法识别内存卡的文件系统（可能需要检查或格式化）"},  // ERROR_UNRECOGNIZED_VOLUME
    {55, u"设备已断开连接"},                                      // ERROR_DEV_NOT_EXIST
    {1167, u"设备已断开连接"},                                    // ERROR_DEVICE_NOT_CONNECTED
    {1112, u"读卡器中没有内存卡"},                                // ERROR_NO_MEDIA_IN_DRIVE
    {1110, u"内存卡已更换"},                                      // ERROR_MEDIA_CHANGED
    {50, u"这个文件系统不支持此操作"},                            // ERROR_NOT_SUPPORTED
    {6, u"文件句柄无效"},                                         // ERROR_INVALID_HANDLE
    {123, u"文件名含有这个文件系统不接受的字符"},                 // ERROR_INVALID_NAME
    {1223, u"操作已取消"},                                        // ERROR_CANCELLED
    {1460, u"操作超时"},                                          // ERROR_TIMEOUT
    {109, u"管道已关闭"},                                         // ERROR_BROKEN_PIPE
    {38, u"文件意外结束"},                                        // ERROR_HANDLE_EOF
    {223, u"文件太大"},                                           // ERROR_FILE_TOO_LARGE
    {82, u"无法建立文件（文件夹可能已满）"},                      // ERROR_CANNOT_MAKE
};

std::u16string withCode(std::u16string_view reason, int code) {
    return std::u16string(reason) + u"（错误 " + toText(code) + u"）";
}

TEST(ErrorText, EveryReasonACardCanGiveIsChineseWithTheCode) {
    for (const auto& [table, kind] :
         {std::pair{std::span<const Reason>(kPosixReasons), ErrorCodeKind::Posix},
          std::pair{std::span<const Reason>(kWindowsReasons), ErrorCodeKind::Windows}}) {
        for (const Reason& r : table) {
            SCOPED_TRACE(r.code);
            EXPECT_EQ(chineseReason(r.code, kind), r.reason);
            EXPECT_EQ(errorMessage(r.code, kind), withCode(r.reason, r.code));
        }
    }
}

// The native file system speaks errno on POSIX; its Windows codes are checked in
// windows_file_system_test.
#ifndef _WIN32
TEST(ErrorText, TheNativeFileSystemTellsTheTablesReasons) {
    for (const Reason& r : kPosixReasons) {
        EXPECT_EQ(nativeFileSystem().errorText(r.code), withCode(r.reason, r.code)) << r.code;
    }
}
#endif

// Linux's texts are English whatever the locale ("Too many open files"), and so are Wine's: a
// code outside the table is a Chinese "system error" with its number, never the system's words.
TEST(ErrorText, NoCodeReadsInTheSystemsEnglish) {
    const auto hasLatinLetter = [](const std::u16string& text) {
        return std::any_of(text.begin(), text.end(), [](char16_t c) {
            return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
        });
    };
    for (int code = 1; code < 4000; ++code) {
        for (const ErrorCodeKind kind : {ErrorCodeKind::Posix, ErrorCodeKind::Windows}) {
            const std::u16string text = errorMessage(code, kind);
            EXPECT_FALSE(hasLatinLetter(text)) << code << " " << toUtf8(text);
            EXPECT_TRUE(text.ends_with(u"（错误 " + toText(code) + u"）")) << code;
        }
    }
    EXPECT_EQ(errorMessage(1234, ErrorCodeKind::Windows), u"系统错误（错误 1234）");
    EXPECT_EQ(errorMessage(3999, ErrorCodeKind::Posix), u"系统错误（错误 3999）");
#ifndef _WIN32
    EXPECT_EQ(nativeFileSystem().errorText(EHOSTDOWN), withCode(u"系统错误", EHOSTDOWN));
#endif
}

// A failure the system told no code for must not read "Success" or "错误 0".
TEST(ErrorText, NoCodeIsNoSuccess) {
    for (const ErrorCodeKind kind : {ErrorCodeKind::Posix, ErrorCodeKind::Windows}) {
        EXPECT_EQ(errorMessage(0, kind), u"原因不明");
    }
    EXPECT_EQ(nativeFileSystem().errorText(0), u"原因不明");
}

}  // namespace
}  // namespace cuiyu
