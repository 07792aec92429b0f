#include "platform/ErrorText.h"

#include <cerrno>

#include "platform/Text.h"

namespace cuiyu {

namespace {

constexpr char16_t kAccessDenied[] = u"权限不足";
constexpr char16_t kReadOnly[] = u"内存卡为只读";
constexpr char16_t kNoSpace[] = u"空间不足";
constexpr char16_t kNotFound[] = u"文件不存在";
constexpr char16_t kBusy[] = u"设备忙";
constexpr char16_t kInputOutput[] = u"读写错误（内存卡可能已拔出）";
constexpr char16_t kExists[] = u"文件已存在";
constexpr char16_t kNameTooLong[] = u"文件名太长";
constexpr char16_t kInvalid[] = u"参数无效";
// A card's files are never links; one found there is left alone rather than followed out.
constexpr char16_t kLink[] = u"文件是链接，不予改动";
constexpr char16_t kMoreLinks[] = u"文件有多个硬链接，不予改动";
// Said when a step failed without the system giving a code: never "Success".
constexpr char16_t kNoCode[] = u"原因不明";

std::u16string_view posixReason(int code) {
    switch (code) {
        case EACCES:
        case EPERM:
            return kAccessDenied;
        case EROFS:
            return kReadOnly;
        case ENOSPC:
#ifdef EDQUOT
        case EDQUOT:
#endif
            return kNoSpace;
        case ENOENT:
            return kNotFound;
        case EBUSY:
            return kBusy;
        case EIO:
        case ENXIO:
        case ENODEV:
            return kInputOutput;
        case EEXIST:
            return kExists;
        case ENAMETOOLONG:
            return kNameTooLong;
        case EINVAL:
            return kInvalid;
        case ELOOP:
            return kLink;
        case EMLINK:
            return kMoreLinks;
        default:
            return {};
    }
}

// Win32 codes by number, so that the table is built and tested on every system.
std::u16string_view windowsReason(int code) {
    switch (code) {
        case 5:  // ERROR_ACCESS_DENIED
            return kAccessDenied;
        case 19:  // ERROR_WRITE_PROTECT
            return kReadOnly;
        case 39:   // ERROR_HANDLE_DISK_FULL
        case 112:  // ERROR_DISK_FULL
            return kNoSpace;
        case 2:  // ERROR_FILE_NOT_FOUND
        case 3:  // ERROR_PATH_NOT_FOUND
            return kNotFound;
        case 32:   // ERROR_SHARING_VIOLATION
        case 33:   // ERROR_LOCK_VIOLATION
        case 170:  // ERROR_BUSY
            return kBusy;
        case 21:    // ERROR_NOT_READY
        case 23:    // ERROR_CRC
        case 31:    // ERROR_GEN_FAILURE
        case 1117:  // ERROR_IO_DEVICE
            return kInputOutput;
        case 80:   // ERROR_FILE_EXISTS
        case 183:  // ERROR_ALREADY_EXISTS
            return kExists;
        case 206:  // ERROR_FILENAME_EXCED_RANGE
            return kNameTooLong;
        case 87:  // ERROR_INVALID_PARAMETER
            return kInvalid;
        case 681:   // ERROR_STOPPED_ON_SYMLINK: a reparse point, not followed
        case 1921:  // ERROR_CANT_RESOLVE_FILENAME
            return kLink;
        case 1142:  // ERROR_TOO_MANY_LINKS: a file with more than one hard link
            return kMoreLinks;
        default:
            return {};
    }
}

}  // namespace

std::u16string_view chineseReason(int code, ErrorCodeKind kind) {
    return kind == ErrorCodeKind::Posix ? posixReason(code) : windowsReason(code);
}

std::u16string errorMessage(int code, ErrorCodeKind kind, std::u16string_view systemText) {
    if (code == 0) {
        return kNoCode;
    }
    const std::u16string_view reason = chineseReason(code, kind);
    return std::u16string(reason.empty() ? systemText : reason) + u"（错误 " + toText(code) + u"）";
}

}  // namespace cuiyu
