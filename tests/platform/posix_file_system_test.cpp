/*
 * Exercises the POSIX side of the FileSystem interface on real files in a temporary directory.
 * Tests prepare files with the standard library or writeBytes, act through the interface with
 * UTF-16 paths, then check the result on disk by the first route again, so an error in the
 * interface cannot hide itself. After a failing call several tests read lastError() at once and
 * compare it with an errno value. The cases centre on what must not happen: replacing a target,
 * writing through a link, or changing a read-only file.
 */
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <vector>

#include "platform/FileSystem.h"
#include "platform/Text.h"
#include "tests/support/FileBytes.h"
#include "tests/support/TempDir.h"

namespace cuiyu {
namespace {

namespace fs = std::filesystem;
using test::readBytes;
using test::writeBytes;

// GoogleTest builds a new fixture object for each test, so every test starts with its own TempDir,
// while files is a reference to whatever nativeFileSystem() hands out.
class NativeFileSystem : public ::testing::Test {
  protected:
    // The interface takes UTF-16 paths and the test names are UTF-8, so they are converted here;
    // dir.file() alone serves the standard library calls.
    std::u16string path(const std::string& name) const { return fromUtf8(dir.file(name).string()); }

    FileSystem& files = nativeFileSystem();
    test::TempDir dir;
};

// A plain POSIX rename() silently replaces an existing target, so the refusal and its EEXIST have
// to be brought about deliberately. Both contents are compared to show that neither file was
// touched.
TEST_F(NativeFileSystem, MoveNeverReplacesAnExistingTarget) {
    writeBytes(dir.file("a.mp3"), "AAAA");
    writeBytes(dir.file("b.mp3"), "BB");
    EXPECT_FALSE(files.moveFile(path("a.mp3"), path("b.mp3")));
    EXPECT_EQ(files.lastError(), EEXIST);
    EXPECT_EQ(readBytes(dir.file("a.mp3")), "AAAA");
    EXPECT_EQ(readBytes(dir.file("b.mp3")), "BB");
}

// The file goes into a subfolder and comes back under another name, so a move may change folder
// and name in one step. The last move uses the first name, which is gone by then, and must not
// leave an empty target behind.
TEST_F(NativeFileSystem, MoveRenamesAndFailsForAMissingSource) {
    writeBytes(dir.file("竹鸡.mp3"), "x");
    fs::create_directory(dir.file("cytempfile"));
    EXPECT_TRUE(files.moveFile(path("竹鸡.mp3"), path("cytempfile/竹鸡.mp3")));
    EXPECT_TRUE(files.moveFile(path("cytempfile/竹鸡.mp3"), path("01竹鸡.mp3")));
    EXPECT_EQ(readBytes(dir.file("01竹鸡.mp3")), "x");
    EXPECT_FALSE(files.moveFile(path("竹鸡.mp3"), path("02.mp3")));
    EXPECT_FALSE(fs::exists(dir.file("02.mp3")));
}

TEST_F(NativeFileSystem, FindFilesSkipsFoldersAndHiddenNamesInDirectoryOrder) {
    // Of these five names only .hidden.mp3 is to be skipped: findFiles does not filter by
    // extension, so notes.txt belongs to the result.
    for (const char* name : {"b.mp3", "a.mp3", ".hidden.mp3", "c.wav", "notes.txt"}) {
        writeBytes(dir.file(name), name);
    }
    fs::create_directory(dir.file("cytempfile"));
    // A folder with the name of a track shows that the kind of entry decides, not the extension.
    fs::create_directory(dir.file("sub.mp3"));
    // The directory's own order, as readdir gives it (never sorted).
    std::vector<std::u16string> expected;
    for (const auto& entry : fs::directory_iterator(dir.path())) {
        const std::string name = entry.path().filename().string();
        if (entry.is_regular_file() && name[0] != '.') {
            expected.push_back(fromUtf8(name));
        }
    }
    const auto found = files.findFiles(dir.root());
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(*found, expected);
    // The fixed count guards the expected list itself, which was gathered by a loop with the same
    // rules.
    EXPECT_EQ(found->size(), 4u);
}

// No match is reported as no value, not as an empty list. An empty folder, one holding only a
// folder and a hidden file, and a missing one all look alike to the caller of findFiles;
// listFolder is the call that tells them apart.
TEST_F(NativeFileSystem, FindFilesFailsWhereNoOrdinaryFileIs) {
    EXPECT_FALSE(files.findFiles(dir.root()).has_value());
    fs::create_directory(dir.file("only-a-folder"));
    writeBytes(dir.file(".hidden"), "");
    EXPECT_FALSE(files.findFiles(dir.root()).has_value());
    EXPECT_FALSE(files.findFiles(path("missing/")).has_value());
}

TEST_F(NativeFileSystem, ListFolderTellsAnEmptyFolderFromAMissingOne) {
    fs::create_directory(dir.file("cytempfile"));
    const auto empty = files.listFolder(path("cytempfile"));
    ASSERT_TRUE(empty.has_value());
    EXPECT_TRUE(empty->empty());
    EXPECT_FALSE(files.listFolder(path("missing")).has_value());
    EXPECT_EQ(files.lastError(), ENOENT);
}

TEST_F(NativeFileSystem, ListFolderGivesEveryEntryWithItsKind) {
    writeBytes(dir.file("a.mp3"), "a");
    writeBytes(dir.file(".hidden.mp3"), "h");
    fs::create_directory(dir.file("sub.mp3"));
    fs::create_symlink("a.mp3", dir.file("link.mp3"));
    auto entries = files.listFolder(dir.root());
    ASSERT_TRUE(entries.has_value());
    // The order of a directory is not fixed, so the entries are sorted before the comparison. The
    // dot sorts before the letters, which puts .hidden.mp3 first.
    std::sort(entries->begin(), entries->end(),
              [](const DirectoryEntry& x, const DirectoryEntry& y) { return x.name < y.name; });
    const std::vector<DirectoryEntry> expected = {
        {u".hidden.mp3", EntryKind::File, true},
        {u"a.mp3", EntryKind::File, false},
        {u"link.mp3", EntryKind::Other, false},  // a link is no file of a card
        {u"sub.mp3", EntryKind::Folder, false},
    };
    EXPECT_EQ(*entries, expected);
    // The same folder seen through findFiles keeps a single name: the hidden file, the link and
    // the folder all drop out.
    EXPECT_EQ(files.findFiles(dir.root()), std::vector<std::u16string>{u"a.mp3"});
}

// A file is changed only under its one name: never through a symbolic link, never while a hard
// link elsewhere would see the change. Reading follows links (files the user names).
TEST_F(NativeFileSystem, LinksAreNeverWrittenThrough) {
    // The targets lie in a second temporary directory, so a write that followed a link would show
    // up outside the folder being worked on.
    test::TempDir outside;
    writeBytes(outside.file("target.mp3"), "outside");
    writeBytes(outside.file("other.mp3"), "outside too");
    fs::create_symlink(outside.file("target.mp3"), dir.file("link.mp3"));
    fs::create_hard_link(outside.file("other.mp3"), dir.file("hard.mp3"));
    const struct {
        const char* name;
        int error;
    } links[] = {{"link.mp3", ELOOP}, {"hard.mp3", EMLINK}};
    for (const auto& link : links) {
        // Create is among the modes because it empties an existing file: opening alone could
        // destroy the target, before any write.
        for (const OpenMode mode : {OpenMode::ReadWrite, OpenMode::Create, OpenMode::CreateNew}) {
            SCOPED_TRACE(std::string(link.name) + ", mode " +
                         std::to_string(static_cast<int>(mode)));
            EXPECT_EQ(files.openFile(path(link.name), mode), nullptr);
            // CreateNew fails because the name is taken, whatever stands behind it, so it gives
            // EEXIST for both links. The other two modes must name the kind of link.
            EXPECT_EQ(files.lastError(), mode == OpenMode::CreateNew ? EEXIST : link.error);
        }
        EXPECT_TRUE(files.openFile(path(link.name), OpenMode::Read)) << link.name;
    }
    EXPECT_EQ(readBytes(outside.file("target.mp3")), "outside");
    EXPECT_EQ(readBytes(outside.file("other.mp3")), "outside too");
    EXPECT_TRUE(fs::is_symlink(dir.file("link.mp3")));
    EXPECT_EQ(files.errorText(EMLINK), u"文件有多个硬链接，不予改动（错误 31）");
}

TEST_F(NativeFileSystem, FlushFolderPushesAFolderAndFailsForAMissingOne) {
    EXPECT_TRUE(files.flushFolder(dir.root()));
    EXPECT_FALSE(files.flushFolder(path("missing")));
    EXPECT_EQ(files.lastError(), ENOENT);
}

// Other means the volume was examined and is not FAT; Unknown means it could not be examined, with
// the reason left in lastError().
TEST_F(NativeFileSystem, VolumeFormatTellsAnOrdinaryFolderFromACard) {
    // The temporary folder and shared memory lie on ext4, overlay or tmpfs here, never FAT.
    EXPECT_EQ(files.volumeFormat(dir.root()), VolumeFormat::Other);
    EXPECT_EQ(files.volumeFormat(u"/dev/shm/"), VolumeFormat::Other);
    EXPECT_EQ(files.volumeFormat(path("missing/")), VolumeFormat::Unknown);
    EXPECT_EQ(files.lastError(), ENOENT);
}

TEST_F(NativeFileSystem, DeleteRefusesReadOnlyFiles) {
    writeBytes(dir.file("keep.mp3"), "k");
    writeBytes(dir.file("drop.mp3"), "d");
    // On POSIX, unlink() asks for write permission on the folder, not on the file, so a file
    // without write bits would normally go. The refusal therefore depends on a check of the file's
    // own mode.
    fs::permissions(dir.file("keep.mp3"), fs::perms::owner_read | fs::perms::group_read);
    EXPECT_FALSE(files.deleteFile(path("keep.mp3")));
    EXPECT_TRUE(fs::exists(dir.file("keep.mp3")));
    EXPECT_TRUE(files.deleteFile(path("drop.mp3")));
    EXPECT_FALSE(fs::exists(dir.file("drop.mp3")));
    EXPECT_FALSE(files.deleteFile(path("drop.mp3")));
    EXPECT_EQ(files.lastError(), ENOENT);
}

TEST_F(NativeFileSystem, FoldersAndExistence) {
    EXPECT_FALSE(files.folderExists(path("cytempfile")));
    EXPECT_TRUE(files.createFolder(path("cytempfile")));
    EXPECT_TRUE(files.folderExists(path("cytempfile")));
    // fileExists answers for files only; a folder of that name does not count.
    EXPECT_FALSE(files.fileExists(path("cytempfile")));
    EXPECT_FALSE(files.createFolder(path("cytempfile")));
    writeBytes(dir.file("cytempfile/left.mp3"), "");
    // A folder that still holds a file must stay, with its content. Only after left.mp3 is removed
    // does the same call succeed.
    EXPECT_FALSE(files.removeFolder(path("cytempfile")));
    EXPECT_TRUE(files.fileExists(path("cytempfile/left.mp3")));
    fs::remove(dir.file("cytempfile/left.mp3"));
    EXPECT_TRUE(files.removeFolder(path("cytempfile")));
}

TEST_F(NativeFileSystem, StreamsReadWriteSeekAndCut) {
    auto out = files.openFile(path("f.bin"), OpenMode::Create);
    ASSERT_TRUE(out);
    ASSERT_TRUE(out->write("0123456789", 10));
    EXPECT_EQ(out->size(), 10);
    // Three back from the end of ten bytes is offset 7, so the read asking for eight gets "789"
    // and stops.
    ASSERT_TRUE(out->seek(-3, SeekOrigin::End));
    char buffer[8] = {};
    EXPECT_EQ(out->read(buffer, 8), 3u);  // short read near the end
    EXPECT_EQ(std::string(buffer, 3), "789");
    ASSERT_TRUE(out->seek(2, SeekOrigin::Begin));
    ASSERT_TRUE(out->seek(2, SeekOrigin::Current));
    EXPECT_EQ(out->position(), 4);
    // A seek to before the start is refused.
    EXPECT_FALSE(out->seek(-1, SeekOrigin::Begin));
    ASSERT_TRUE(out->setSize(6));
    EXPECT_EQ(out->size(), 6);
    EXPECT_TRUE(out->flush());
    // The stream is closed before the file is read back by another route.
    out.reset();
    EXPECT_EQ(readBytes(dir.file("f.bin")), "012345");
}

// Read and ReadWrite need an existing file, CreateNew needs a free name, and Create takes either
// but empties what it finds. The last step shows that emptying is meant for Create alone.
TEST_F(NativeFileSystem, OpenModesNeverDestroyWhatTheyShouldNot) {
    EXPECT_EQ(files.openFile(path("missing"), OpenMode::Read), nullptr);
    EXPECT_EQ(files.lastError(), ENOENT);
    EXPECT_EQ(files.openFile(path("missing"), OpenMode::ReadWrite), nullptr);
    writeBytes(dir.file("there"), "keep");
    EXPECT_EQ(files.openFile(path("there"), OpenMode::CreateNew), nullptr);
    EXPECT_EQ(readBytes(dir.file("there")), "keep");
    fs::create_directory(dir.file("folder"));
    // POSIX open() accepts a folder for reading, so the null result needs a check of what was
    // opened.
    EXPECT_EQ(files.openFile(path("folder"), OpenMode::Read), nullptr);
    EXPECT_TRUE(files.openFile(path("there"), OpenMode::Create));
    EXPECT_EQ(readBytes(dir.file("there")), "");
}

TEST_F(NativeFileSystem, FilesOfAnOpenFolderAreOpenedByTheirNames) {
    fs::create_directory(dir.file("card"));
    writeBytes(dir.file("card") / "竹鸡.mp3", "0123456789");
    writeBytes(dir.file("card") / "\xD6\xF1.mp3", "GBK");  // a name that is no UTF-8
    fs::create_directory(dir.file("card") / "sub");
    // The folder is opened once, and the files in it are then named without any path.
    const auto folder = files.openFolder(path("card") + u"/");
    ASSERT_TRUE(folder);

    auto file = folder->openForReading(u"竹鸡.mp3");
    ASSERT_TRUE(file);
    EXPECT_EQ(file->size(), 10);
    ASSERT_TRUE(file->seek(-3, SeekOrigin::End));
    char buffer[8] = {};
    EXPECT_EQ(file->read(buffer, sizeof buffer), 3u);
    EXPECT_EQ(std::string(buffer, 3), "789");
    EXPECT_FALSE(file->write("x", 1));  // opened for reading only
    EXPECT_EQ(readBytes(dir.file("card") / "竹鸡.mp3"), "0123456789");

    // pathFromBytes carries each byte that is not UTF-8 as an unpaired surrogate, here U+DCD6 and
    // U+DCF1, so the very same bytes can be handed to the system again.
    file = folder->openForReading(pathFromBytes("\xD6\xF1.mp3"));
    ASSERT_TRUE(file);
    EXPECT_EQ(file->read(buffer, sizeof buffer), 3u);

    EXPECT_EQ(folder->openForReading(u"missing.mp3"), nullptr);
    // A failure inside the open folder is reported through the lastError() of the file system
    // object.
    EXPECT_EQ(files.lastError(), ENOENT);
    // A folder in a file's place gives nothing to read.
    file = folder->openForReading(u"sub");
    // Either outcome will do: no stream at all, or one that reads nothing.
    EXPECT_TRUE(file == nullptr || file->read(buffer, sizeof buffer) == 0u);

    EXPECT_EQ(files.openFolder(path("missing") + u"/"), nullptr);
    EXPECT_EQ(files.lastError(), ENOENT);
}

// Root may open any file for writing; the read-only attribute must hold all the same.
TEST_F(NativeFileSystem, ReadOnlyFileIsOpenedOnlyForReading) {
    writeBytes(dir.file("locked.mp3"), "keep");
    // No write bit is set for anyone, which is what counts as read-only here.
    fs::permissions(dir.file("locked.mp3"), fs::perms::owner_read | fs::perms::others_read);
    for (const OpenMode mode : {OpenMode::ReadWrite, OpenMode::Create}) {
        SCOPED_TRACE(static_cast<int>(mode));
        EXPECT_EQ(files.openFile(path("locked.mp3"), mode), nullptr);
        EXPECT_EQ(files.lastError(), EACCES);
        EXPECT_EQ(readBytes(dir.file("locked.mp3")), "keep");
    }
    auto reader = files.openFile(path("locked.mp3"), OpenMode::Read);
    ASSERT_TRUE(reader);
    EXPECT_EQ(reader->size(), 4);

    // A writable file still opens, and a missing one is still made.
    writeBytes(dir.file("open.mp3"), "data");
    fs::permissions(dir.file("open.mp3"), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_TRUE(files.openFile(path("open.mp3"), OpenMode::ReadWrite));
    EXPECT_TRUE(files.openFile(path("new.mp3"), OpenMode::Create));
    EXPECT_TRUE(fs::exists(dir.file("new.mp3")));
}

TEST_F(NativeFileSystem, CopyBetweenStreamsAndWithinOneFile) {
    std::string big(3 * 1024 * 1024 + 17, '\0');
    for (size_t i = 0; i < big.size(); ++i) {
        // The pattern repeats every 251 bytes, a prime, so a block put in the wrong place by a
        // power of two shows up: a shift of 65536 bytes moves the pattern by 25.
        big[i] = static_cast<char>(i * 131 % 251);
    }
    writeBytes(dir.file("src"), big);
    auto source = files.openFile(path("src"), OpenMode::Read);
    auto target = files.openFile(path("dst"), OpenMode::Create);
    ASSERT_TRUE(source && target);
    ASSERT_TRUE(source->seek(10, SeekOrigin::Begin));
    // The copy starts at each stream's current position: offset 10 in the source, 0 in the target.
    ASSERT_TRUE(target->copyFrom(*source, static_cast<std::int64_t>(big.size()) - 10));
    EXPECT_EQ(source->position(), static_cast<std::int64_t>(big.size()));
    // Fewer bytes than asked for is a failure, not a short copy.
    EXPECT_FALSE(target->copyFrom(*source, 1));  // nothing left to copy
    target.reset();
    EXPECT_EQ(readBytes(dir.file("dst")), big.substr(10));

    // Moving the tail of a file towards its start, as an in-place cut does.
    auto self = files.openFile(path("src"), OpenMode::ReadWrite);
    auto reader = files.openFile(path("src"), OpenMode::Read);
    ASSERT_TRUE(self && reader);
    ASSERT_TRUE(reader->seek(1000, SeekOrigin::Begin));
    // Reading runs 1000 bytes ahead of writing on the same file, so a copy from front to back
    // overwrites only bytes that were already read.
    ASSERT_TRUE(self->copyFrom(*reader, static_cast<std::int64_t>(big.size()) - 1000));
    // The copy leaves the old last 1000 bytes in place behind the moved data; cutting the file
    // removes them.
    ASSERT_TRUE(self->setSize(static_cast<std::int64_t>(big.size()) - 1000));
    self.reset();
    EXPECT_EQ(readBytes(dir.file("src")), big.substr(1000));
}

TEST_F(NativeFileSystem, ReplaceAndCopyAttributes) {
    writeBytes(dir.file("old"), "old");
    writeBytes(dir.file("new"), "new");
    fs::permissions(dir.file("old"),
                    fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read);
    // Attributes are copied before the replacement, so the new content takes over the old name
    // with the old permissions already set.
    EXPECT_TRUE(files.copyAttributes(path("old"), path("new")));
    EXPECT_EQ(fs::status(dir.file("new")).permissions(), fs::status(dir.file("old")).permissions());
    // In contrast to moveFile, replaceFile is meant to overwrite its target, and the source name
    // disappears.
    EXPECT_TRUE(files.replaceFile(path("new"), path("old")));
    EXPECT_EQ(readBytes(dir.file("old")), "new");
    EXPECT_FALSE(fs::exists(dir.file("new")));
}

TEST_F(NativeFileSystem, ErrorTextIsTheSystemsWords) {
    EXPECT_FALSE(files.errorText(ENOENT).empty());
}

}  // namespace
}  // namespace cuiyu
