// The Windows file services, run under Wine in the test command. Failures are compared against
// Windows' own codes. Wine lists a folder's entries sorted by name, whatever order they were
// written in, so the directory order itself cannot be seen here: the in-memory FAT model
// (tests/support/FatDirectory) and the FAT volume tests on Linux cover it.

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "platform/FileSystem.h"
#include "platform/Text.h"
#include "tests/support/ByteHelpers.h"
#include "tests/support/FileBytes.h"
#include "tests/support/PlatformFiles.h"
#include "tests/support/TempDir.h"

namespace cuiyu {
namespace {

namespace fs = std::filesystem;
using test::ExpectedError;
using test::platformCode;
using test::readBytes;
using test::writeBytes;

// Runs the native file services against a fresh temporary folder and checks the results by another
// route, through std::filesystem, the byte helpers or Win32 itself. GoogleTest builds the fixture
// anew for each test, so no files or attributes carry over. path() and file() name the same place
// in two forms: path() for calls on the services under test, file() for preparing and checking.
// Where a failure code matters, lastError() is read straight after the failing call, before
// another service call could change it.
class WindowsFileSystem : public ::testing::Test {
  protected:
    // Plain concatenation: this relies on root() ending in a separator.
    std::u16string path(std::u16string_view name) const {
        return dir.root() + std::u16string(name);
    }
    fs::path file(std::u16string_view name) const {
        return dir.path() / fs::path(std::u16string(name));
    }

    FileSystem& files = nativeFileSystem();
    test::TempDir dir;
};

TEST_F(WindowsFileSystem, MoveNeverReplacesAndKeepsChineseNames) {
    writeBytes(file(u"竹鸡.mp3"), "AAAA");
    writeBytes(file(u"毛鸡.mp3"), "BB");
    EXPECT_FALSE(files.moveFile(path(u"竹鸡.mp3"), path(u"毛鸡.mp3")));
    // The code tells a taken target from a missing source, which is checked further down.
    EXPECT_EQ(files.lastError(), platformCode(ExpectedError::Exists));
    EXPECT_EQ(readBytes(file(u"毛鸡.mp3")), "BB");

    ASSERT_TRUE(files.createFolder(path(u"cytempfile")));
    EXPECT_TRUE(files.moveFile(path(u"竹鸡.mp3"), path(u"cytempfile\\竹鸡.mp3")));
    EXPECT_TRUE(files.moveFile(path(u"cytempfile\\竹鸡.mp3"), path(u"01竹鸡.mp3")));
    EXPECT_EQ(readBytes(file(u"01竹鸡.mp3")), "AAAA");
    // The source left this name two moves ago, so the refusal concerns the source and not the
    // unused target name.
    EXPECT_FALSE(files.moveFile(path(u"竹鸡.mp3"), path(u"02.mp3")));
    EXPECT_EQ(files.lastError(), platformCode(ExpectedError::FileNotFound));
}

TEST_F(WindowsFileSystem, FindFilesSkipsFoldersAndHiddenOrSystemFiles) {
    for (const char16_t* name : {u"b.mp3", u"a.mp3", u"隐藏.mp3", u"系统.mp3"}) {
        writeBytes(file(name), "x");
    }
    SetFileAttributesW(file(u"隐藏.mp3").c_str(), FILE_ATTRIBUTE_HIDDEN);
    SetFileAttributesW(file(u"系统.mp3").c_str(), FILE_ATTRIBUTE_SYSTEM);
    // A folder with a matching extension: a filter that looked at names alone would list it.
    fs::create_directory(file(u"sub.mp3"));
    auto found = files.findFiles(dir.root());
    ASSERT_TRUE(found.has_value());
    // The order is Wine's (by name), so it is not compared.
    std::sort(found->begin(), found->end());
    // Of the five entries made, the hidden file, the system file and the folder drop out.
    EXPECT_EQ(*found, (std::vector<std::u16string>{u"a.mp3", u"b.mp3"}));
}

// A leading dot hides nothing on Windows.
TEST_F(WindowsFileSystem, ALeadingDotHidesNothing) {
    if (test::underWine()) {
        GTEST_SKIP() << "Wine shows the files of Unix whose names begin with a dot as hidden";
    }
    writeBytes(file(u".dot.wav"), "x");
    EXPECT_EQ(files.findFiles(dir.root()), std::vector<std::u16string>{u".dot.wav"});
}

TEST_F(WindowsFileSystem, FindFilesAndListFolderTellTheirFailures) {
    // The folder is still empty here. findFiles gives no value when it finds no file, while
    // listFolder gives an empty list for the same folder and no value only for one that is not
    // there.
    EXPECT_FALSE(files.findFiles(dir.root()).has_value());
    const auto empty = files.listFolder(dir.root());
    ASSERT_TRUE(empty.has_value());
    EXPECT_TRUE(empty->empty());
    EXPECT_FALSE(files.listFolder(path(u"不在")).has_value());
    EXPECT_EQ(files.lastError(), platformCode(ExpectedError::FolderNotFound));
}

TEST_F(WindowsFileSystem, FlushFolderNeverFailsForAFolderThatIsThere) {
    EXPECT_TRUE(files.flushFolder(dir.root()));
    ASSERT_TRUE(files.createFolder(path(u"卡片")));
    EXPECT_TRUE(files.flushFolder(path(u"卡片")));
    // A folder may be named with or without its closing backslash.
    EXPECT_TRUE(files.flushFolder(path(u"卡片\\")));
    EXPECT_FALSE(files.flushFolder(path(u"不在")));
}

TEST_F(WindowsFileSystem, ReadOnlyFilesAreNeitherDeletedNorOpenedForWriting) {
    writeBytes(file(u"keep.mp3"), "keep");
    test::makeReadOnly(file(u"keep.mp3"));
    EXPECT_FALSE(files.deleteFile(path(u"keep.mp3")));
    EXPECT_EQ(files.lastError(), platformCode(ExpectedError::AccessDenied));
    // Create matters most here, since on a writable file it empties what is there; the bytes read
    // after the loop show that the refusal came before any cut.
    for (const OpenMode mode : {OpenMode::ReadWrite, OpenMode::Create}) {
        SCOPED_TRACE(static_cast<int>(mode));
        EXPECT_EQ(files.openFile(path(u"keep.mp3"), mode), nullptr);
        EXPECT_EQ(files.lastError(), platformCode(ExpectedError::AccessDenied));
    }
    EXPECT_EQ(readBytes(file(u"keep.mp3")), "keep");
    EXPECT_TRUE(files.openFile(path(u"keep.mp3"), OpenMode::Read));

    writeBytes(file(u"drop.mp3"), "d");
    EXPECT_TRUE(files.deleteFile(path(u"drop.mp3")));
    // The same call again: the file is gone now, so the code is the one for a missing file, not
    // for denied access.
    EXPECT_FALSE(files.deleteFile(path(u"drop.mp3")));
    EXPECT_EQ(files.lastError(), platformCode(ExpectedError::FileNotFound));
}

// While a tag unit has a file open, others may read it but not write it.
TEST_F(WindowsFileSystem, AnOpenFileMayBeReadButNotWrittenByOthers) {
    writeBytes(file(u"track.mp3"), "data");
    const auto writer = files.openFile(path(u"track.mp3"), OpenMode::ReadWrite);
    ASSERT_TRUE(writer);
    // The returned stream is a temporary and closes at the end of this statement, so the next open
    // is refused on account of the writer alone.
    EXPECT_TRUE(files.openFile(path(u"track.mp3"), OpenMode::Read));
    EXPECT_EQ(files.openFile(path(u"track.mp3"), OpenMode::ReadWrite), nullptr);
    EXPECT_EQ(files.lastError(), ERROR_SHARING_VIOLATION);
}

TEST_F(WindowsFileSystem, OpenModesNeverDestroyWhatTheyShouldNot) {
    EXPECT_EQ(files.openFile(path(u"missing"), OpenMode::Read), nullptr);
    EXPECT_EQ(files.lastError(), platformCode(ExpectedError::FileNotFound));
    EXPECT_EQ(files.openFile(path(u"missing"), OpenMode::ReadWrite), nullptr);
    writeBytes(file(u"there"), "keep");
    EXPECT_EQ(files.openFile(path(u"there"), OpenMode::CreateNew), nullptr);
    EXPECT_EQ(readBytes(file(u"there")), "keep");
    // Create differs from CreateNew exactly here: it accepts an existing file and cuts it to
    // nothing.
    EXPECT_TRUE(files.openFile(path(u"there"), OpenMode::Create));
    EXPECT_EQ(readBytes(file(u"there")), "");
}

TEST_F(WindowsFileSystem, StreamsReadWriteSeekCutAndCopy) {
    auto out = files.openFile(path(u"f.bin"), OpenMode::Create);
    ASSERT_TRUE(out);
    ASSERT_TRUE(out->write("0123456789", 10));
    // Three before the end of 10 bytes is offset 7, so a read of 8 gets only the 3 bytes from 7 to
    // 9.
    ASSERT_TRUE(out->seek(-3, SeekOrigin::End));
    char buffer[8] = {};
    EXPECT_EQ(out->read(buffer, 8), 3u);
    EXPECT_EQ(std::string(buffer, 3), "789");
    EXPECT_FALSE(out->seek(-1, SeekOrigin::Begin));
    ASSERT_TRUE(out->setSize(6));
    EXPECT_EQ(out->size(), 6);
    EXPECT_TRUE(out->flush());
    // Closes the file before it is read back by another route.
    out.reset();
    EXPECT_EQ(readBytes(file(u"f.bin")), "012345");

    // 3,145,745 bytes, an odd size that is no multiple of a round block, so a copy in blocks must
    // also handle a short last one. The pattern repeats every 251 bytes, and 1000 is no multiple
    // of that, so bytes left unshifted would show.
    std::string big(3 * 1024 * 1024 + 17, '\0');
    for (size_t i = 0; i < big.size(); ++i) {
        big[i] = static_cast<char>(i * 131 % 251);
    }
    writeBytes(file(u"src"), big);
    auto self = files.openFile(path(u"src"), OpenMode::ReadWrite);
    auto reader = files.openFile(path(u"src"), OpenMode::Read);
    ASSERT_TRUE(self && reader);
    ASSERT_TRUE(reader->seek(1000, SeekOrigin::Begin));
    // Source and target are one file: bytes from 1000 on move down to 0. The write position stays
    // 1000 bytes behind the read position, so a copy from front to back does not overwrite what it
    // has yet to read.
    ASSERT_TRUE(self->copyFrom(*reader, static_cast<std::int64_t>(big.size()) - 1000));
    // After the copy the last 1000 bytes are still the old ones and have to be cut off.
    ASSERT_TRUE(self->setSize(static_cast<std::int64_t>(big.size()) - 1000));
    self.reset();
    EXPECT_EQ(readBytes(file(u"src")), big.substr(1000));
}

TEST_F(WindowsFileSystem, ReplaceTakesTheOldFilesAttributes) {
    writeBytes(file(u"old"), "old");
    writeBytes(file(u"new"), "new");
    SetFileAttributesW(file(u"old").c_str(), FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN);
    EXPECT_TRUE(files.copyAttributes(path(u"old"), path(u"new")));
    // A newly written file is not hidden, so this bit can only have come from the old one.
    EXPECT_NE(GetFileAttributesW(file(u"new").c_str()) & FILE_ATTRIBUTE_HIDDEN, 0u);
    // The first path takes the place of the second, which moveFile would refuse, and its own name
    // disappears.
    EXPECT_TRUE(files.replaceFile(path(u"new"), path(u"old")));
    EXPECT_EQ(readBytes(file(u"old")), "new");
    EXPECT_FALSE(fs::exists(file(u"new")));
}

TEST_F(WindowsFileSystem, VolumeIdentityIsTheVolumesSerialNumber) {
    fs::create_directories(file(u"卡"));
    const auto identity = files.volumeIdentity(dir.root());
    ASSERT_TRUE(identity.has_value());
    DWORD serial = 0;
    wchar_t volume[MAX_PATH + 1] = {};
    ASSERT_TRUE(GetVolumePathNameW(file(u"").c_str(), volume, MAX_PATH + 1));
    ASSERT_TRUE(GetVolumeInformationW(volume, nullptr, 0, &serial, nullptr, nullptr, nullptr, 0));
    char expected[20] = {};
    // Eight upper-case hex digits, padded with zeros: a serial of 0x1A2B reads "serial:00001A2B".
    std::snprintf(expected, sizeof expected, "serial:%08lX", static_cast<unsigned long>(serial));
    EXPECT_EQ(*identity, fromUtf8(expected));
    // A folder answers with the identity of the volume it lies on.
    EXPECT_EQ(files.volumeIdentity(path(u"卡")), identity);
    // Expects that no drive Q exists on the machine running the test.
    EXPECT_EQ(files.volumeIdentity(u"Q:\\没有这个盘\\"), std::nullopt);
}

TEST_F(WindowsFileSystem, ErrorTextsAreChineseForWindowsCodes) {
    // The number in brackets is the Windows code itself, in decimal.
    EXPECT_EQ(files.errorText(ERROR_FILE_NOT_FOUND), u"文件不存在（错误 2）");
    EXPECT_EQ(files.errorText(ERROR_ALREADY_EXISTS), u"文件已存在（错误 183）");
    EXPECT_EQ(files.errorText(ERROR_WRITE_PROTECT), u"内存卡为只读（错误 19）");
    EXPECT_EQ(files.errorText(ERROR_TOO_MANY_OPEN_FILES),
              u"打开的文件太多，请关闭一些程序后再试（错误 4）");
    // Not the system's own words, which Wine gives in English.
    EXPECT_EQ(files.errorText(ERROR_INVALID_EA_NAME), u"系统错误（错误 254）");
}

}  // namespace
}  // namespace cuiyu
