#pragma once
// What a failed file operation's system code means to the core, the same on every system: errno
// and GetLastError give different numbers for one failure (17 is "exists" in errno but "not the
// same device" in Win32), so the core asks FileSystem::errorKind instead of comparing codes.

#include "platform/ErrorText.h"

namespace cuiyu {

enum class ErrorKind {
    None,          // no failure was told (code 0)
    NotFound,      // the file or a folder on its path is not there
    NameTaken,     // the target name exists already
    NoSpace,       // the volume (or the user's quota) is full
    ReadOnly,      // the volume or medium refuses writes
    AccessDenied,  // this file or folder refuses the operation
    NameTooLong,
    CrossDevice,  // a rename between volumes
    IsLink,       // a link, not followed
    LockHeld,     // an exclusive lock another holder has
    Other,
};

// The kind of a code of the given system's numbering. Both tables are built on every system, so
// that the Windows one is tested where the core's tests run.
ErrorKind errorKindOf(int code, ErrorCodeKind system);

}  // namespace cuiyu
