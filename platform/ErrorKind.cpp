/*
 * Sorts raw system error codes into one set of kinds that callers can compare on any platform. The
 * caller says which numbering a code belongs to, and that choice picks one of two switches. Both
 * are compiled everywhere, and neither reads errno or changes any state.
 */
#include "platform/ErrorKind.h"

#include <cerrno>

namespace cuiyu {

namespace {

ErrorKind posixKind(int code) {
    switch (code) {
        case 0:
            return ErrorKind::None;
        case ENOENT:
            return ErrorKind::NotFound;
        case EEXIST:
            return ErrorKind::NameTaken;
        // A used-up quota counts as a full disk; the guard is for systems whose errno.h lacks
        // EDQUOT.
        case ENOSPC:
#ifdef EDQUOT
        case EDQUOT:
#endif
            return ErrorKind::NoSpace;
        case EROFS:
            return ErrorKind::ReadOnly;
        case EACCES:
        case EPERM:
            return ErrorKind::AccessDenied;
        case ENAMETOOLONG:
            return ErrorKind::NameTooLong;
        case EXDEV:
            return ErrorKind::CrossDevice;
        case ELOOP:
            return ErrorKind::IsLink;
        // Where the two names share a value, as on Linux, a second case label would not compile.
        case EWOULDBLOCK:
#if EAGAIN != EWOULDBLOCK
        case EAGAIN:
#endif
            return ErrorKind::LockHeld;
        default:
            return ErrorKind::Other;
    }
}

// Win32 codes by number, as in ErrorText.cpp.
ErrorKind windowsKind(int code) {
    // Plain numbers need no windows.h, so this also builds off Windows.
    switch (code) {
        case 0:
            return ErrorKind::None;
        case 2:  // ERROR_FILE_NOT_FOUND
        case 3:  // ERROR_PATH_NOT_FOUND
            return ErrorKind::NotFound;
        case 80:   // ERROR_FILE_EXISTS
        case 183:  // ERROR_ALREADY_EXISTS
            return ErrorKind::NameTaken;
        case 39:   // ERROR_HANDLE_DISK_FULL
        case 112:  // ERROR_DISK_FULL
            return ErrorKind::NoSpace;
        case 19:  // ERROR_WRITE_PROTECT
            return ErrorKind::ReadOnly;
        case 5:  // ERROR_ACCESS_DENIED
            return ErrorKind::AccessDenied;
        case 206:  // ERROR_FILENAME_EXCED_RANGE
            return ErrorKind::NameTooLong;
        case 17:  // ERROR_NOT_SAME_DEVICE
            return ErrorKind::CrossDevice;
        case 681:   // ERROR_STOPPED_ON_SYMLINK
        case 1921:  // ERROR_CANT_RESOLVE_FILENAME
            return ErrorKind::IsLink;
        case 33:  // ERROR_LOCK_VIOLATION: what lockExclusive tells for a lock held elsewhere
            return ErrorKind::LockHeld;
        default:
            return ErrorKind::Other;
    }
}

}  // namespace

// The numbering matters because values overlap: 17 is EEXIST on Linux, hence NameTaken, but means
// another device in Win32, hence CrossDevice.
ErrorKind errorKindOf(int code, ErrorCodeKind system) {
    return system == ErrorCodeKind::Posix ? posixKind(code) : windowsKind(code);
}

}  // namespace cuiyu
