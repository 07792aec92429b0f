// The file services on a real FAT32 volume (vfat in a guestmount VM), the kind of volume the
// players read. The order that counts is the one of the directory entries on disk, which
// these tests read back from the image with mdir.

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/FileSystem.h"
#include "platform/Text.h"
#include "tests/support/FatVolume.h"
#include "tests/support/FileBytes.h"

namespace cuiyu {
namespace {

namespace fs = std::filesystem;
using test::readBytes;
using test::writeBytes;

// Written into the image with mtools before the volume is mounted.
void prefill(test::FatVolume& volume) {
    const fs::path source = fs::temp_directory_path() / "cuiyu-prefill.bin";
    writeBytes(source, "prefilled");
    volume.makeFolder("prefilled");
    for (const char* name : {"03.mp3", "长名字01.wma", "02.wav"}) {
        volume.copyIn(source, std::string("prefilled/") + name);
    }
    volume.makeFolder("prefilled/subfolder");
    fs::remove(source);
}

class FatVolumeTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string why;
        volume = test::sharedFatVolume(&why, prefill);
        if (volume == nullptr) {
            GTEST_SKIP() << "no FAT volume: " << why;
        }
        folder = test::freshFatFolder(*volume);
        root = fromUtf8(volume->hostPath(folder).string() + "/");
    }

    void create(const std::string& name, const std::string& bytes = "data") {
        writeBytes(volume->hostPath(folder + "/" + name), bytes);
    }
    std::u16string path(const std::string& name) const { return root + fromUtf8(name); }

    FileSystem& files = nativeFileSystem();
    test::FatVolume* volume = nullptr;
    std::string folder;
    std::u16string root;
};

TEST_F(FatVolumeTest, SearchKeepsTheOrderWrittenByMtools) {
    const auto found = files.findFiles(fromUtf8(volume->hostPath("prefilled").string()));
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(*found, (std::vector<std::u16string>{u"03.mp3", u"长名字01.wma", u"02.wav"}));
}

TEST_F(FatVolumeTest, SearchReturnsCreationOrderNotNameOrderAndSkipsFolders) {
    create("b.mp3");
    fs::create_directory(volume->hostPath(folder + "/cytempfile"));
    create("a.mp3");
    create("c.wav");
    const auto found = files.findFiles(root);
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(*found, (std::vector<std::u16string>{u"b.mp3", u"a.mp3", u"c.wav"}));
    EXPECT_EQ(volume->directoryOrder(folder),
              (std::vector<std::string>{"b.mp3", "a.mp3", "c.wav"}));
}

TEST_F(FatVolumeTest, MoveOntoAnExistingNameFailsAndTouchesNeither) {
    create("1竹鸡.mp3", "first");
    create("2竹鸡.mp3", "second");
    EXPECT_FALSE(files.moveFile(path("1竹鸡.mp3"), path("2竹鸡.mp3")));
    // FAT ignores letter case: another spelling of the same name is taken too.
    create("A.MP3", "third");
    EXPECT_FALSE(files.moveFile(path("1竹鸡.mp3"), path("a.mp3")));
    EXPECT_EQ(readBytes(volume->hostPath(folder + "/1竹鸡.mp3")), "first");
    EXPECT_EQ(readBytes(volume->hostPath(folder + "/2竹鸡.mp3")), "second");
    EXPECT_EQ(readBytes(volume->hostPath(folder + "/A.MP3")), "third");
    EXPECT_EQ(volume->directoryOrder(folder),
              (std::vector<std::string>{"1竹鸡.mp3", "2竹鸡.mp3", "A.MP3"}));
}

TEST_F(FatVolumeTest, MoveOutAndBackWritesANewDirectoryEntry) {
    for (const char* name : {"x1.mp3", "x2.mp3", "x3.wav"}) {
        create(name, name);
    }
    ASSERT_TRUE(files.createFolder(path("cytempfile")));
    ASSERT_TRUE(files.moveFile(path("x1.mp3"), path("cytempfile/x1.mp3")));
    // FAT writes an entry into the first free run of slots that is long enough; this name
    // needs three, more than x1.mp3 freed, so its new entry goes to the end.
    ASSERT_TRUE(
        files.moveFile(path("cytempfile/x1.mp3"), path("1翠羽长文件名x1很长很长很长很长很长.mp3")));
    ASSERT_TRUE(files.removeFolder(path("cytempfile")));
    EXPECT_EQ(
        volume->directoryOrder(folder),
        (std::vector<std::string>{"x2.mp3", "x3.wav", "1翠羽长文件名x1很长很长很长很长很长.mp3"}));
    const auto found = files.findFiles(root);
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(*found, (std::vector<std::u16string>{u"x2.mp3", u"x3.wav",
                                                   u"1翠羽长文件名x1很长很长很长很长很长.mp3"}));
    EXPECT_EQ(readBytes(volume->hostPath(folder + "/1翠羽长文件名x1很长很长很长很长很长.mp3")),
              "x1.mp3");
}

// What a save rests on: with every track out of the folder, moving them back one by one
// writes their entries in that order, whatever order they had before.
TEST_F(FatVolumeTest, MovingEveryFileOutAndBackSetsTheDirectoryOrder) {
    const std::vector<std::string> before = {"c.mp3", "野鸡叫声很长的名字.wma", "a.wav", "b.mp3"};
    for (const auto& name : before) {
        create(name, name);
    }
    ASSERT_TRUE(files.createFolder(path("cytempfile")));
    for (const auto& name : before) {
        ASSERT_TRUE(files.moveFile(path(name), path("cytempfile/" + name)));
    }
    const std::vector<std::pair<std::string, std::string>> back = {
        {"a.wav", "1a.wav"},
        {"b.mp3", "2b.mp3"},
        {"野鸡叫声很长的名字.wma", "3野鸡叫声很长的名字.wma"},
        {"c.mp3", "4c.mp3"}};
    for (const auto& [old, fresh] : back) {
        ASSERT_TRUE(files.moveFile(path("cytempfile/" + old), path(fresh)));
    }
    ASSERT_TRUE(files.removeFolder(path("cytempfile")));
    EXPECT_EQ(volume->directoryOrder(folder),
              (std::vector<std::string>{"1a.wav", "2b.mp3", "3野鸡叫声很长的名字.wma", "4c.mp3"}));
}

TEST_F(FatVolumeTest, StreamsCutInPlaceAndTheVolumeStaysConsistent) {
    create("t.mp3", std::string(100000, 'a') + "TAGxxxx");
    auto stream = files.openFile(path("t.mp3"), OpenMode::ReadWrite);
    ASSERT_TRUE(stream);
    EXPECT_EQ(stream->size(), 100007);
    ASSERT_TRUE(stream->setSize(100000));
    stream.reset();
    EXPECT_EQ(fs::file_size(volume->hostPath(folder + "/t.mp3")), 100000u);
    std::string report;
    EXPECT_TRUE(volume->check(&report)) << report;
}

}  // namespace
}  // namespace cuiyu
