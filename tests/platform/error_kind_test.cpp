#include "platform/ErrorKind.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <thread>

#include "platform/FileSystem.h"
#include "tests/support/TempDir.h"

namespace cuiyu {
namespace {

struct Case {
    int code;
    ErrorKind kind;
};

// The native file system's own numbering: errno here, GetLastError on Windows. Win32 17 is
// "not the same device" where errno 17 is "exists", so each system gets its own table.
#ifdef _WIN32
const Case kNativeCases[] = {
    {0, ErrorKind::None},          {2, ErrorKind::NotFound},  // ERROR_FILE_NOT_FOUND
    {3, ErrorKind::NotFound},                                 // ERROR_PATH_NOT_FOUND
    {80, ErrorKind::NameTaken},                               // ERROR_FILE_EXISTS
    {183, ErrorKind::NameTaken},                              // ERROR_ALREADY_EXISTS
    {112, ErrorKind::NoSpace},                                // ERROR_DISK_FULL
    {39, ErrorKind::NoSpace},                                 // ERROR_HANDLE_DISK_FULL
    {19, ErrorKind::ReadOnly},                                // ERROR_WRITE_PROTECT
    {5, ErrorKind::AccessDenied},                             // ERROR_ACCESS_DENIED
    {206, ErrorKind::NameTooLong},                            // ERROR_FILENAME_EXCED_RANGE
    {17, ErrorKind::CrossDevice},                             // ERROR_NOT_SAME_DEVICE
    {681, ErrorKind::IsLink},                                 // ERROR_STOPPED_ON_SYMLINK
    {33, ErrorKind::LockHeld},                                // ERROR_LOCK_VIOLATION
    {31, ErrorKind::Other},                                   // ERROR_GEN_FAILURE
    {32, ErrorKind::Other},                                   // ERROR_SHARING_VIOLATION
};
#else
const Case kNativeCases[] = {
    {0, ErrorKind::None},
    {ENOENT, ErrorKind::NotFound},
    {EEXIST, ErrorKind::NameTaken},
    {ENOSPC, ErrorKind::NoSpace},
    {EDQUOT, ErrorKind::NoSpace},
    {EROFS, ErrorKind::ReadOnly},
    {EACCES, ErrorKind::AccessDenied},
    {EPERM, ErrorKind::AccessDenied},
    {ENAMETOOLONG, ErrorKind::NameTooLong},
    {EXDEV, ErrorKind::CrossDevice},
    {ELOOP, ErrorKind::IsLink},
    {EWOULDBLOCK, ErrorKind::LockHeld},
    {EAGAIN, ErrorKind::LockHeld},
    {EIO, ErrorKind::Other},
    {EBUSY, ErrorKind::Other},
    {ENOTEMPTY, ErrorKind::Other},
};
#endif

TEST(ErrorKind, NativeCodesAreClassified) {
    for (const auto& c : kNativeCases) {
        EXPECT_EQ(nativeFileSystem().errorKind(c.code), c.kind) << c.code;
    }
}

// The failures the native file system really gives are of the kinds the core looks for.
TEST(ErrorKind, NativeFailuresAreOfTheirKind) {
    FileSystem& fs = nativeFileSystem();
    test::TempDir dir;
    const std::u16string root = dir.root();

    ASSERT_TRUE(fs.openFile(root + u"a.mp3", OpenMode::CreateNew));
    EXPECT_FALSE(fs.openFile(root + u"a.mp3", OpenMode::CreateNew));
    EXPECT_EQ(fs.errorKind(fs.lastError()), ErrorKind::NameTaken);
    ASSERT_TRUE(fs.openFile(root + u"b.mp3", OpenMode::CreateNew));
    EXPECT_FALSE(fs.moveFile(root + u"a.mp3", root + u"b.mp3"));
    EXPECT_EQ(fs.errorKind(fs.lastError()), ErrorKind::NameTaken);

    EXPECT_FALSE(fs.deleteFile(root + u"gone.mp3"));
    EXPECT_EQ(fs.errorKind(fs.lastError()), ErrorKind::NotFound);
    EXPECT_FALSE(fs.moveFile(root + u"gone.mp3", root + u"c.mp3"));
    EXPECT_EQ(fs.errorKind(fs.lastError()), ErrorKind::NotFound);

    // Another thread: a Windows mutex is taken again by the thread that holds it.
    const auto held = fs.lockExclusive(root);
    ASSERT_TRUE(held);
    bool second = true;
    ErrorKind refusal = ErrorKind::None;
    std::thread([&] {
        second = fs.lockExclusive(root) != nullptr;
        refusal = fs.errorKind(fs.lastError());
    }).join();
    EXPECT_FALSE(second);
    EXPECT_EQ(refusal, ErrorKind::LockHeld);
}

}  // namespace
}  // namespace cuiyu
