#include "tags/wma/WMATagLibrary.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/Text.h"
#include "tests/support/TempDir.h"

using cuiyu::fromUtf8;
using cuiyu::test::TempDir;

namespace {

std::u16string pathOf(const std::filesystem::path& path) {
    return fromUtf8(path.string());
}

TEST(WmaLoad, ReadsTitleAndAuthorOfAnFfmpegFile) {
    TempDir dir;
    TWMATag tag;
    ASSERT_EQ(tag.LoadFromFile(pathOf(dir.copyFixture("wma/ffmpeg-chinese.wma"))),
              WMATAGLIBRARY_SUCCESS);
    EXPECT_TRUE(tag.Loaded);
    EXPECT_EQ(tag.ReadFrameByNameAsText(g_wszWMTitle), u"画眉鸟叫声");
    EXPECT_EQ(tag.ReadFrameByNameAsText(g_wszWMAuthor), u"百灵歌手");
    EXPECT_EQ(tag.ReadFrameByNameAsText(g_wszWMAlbumTitle), u"鸟鸣专辑");
    EXPECT_EQ(tag.ReadFrameByNameAsText(u"wm/genre"), u"自然音");
    EXPECT_EQ(tag.ReadFrameByNameAsText(u"title"), u"画眉鸟叫声");
    EXPECT_EQ(tag.ReadFrameByNameAsText(u"WM/Composer"), u"");
}

}  // namespace
