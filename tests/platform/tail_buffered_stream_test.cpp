#include "platform/TailBufferedStream.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/Text.h"
#include "tests/support/FileBytes.h"
#include "tests/support/TempDir.h"

namespace cuiyu {
namespace {

// Every read gives the file's own bytes, whether it falls into the buffered tail, before it or
// across its start, and the file is read at its end only once.
TEST(TailBufferedStream, ReadsGiveTheFilesBytesWhereverTheyFall) {
    test::TempDir dir;
    std::string bytes;
    for (int i = 0; i < 300; ++i) {
        bytes += static_cast<char>('a' + i % 26);
    }
    test::writeBytes(dir.file("f.mp3"), bytes);
    const auto file = nativeFileSystem().openFile(dir.root() + u"f.mp3", OpenMode::Read);
    ASSERT_TRUE(file);
    TailBufferedStream stream(*file, 100);
    EXPECT_EQ(stream.size(), 300);

    struct Case {
        std::int64_t at;
        std::size_t count;
        std::size_t expected;  // bytes read
    };
    const Case cases[] = {
        {250, 20, 20},    // inside the tail
        {172, 128, 128},  // the last 128 bytes
        {190, 30, 30},    // across the tail's start
        {0, 50, 50},      // before it
        {280, 50, 20},    // past the end: what there is
        {300, 10, 0},     // at the end
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(stream.seek(c.at, SeekOrigin::Begin));
        std::string got(c.count, '\0');
        EXPECT_EQ(stream.read(got.data(), c.count), c.expected) << c.at;
        got.resize(c.expected);
        EXPECT_EQ(got, bytes.substr(static_cast<std::size_t>(c.at), c.expected)) << c.at;
        EXPECT_EQ(stream.position(), c.at + static_cast<std::int64_t>(c.expected));
    }
    ASSERT_TRUE(stream.seek(-3, SeekOrigin::End));
    char last[3];
    EXPECT_TRUE(stream.readExact(last, 3));
    EXPECT_EQ(std::string(last, 3), bytes.substr(297));
    EXPECT_FALSE(stream.seek(-301, SeekOrigin::End));
    EXPECT_FALSE(stream.write("x", 1));
    EXPECT_FALSE(stream.setSize(0));
    EXPECT_EQ(test::readBytes(dir.file("f.mp3")), bytes);
}

TEST(TailBufferedStream, AFileShorterThanTheTailIsReadWhole) {
    test::TempDir dir;
    test::writeBytes(dir.file("short.mp3"), "0123456789");
    const auto file = nativeFileSystem().openFile(dir.root() + u"short.mp3", OpenMode::Read);
    ASSERT_TRUE(file);
    TailBufferedStream stream(*file, 4096);
    // Once buffered, later changes of the file do not reach the reads.
    test::writeBytes(dir.file("short.mp3"), "abcdefghij");
    std::string got(10, '\0');
    EXPECT_EQ(stream.read(got.data(), 20), 10u);
    EXPECT_EQ(got, "0123456789");
}

}  // namespace
}  // namespace cuiyu
