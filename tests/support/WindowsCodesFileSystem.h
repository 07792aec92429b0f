#pragma once
// Another file system (the in-memory card, which speaks errno everywhere) told in Win32 codes,
// as the native file system tells its failures on Windows: the core's decisions on a failure's
// kind are so tested on every system against the numbers a real Windows card gives.

#include <cerrno>

#include "platform/ErrorKind.h"
#include "tests/support/ForwardingFileSystem.h"

namespace cuiyu::test {

// The Win32 code for the same failure; codes the core does not tell apart become
// ERROR_GEN_FAILURE.
inline int win32CodeFor(int posixCode) {
    switch (posixCode) {
        case 0:
            return 0;
        case ENOENT:
            return 2;  // ERROR_FILE_NOT_FOUND
        case EEXIST:
            return 183;  // ERROR_ALREADY_EXISTS
        case ENOSPC:
            return 112;  // ERROR_DISK_FULL
        case EROFS:
            return 19;  // ERROR_WRITE_PROTECT
        case EACCES:
        case EPERM:
            return 5;  // ERROR_ACCESS_DENIED
        case ENAMETOOLONG:
            return 206;  // ERROR_FILENAME_EXCED_RANGE
        case EXDEV:
            return 17;  // ERROR_NOT_SAME_DEVICE
        case EWOULDBLOCK:
            return 33;  // ERROR_LOCK_VIOLATION
        case EBUSY:
            return 32;  // ERROR_SHARING_VIOLATION
        case ENOTEMPTY:
            return 145;  // ERROR_DIR_NOT_EMPTY
        default:
            return 31;  // ERROR_GEN_FAILURE
    }
}

// The errno code win32CodeFor turns into `win32Code`, so that a code told is told again as it was
// (ERROR_GEN_FAILURE stands for EIO).
inline int posixCodeFor(int win32Code) {
    for (const int code : {ENOENT, EEXIST, ENOSPC, EROFS, EACCES, ENAMETOOLONG, EXDEV, EWOULDBLOCK,
                           EBUSY, ENOTEMPTY}) {
        if (win32CodeFor(code) == win32Code) {
            return code;
        }
    }
    return win32Code == 0 ? 0 : EIO;
}

class WindowsCodesFileSystem final : public ForwardingFileSystem {
  public:
    using ForwardingFileSystem::ForwardingFileSystem;

    int lastError() const override { return win32CodeFor(ForwardingFileSystem::lastError()); }
    void setLastError(int code) override { ForwardingFileSystem::setLastError(posixCodeFor(code)); }
    ErrorKind errorKind(int code) const override {
        return errorKindOf(code, ErrorCodeKind::Windows);
    }
    std::u16string errorText(int code) const override {
        return errorMessage(code, ErrorCodeKind::Windows);
    }
};

}  // namespace cuiyu::test
