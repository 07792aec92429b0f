/*
 * Gives tests one vocabulary for two platforms: the Windows half uses Win32 calls and the other
 * half errno and std::filesystem, and both define the same functions. platformCode turns an
 * expected failure into the native number. makeReadOnly and makeWritable work as a pair on the
 * Windows attribute or on the POSIX mode bits.
 */
#include "tests/support/PlatformFiles.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <cerrno>
#endif

namespace cuiyu::test {

#ifdef _WIN32

int platformCode(ExpectedError error) {
    switch (error) {
        case ExpectedError::FileNotFound:
            return ERROR_FILE_NOT_FOUND;
        case ExpectedError::FolderNotFound:
            return ERROR_PATH_NOT_FOUND;
        case ExpectedError::Exists:
            return ERROR_ALREADY_EXISTS;
        // Leaves the switch for the return below, which also answers a value outside the enum.
        case ExpectedError::AccessDenied:
            break;
    }
    return ERROR_ACCESS_DENIED;
}

void makeReadOnly(const std::filesystem::path& file) {
    // The run-time library's permissions() leaves the attribute alone.
    const DWORD attributes = GetFileAttributesW(file.c_str());
    SetFileAttributesW(file.c_str(), attributes | FILE_ATTRIBUTE_READONLY);
}

void makeWritable(const std::filesystem::path& file) {
    const DWORD attributes = GetFileAttributesW(file.c_str());
    // A failed query returns a value with all bits set, so a missing path is left alone.
    if (attributes != INVALID_FILE_ATTRIBUTES) {
        SetFileAttributesW(file.c_str(), attributes & ~DWORD{FILE_ATTRIBUTE_READONLY});
    }
}

bool underWine() {
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

#else

int platformCode(ExpectedError error) {
    switch (error) {
        // ENOENT is the POSIX answer whether the last name or a folder on the way to it is
        // missing.
        case ExpectedError::FileNotFound:
        case ExpectedError::FolderNotFound:
            return ENOENT;
        case ExpectedError::Exists:
            return EEXIST;
        case ExpectedError::AccessDenied:
            break;
    }
    return EACCES;
}

void makeReadOnly(const std::filesystem::path& file) {
    // Takes away the write bits and keeps the others: mode 0644 becomes 0444.
    std::filesystem::permissions(file,
                                 std::filesystem::perms::owner_write |
                                     std::filesystem::perms::group_write |
                                     std::filesystem::perms::others_write,
                                 std::filesystem::perm_options::remove);
}

void makeWritable(const std::filesystem::path& file) {
    // With an error code a failure is swallowed, not thrown, as TempDir's destructor needs.
    std::error_code ec;
    std::filesystem::permissions(file, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ec);
}

bool underWine() {
    return false;
}

#endif

}  // namespace cuiyu::test
