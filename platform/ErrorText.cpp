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
constexpr char16_t kTooManyOpen[] = u"打开的文件太多，请关闭一些程序后再试";
constexpr char16_t kIsFolder[] = u"这是一个文件夹，不是文件";
constexpr char16_t kNotFolder[] = u"路径中有一项不是文件夹";
constexpr char16_t kFolderNotEmpty[] = u"文件夹不是空的";
constexpr char16_t kOtherDisk[] = u"不能在不同的磁盘之间移动";
constexpr char16_t kInUse[] = u"文件正被其他程序使用";
constexpr char16_t kTooLarge[] = u"文件太大";
constexpr char16_t kTryAgain[] = u"资源暂时不可用，请稍后再试";
constexpr char16_t kInterrupted[] = u"操作被中断";
constexpr char16_t kBadAddress[] = u"程序内部错误（地址无效）";
constexpr char16_t kNoMemory[] = u"内存不足";
constexpr char16_t kNoResources[] = u"系统资源不足";
constexpr char16_t kNotSupported[] = u"这个文件系统不支持此操作";
// The card was taken out and put back (or its file system remounted) while a file was open.
constexpr char16_t kStale[] = u"文件已失效（内存卡可能被拔出后又插入）";
constexpr char16_t kTimedOut[] = u"操作超时";
// A FUSE file system (exFAT, NTFS) whose program has ended, or a device that is gone.
constexpr char16_t kDisconnected[] = u"设备已断开连接";
constexpr char16_t kConnectionLost[] = u"连接已中断";
constexpr char16_t kBadHandle[] = u"文件句柄无效";
constexpr char16_t kPipeClosed[] = u"管道已关闭";
constexpr char16_t kNoSeek[] = u"这是管道或设备，不能定位";
constexpr char16_t kOverflow[] = u"数值超出范围（文件可能太大）";
constexpr char16_t kCanceled[] = u"操作已取消";
constexpr char16_t kCorrupt[] = u"文件系统已损坏，请检查内存卡";
constexpr char16_t kNoMedium[] = u"读卡器中没有内存卡";
constexpr char16_t kBadName[] = u"文件名含有这个文件系统不接受的字符";
constexpr char16_t kNoLocks[] = u"无法给文件加锁";
constexpr char16_t kVolumeUnknown[] = u"无法识别内存卡的文件系统（可能需要检查或格式化）";
constexpr char16_t kMediaChanged[] = u"内存卡已更换";
constexpr char16_t kUnexpectedEnd[] = u"文件意外结束";
constexpr char16_t kCannotMake[] = u"无法建立文件（文件夹可能已满）";
// Every other code: the system's own text is English, so only the number says more.
constexpr char16_t kOtherSystemError[] = u"系统错误";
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
#ifdef EREMOTEIO
        case EREMOTEIO:
#endif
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
        case EMFILE:
        case ENFILE:
            return kTooManyOpen;
        case EISDIR:
            return kIsFolder;
        case ENOTDIR:
            return kNotFolder;
        case ENOTEMPTY:
            return kFolderNotEmpty;
        case EXDEV:
            return kOtherDisk;
        case ETXTBSY:
            return kInUse;
        case EFBIG:
            return kTooLarge;
        case EAGAIN:
#if EWOULDBLOCK != EAGAIN
        case EWOULDBLOCK:
#endif
            return kTryAgain;
        case EINTR:
            return kInterrupted;
        case EFAULT:
            return kBadAddress;
        case ENOMEM:
            return kNoMemory;
        case ENOBUFS:
            return kNoResources;
        case ENOTSUP:
#if EOPNOTSUPP != ENOTSUP
        case EOPNOTSUPP:
#endif
        case ENOSYS:
            return kNotSupported;
#ifdef ESTALE
        case ESTALE:
            return kStale;
#endif
        case ETIMEDOUT:
            return kTimedOut;
        case ENOTCONN:
            return kDisconnected;
        case ECONNABORTED:
        case ECONNRESET:
            return kConnectionLost;
        case EBADF:
            return kBadHandle;
        case EPIPE:
            return kPipeClosed;
        case ESPIPE:
            return kNoSeek;
        case EOVERFLOW:
        case ERANGE:
            return kOverflow;
        case ECANCELED:
            return kCanceled;
#ifdef EUCLEAN
        case EUCLEAN:  // what Linux file systems tell for damaged structures
#endif
        case EBADMSG:  // ... and for a failed checksum
            return kCorrupt;
#ifdef ENOMEDIUM
        case ENOMEDIUM:
            return kNoMedium;
#endif
        case EILSEQ:
            return kBadName;
        case ENOLCK:
            return kNoLocks;
        default:
            return {};
    }
}

// Win32 codes by number, so that the table is built and tested on every system.
std::u16string_view windowsReason(int code) {
    switch (code) {
        case 5:     // ERROR_ACCESS_DENIED
        case 1314:  // ERROR_PRIVILEGE_NOT_HELD
        case 1920:  // ERROR_CANT_ACCESS_FILE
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
        case 25:    // ERROR_SEEK
        case 27:    // ERROR_SECTOR_NOT_FOUND
        case 29:    // ERROR_WRITE_FAULT
        case 30:    // ERROR_READ_FAULT
        case 31:    // ERROR_GEN_FAILURE
        case 483:   // ERROR_DEVICE_HARDWARE_ERROR
        case 1117:  // ERROR_IO_DEVICE
            return kInputOutput;
        case 80:   // ERROR_FILE_EXISTS
        case 183:  // ERROR_ALREADY_EXISTS
            return kExists;
        case 206:  // ERROR_FILENAME_EXCED_RANGE
            return kNameTooLong;
        case 87:   // ERROR_INVALID_PARAMETER
        case 131:  // ERROR_NEGATIVE_SEEK
            return kInvalid;
        case 681:   // ERROR_STOPPED_ON_SYMLINK: a reparse point, not followed
        case 1921:  // ERROR_CANT_RESOLVE_FILENAME
            return kLink;
        case 1142:  // ERROR_TOO_MANY_LINKS: a file with more than one hard link
            return kMoreLinks;
        case 4:   // ERROR_TOO_MANY_OPEN_FILES
        case 36:  // ERROR_SHARING_BUFFER_EXCEEDED
            return kTooManyOpen;
        case 8:   // ERROR_NOT_ENOUGH_MEMORY
        case 14:  // ERROR_OUTOFMEMORY
            return kNoMemory;
        case 1450:  // ERROR_NO_SYSTEM_RESOURCES
        case 1453:  // ERROR_WORKING_SET_QUOTA
        case 1816:  // ERROR_NOT_ENOUGH_QUOTA
            return kNoResources;
        case 17:  // ERROR_NOT_SAME_DEVICE
            return kOtherDisk;
        case 145:  // ERROR_DIR_NOT_EMPTY
            return kFolderNotEmpty;
        case 267:  // ERROR_DIRECTORY: a name that should be a folder's is a file's
            return kNotFolder;
        case 1392:  // ERROR_FILE_CORRUPT
        case 1393:  // ERROR_DISK_CORRUPT
            return kCorrupt;
        case 1006:  // ERROR_FILE_INVALID: the volume was changed under an open file
            return kStale;
        case 1005:  // ERROR_UNRECOGNIZED_VOLUME
            return kVolumeUnknown;
        case 55:    // ERROR_DEV_NOT_EXIST
        case 59:    // ERROR_UNEXP_NET_ERR
        case 64:    // ERROR_NETNAME_DELETED
        case 1167:  // ERROR_DEVICE_NOT_CONNECTED
            return kDisconnected;
        case 1112:  // ERROR_NO_MEDIA_IN_DRIVE
            return kNoMedium;
        case 34:    // ERROR_WRONG_DISK
        case 1110:  // ERROR_MEDIA_CHANGED
            return kMediaChanged;
        case 1:   // ERROR_INVALID_FUNCTION
        case 50:  // ERROR_NOT_SUPPORTED
            return kNotSupported;
        case 6:  // ERROR_INVALID_HANDLE
            return kBadHandle;
        case 15:  // ERROR_INVALID_DRIVE
            return kNotFound;
        case 123:  // ERROR_INVALID_NAME
        case 161:  // ERROR_BAD_PATHNAME
            return kBadName;
        case 995:   // ERROR_OPERATION_ABORTED
        case 1223:  // ERROR_CANCELLED
            return kCanceled;
        case 121:   // ERROR_SEM_TIMEOUT
        case 1460:  // ERROR_TIMEOUT
            return kTimedOut;
        case 109:  // ERROR_BROKEN_PIPE
        case 232:  // ERROR_NO_DATA: the pipe is being closed
            return kPipeClosed;
        case 132:  // ERROR_SEEK_ON_DEVICE
            return kNoSeek;
        case 38:  // ERROR_HANDLE_EOF
            return kUnexpectedEnd;
        case 223:  // ERROR_FILE_TOO_LARGE
            return kTooLarge;
        case 1224:  // ERROR_USER_MAPPED_FILE
            return kInUse;
        case 82:  // ERROR_CANNOT_MAKE: what a full FAT root tells
            return kCannotMake;
        case 998:  // ERROR_NOACCESS
            return kBadAddress;
        case 158:  // ERROR_NOT_LOCKED
            return kNoLocks;
        default:
            return {};
    }
}

}  // namespace

std::u16string_view chineseReason(int code, ErrorCodeKind kind) {
    return kind == ErrorCodeKind::Posix ? posixReason(code) : windowsReason(code);
}

std::u16string errorMessage(int code, ErrorCodeKind kind) {
    if (code == 0) {
        return kNoCode;
    }
    const std::u16string_view reason = chineseReason(code, kind);
    return std::u16string(reason.empty() ? kOtherSystemError : reason) + u"（错误 " + toText(code) +
           u"）";
}

}  // namespace cuiyu
