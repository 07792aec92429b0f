/*
 * Checks how a folder just read joins the list of recent folders, and which of those are then
 * offered. Both compare paths without regard to which separator they are written with, so native()
 * supplies the system's spelling for some entries.
 */
#include "tracklist/RecentFolders.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "tests/support/MemoryFileSystem.h"

namespace cuiyu {
namespace {

using Folders = std::vector<std::u16string>;

// The path as the system writes it (backslashes on Windows).
std::u16string native(std::u16string path) {
    std::replace(path.begin(), path.end(), u'/', kPathSeparator);
    return path;
}

TEST(RecentFolders, NewestFirstOnceEachAndEightAtMost) {
    struct Case {
        const char* what;
        Folders recent;
        std::u16string folder;
        Folders expected;
    };
    // Where the two spellings meet, the entry kept is the one just passed in, /a/, and not the
    // older native form.
    const Case cases[] = {
        {"the first", {}, u"/a/", {u"/a/"}},
        {"a new one goes first", {u"/a/", u"/b/"}, u"/c/", {u"/c/", u"/a/", u"/b/"}},
        {"one read again moves up", {u"/a/", u"/b/", u"/c/"}, u"/c/", {u"/c/", u"/a/", u"/b/"}},
        {"a folder written with the system's separators is the same",
         {native(u"/a/"), u"/b/"},
         u"/a/",
         {u"/a/", u"/b/"}},
        {"the ninth pushes the oldest out",
         {u"/1/", u"/2/", u"/3/", u"/4/", u"/5/", u"/6/", u"/7/", u"/8/"},
         u"/9/",
         {u"/9/", u"/1/", u"/2/", u"/3/", u"/4/", u"/5/", u"/6/", u"/7/"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(withRecentFolder(c.recent, c.folder), c.expected) << c.what;
    }
}

TEST(RecentFolders, OffersThoseThatExistAndAreNoDetectedDrive) {
    test::MemoryFileSystem fs;
    for (const char16_t* folder : {u"/card/", u"/stick/", u"/stick/鸟鸣/", u"/other/"}) {
        fs.addFolder(folder);
    }
    const Folders recent{u"/stick/鸟鸣/", u"/gone/", native(u"/card/"), u"",
                         u"/stick/鸟鸣/", u"/other/"};
    // /gone/ does not exist, the native /card/ is the detected drive, the empty entry is dropped
    // and the second 鸟鸣 is a repeat; the other two keep their order.
    EXPECT_EQ(offeredRecentFolders(recent, {u"/card/"}, fs),
              (Folders{u"/stick/鸟鸣/", u"/other/"}));
    EXPECT_EQ(offeredRecentFolders({}, {u"/card/"}, fs), Folders{});
}

}  // namespace
}  // namespace cuiyu
