#include "tracklist/KeywordArrangement.h"

#include <gtest/gtest.h>

#include "platform/Text.h"
#include "tests/tracklist/TrackListFakes.h"

namespace cuiyu {
namespace {

using test::captions;
using test::FakeTagReader;
using test::listOf;
using Items = std::vector<std::u16string>;

TEST(DelimitedText, BlanksQuotesAndEmptyItems) {
    struct Case {
        std::u16string text;
        Items expected;
    };
    const Case cases[] = {
        {u"竹鸡,毛鸡,野鸡,其它", {u"竹鸡", u"毛鸡", u"野鸡", u"其它"}},
        // Blanks and control characters are skipped and end an unquoted item.
        {u"竹鸡 毛鸡,其它", {u"竹鸡", u"毛鸡", u"其它"}},
        {u"  竹鸡 ,\t毛鸡\r\n,其它", {u"竹鸡", u"毛鸡", u"其它"}},
        {u"\u0001a\u0020b", {u"a", u"b"}},
        // Empty items: two delimiters with only blanks between, a delimiter at the very end.
        {u"a,,b", {u"a", u"", u"b"}},
        {u"a, \t,b", {u"a", u"", u"b"}},
        {u"a,", {u"a", u""}},
        {u"a,,", {u"a", u"", u""}},
        {u",a", {u"", u"a"}},
        {u"a, ", {u"a"}},  // the comma is not at the very end
        {u"   ,其它", {u"", u"其它"}},
        {u"", {}},
        {u"   ", {}},
        // Quoted items keep blanks and commas; a doubled quote stands for one.
        {u"\"竹 鸡,毛鸡\",野鸡", {u"竹 鸡,毛鸡", u"野鸡"}},
        {u"\"say \"\"hi\"\"\",x", {u"say \"hi\"", u"x"}},
        {u"\"\",x", {u"", u"x"}},
        {u"\"ab\"cd,x", {u"ab", u"cd", u"x"}},
        // An unclosed quote runs to the end of the text.
        {u"\"竹鸡,其它", {u"竹鸡,其它"}},
        {u"a,\"b \"\"c", {u"a", u"b \"c"}},
        // A quote inside an unquoted item is an ordinary character.
        {u"a\"b,c", {u"a\"b", u"c"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(parseDelimitedText(c.text), c.expected) << toUtf8(c.text);
    }
}

TEST(KeywordList, FullWidthCommasAndTheCatchAllKeyword) {
    EXPECT_EQ(keywordList(kDefaultKeywords), (Items{u"竹鸡", u"毛鸡", u"野鸡", u"其它"}));
    EXPECT_EQ(keywordList(u"竹鸡 毛鸡"), (Items{u"竹鸡", u"毛鸡", u"其它"}));
    EXPECT_EQ(keywordList(u"竹鸡，，毛鸡,"), (Items{u"竹鸡", u"", u"毛鸡", u"", u"其它"}));
    EXPECT_EQ(keywordList(u"\"竹鸡"), (Items{u"竹鸡,其它"}));
}

TEST(Keyquery, KeywordOrderBeforeNameBeforeTitle) {
    const Items keys{u"竹鸡", u"毛鸡", u"", u"Owl", u"其它"};
    struct Case {
        std::u16string name, title;
        std::int32_t group;
    };
    const Case cases[] = {
        {u"02毛鸡.mp3", u"竹鸡叫声", 0},  // the title's first keyword beats the name's second
        {u"02毛鸡.mp3", u"", 1},
        {u"01.mp3", u"毛鸡求偶", 1},
        {u"owl.mp3", u"OWL", 4},  // case-sensitive; the empty keyword matches nothing
        {u"Owl.mp3", u"", 3},
        {u"其它鸟.mp3", u"", 4},
        {u"画眉.wav", u"", 4},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(keyquery(keys, c.name, c.title), c.group) << toUtf8(c.name);
    }
}

class KeywordJobTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // What the tags hold now, as the rebuild reads them again.
        tags.mp3[u"/card/01.mp3"] = {u"竹鸡叫声", u"山野"};
        tags.mp3[u"/card/02毛鸡.mp3"] = {u"毛鸡求偶", u"山野"};
        tags.mp3[u"/card/a.mp3.wma"] = {u"mp3 title", u"mp3 artist"};
        tags.wma[u"/card/a.mp3.wma"] = {u"wma title", u"wma author"};
        tags.wma[u"/card/鹧鸪.wma"] = {u"鹧鸪叫声", u"林间"};
        list = listOf({
            {u"画眉.wav", u"", u""},
            {u"02毛鸡.mp3", u"毛鸡求偶", u"山野"},
            {u"鹧鸪.wma", u"野鸡?", u"林间"},  // stale title: grouped by what the row shows
            {u"a.mp3.wma", u"mp3 title", u"mp3 artist"},
            {u"a.mp3.wma", u"wma title", u"wma author"},
            {u"01.mp3", u"竹鸡叫声", u"山野"},
        });
        list.select(1);
    }

    bool arrange(const std::u16string& text) {
        KeywordArrangementJob job(tags);
        job.setKeywordText(text);
        job.setDeviceRoot(u"/card/");
        const bool ok = job.start(list);
        errorText = job.errorText();
        return ok;
    }

    FakeTagReader tags;
    TrackList list;
    std::u16string errorText;
};

TEST_F(KeywordJobTest, GroupsInKeywordOrderAndRereadsTheTags) {
    ASSERT_TRUE(arrange(kDefaultKeywords));
    const std::vector<TrackRow> expected{
        {u"01.mp3", u"竹鸡叫声", u"山野"},
        {u"02毛鸡.mp3", u"毛鸡求偶", u"山野"},
        {u"鹧鸪.wma", u"鹧鸪叫声", u"林间"},
        {u"画眉.wav", u"", u""},
        // Listed twice, both times as an MP3 row now.
        {u"a.mp3.wma", u"mp3 title", u"mp3 artist"},
        {u"a.mp3.wma", u"mp3 title", u"mp3 artist"},
    };
    EXPECT_EQ(list.rows(), expected);
    EXPECT_FALSE(list.selectedIndex().has_value());
    EXPECT_EQ(tags.reads, (std::vector<FakeTagReader::Read>{
                              {"mp3", u"/card/01.mp3"},
                              {"mp3", u"/card/02毛鸡.mp3"},
                              {"wma", u"/card/鹧鸪.wma"},
                              {"mp3", u"/card/a.mp3.wma"},
                              {"mp3", u"/card/a.mp3.wma"},
                          }));
}

TEST_F(KeywordJobTest, MissingKeywordsLeaveTheListAlone) {
    const auto before = list.rows();
    for (const std::u16string text : {u"", u"\"竹鸡", u"\"竹鸡,毛鸡 野鸡"}) {
        EXPECT_FALSE(arrange(text)) << toUtf8(text);
        EXPECT_EQ(errorText, u"您还没有填写要排序的关键词！");
        EXPECT_EQ(list.rows(), before);
        EXPECT_EQ(list.selectedIndex(), 1u);
    }
    EXPECT_TRUE(tags.reads.empty());
}

TEST_F(KeywordJobTest, BlanksOnlyPutEveryTrackInTheCatchAllGroupInItsOrder) {
    const auto before = captions(list);
    ASSERT_TRUE(arrange(u"   "));
    EXPECT_TRUE(errorText.empty());
    EXPECT_EQ(captions(list), before);
    EXPECT_EQ(list.row(2).title, u"鹧鸪叫声");  // made afresh
    EXPECT_EQ(tags.reads.size(), 5u);
}

TEST_F(KeywordJobTest, EmptyAndRepeatedKeywordsKeepEmptyGroups) {
    ASSERT_TRUE(arrange(u"毛鸡,,竹鸡，毛鸡,"));
    EXPECT_EQ(captions(list),
              (std::vector<std::u16string>{u"02毛鸡.mp3", u"01.mp3", u"画眉.wav", u"鹧鸪.wma",
                                           u"a.mp3.wma", u"a.mp3.wma"}));
    ASSERT_TRUE(arrange(u"鹧鸪 画眉"));  // a blank splits keywords
    EXPECT_EQ(captions(list), (std::vector<std::u16string>{u"鹧鸪.wma", u"画眉.wav", u"02毛鸡.mp3",
                                                           u"01.mp3", u"a.mp3.wma", u"a.mp3.wma"}));
}

}  // namespace
}  // namespace cuiyu
