// The file services on a real FAT32 volume (vfat in a guestmount VM), the kind of volume the
// players read. The order that counts is the one of the directory entries on disk, which
// these tests read back from the image with mdir.

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/FileSystem.h"
#include "platform/Text.h"
#include "tests/support/FatFixture.h"
#include "tests/support/FileBytes.h"
#include "tests/support/MemoryFileSystem.h"

namespace cuiyu {
namespace {

namespace fs = std::filesystem;
using test::readBytes;
using test::writeBytes;

class FatVolumeTest : public test::FatFixture {
  protected:
    // Written into the image with mtools before the volume is mounted.
    void prefill(test::FatVolume& volume) override {
        const fs::path source = fs::temp_directory_path() / "cuiyu-prefill.bin";
        writeBytes(source, "prefilled");
        volume.makeFolder("prefilled");
        for (const char* name : {"03.mp3", "长名字01.wma", "02.wav"}) {
            volume.copyIn(source, std::string("prefilled/") + name);
        }
        volume.makeFolder("prefilled/subfolder");
        fs::remove(source);
    }

    FileSystem& files = nativeFileSystem();
};

TEST_F(FatVolumeTest, SearchKeepsTheOrderWrittenByMtools) {
    const auto found = files.findFiles(rootOf("prefilled"));
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(*found, (std::vector<std::u16string>{u"03.mp3", u"长名字01.wma", u"02.wav"}));
}

TEST_F(FatVolumeTest, SearchReturnsCreationOrderNotNameOrderAndSkipsFolders) {
    create("b.mp3");
    fs::create_directory(hostPath("cytempfile"));
    create("a.mp3");
    create("c.wav");
    const auto found = files.findFiles(root);
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(*found, (std::vector<std::u16string>{u"b.mp3", u"a.mp3", u"c.wav"}));
    EXPECT_EQ(directoryOrder(), (std::vector<std::string>{"b.mp3", "a.mp3", "c.wav"}));
}

TEST_F(FatVolumeTest, MoveOntoAnExistingNameFailsAndTouchesNeither) {
    create("1竹鸡.mp3", "first");
    create("2竹鸡.mp3", "second");
    EXPECT_FALSE(files.moveFile(path("1竹鸡.mp3"), path("2竹鸡.mp3")));
    // FAT ignores letter case: another spelling of the same name is taken too.
    create("A.MP3", "third");
    EXPECT_FALSE(files.moveFile(path("1竹鸡.mp3"), path("a.mp3")));
    EXPECT_EQ(readBytes(hostPath("1竹鸡.mp3")), "first");
    EXPECT_EQ(readBytes(hostPath("2竹鸡.mp3")), "second");
    EXPECT_EQ(readBytes(hostPath("A.MP3")), "third");
    EXPECT_EQ(directoryOrder(), (std::vector<std::string>{"1竹鸡.mp3", "2竹鸡.mp3", "A.MP3"}));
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
        directoryOrder(),
        (std::vector<std::string>{"x2.mp3", "x3.wav", "1翠羽长文件名x1很长很长很长很长很长.mp3"}));
    const auto found = files.findFiles(root);
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(*found, (std::vector<std::u16string>{u"x2.mp3", u"x3.wav",
                                                   u"1翠羽长文件名x1很长很长很长很长很长.mp3"}));
    EXPECT_EQ(readBytes(hostPath("1翠羽长文件名x1很长很长很长很长很长.mp3")), "x1.mp3");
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
    EXPECT_EQ(directoryOrder(),
              (std::vector<std::string>{"1a.wav", "2b.mp3", "3野鸡叫声很长的名字.wma", "4c.mp3"}));
}

// Runs creations ("+name"), deletions ("-name") and renames ("old>new") through the file
// services in the folder.
void replay(FileSystem& files, const std::u16string& root, const std::vector<std::string>& steps) {
    for (const auto& step : steps) {
        SCOPED_TRACE(step);
        const std::u16string name = fromUtf8(step.substr(1));
        if (step[0] == '+') {
            auto stream = files.openFile(root + name, OpenMode::CreateNew);
            ASSERT_TRUE(stream);
            ASSERT_TRUE(stream->write(step.data(), step.size()));
        } else if (step[0] == '-') {
            ASSERT_TRUE(files.deleteFile(root + name));
        } else {
            const auto arrow = step.find('>');
            ASSERT_TRUE(files.moveFile(root + fromUtf8(step.substr(0, arrow)),
                                       root + fromUtf8(step.substr(arrow + 1))));
        }
    }
}

// The in-memory model's first-fit rule, checked against the vfat driver: gaps of one, two and
// three slots, names of one (upper-case 8.3), two and three slots, a rename within the folder.
TEST_F(FatVolumeTest, TheMemoryModelsFirstFitPlacesEntriesAsVfatDoes) {
    const std::vector<std::string> steps = {"+a.mp3",
                                            "+b.mp3",
                                            "+README.TXT",
                                            "+c.wav",
                                            "+长名字的竹鸡叫声很长很长.mp3",
                                            "-b.mp3",
                                            "-README.TXT",
                                            "+P0001.TMP",
                                            "+d.mp3",
                                            "a.mp3>x1.mp3",
                                            "+E.MP3",
                                            "-c.wav",
                                            "+一二三四五六七八九十一二三.mp3",
                                            "+f.mp3"};
    replay(files, root, steps);
    test::MemoryFileSystem memory(test::Placement::FirstFit);
    memory.addFolder(u"/card/case");  // a subfolder, with its dot entries, as the test's folder is
    replay(memory, u"/card/case/", steps);

    std::vector<std::string> modelled;
    for (const auto& name : memory.order(u"/card/case")) {
        modelled.push_back(toUtf8(name));
    }
    EXPECT_EQ(directoryOrder(), modelled) << memory.slotMap(u"/card/case");
    EXPECT_EQ(modelled, (std::vector<std::string>{"E.MP3", "P0001.TMP", "d.mp3", "f.mp3",
                                                  "长名字的竹鸡叫声很长很长.mp3", "x1.mp3",
                                                  "一二三四五六七八九十一二三.mp3"}))
        << memory.slotMap(u"/card/case");
    EXPECT_EQ(files.findFiles(root), memory.findFiles(u"/card/case/"));
}

TEST_F(FatVolumeTest, StreamsCutInPlaceAndTheVolumeStaysConsistent) {
    create("t.mp3", std::string(100000, 'a') + "TAGxxxx");
    auto stream = files.openFile(path("t.mp3"), OpenMode::ReadWrite);
    ASSERT_TRUE(stream);
    EXPECT_EQ(stream->size(), 100007);
    ASSERT_TRUE(stream->setSize(100000));
    stream.reset();
    EXPECT_EQ(fs::file_size(hostPath("t.mp3")), 100000u);
    EXPECT_TRUE(check());
}

}  // namespace
}  // namespace cuiyu
