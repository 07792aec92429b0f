/*
 * Checks how a save names its tracks, from the smallest rule to the whole list, without touching a
 * file. Tables of inputs and expected results cover the zero padding, the swap of leading digits
 * and the number width, then the name and title that one row gets from them. The last tests run
 * planSave over whole lists, with numbered and with kept names. Some of them build their expected
 * names with zfnum, so when its own table fails, look there first.
 */
#include "orderwriter/SequenceNames.h"

#include <gtest/gtest.h>

#include <set>

#include "orderwriter/SavePlan.h"
#include "platform/Text.h"

namespace cuiyu {
namespace {

// Zeros go in front until the text has ilen characters. A width of zero, a negative one or one
// already reached adds nothing, so 123 at width 2 stays 123, while an empty text at width 2
// becomes 00.
TEST(Zfnum, PadsToTheWidthAndNeverCuts) {
    struct Case {
        std::u16string istr;
        std::int32_t ilen;
        std::u16string expected;
    };
    const Case cases[] = {
        {u"7", 3, u"007"}, {u"12", 2, u"12"}, {u"123", 2, u"123"},
        {u"", 2, u"00"},   {u"5", 0, u"5"},   {u"5", -1, u"5"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(zfnum(c.istr, c.ilen), c.expected) << toUtf8(c.istr) << " width " << c.ilen;
    }
}

// Only the run of ASCII digits at the very start counts as the old number; nstr takes its place,
// or goes in front when the run is empty. An nstr of exactly "0" removes the run and inserts
// nothing.
TEST(Getnum, ReplacesOrStripsTheLeadingAsciiDigits) {
    struct Case {
        std::u16string fstr, nstr, expected;
    };
    const Case cases[] = {
        {u"12竹鸡.mp3", u"05", u"05竹鸡.mp3"},
        {u"竹鸡.mp3", u"05", u"05竹鸡.mp3"},
        {u"2013年竹鸡.mp3", u"3", u"3年竹鸡.mp3"},
        {u"007 竹鸡", u"0", u" 竹鸡"},
        {u"123", u"0", u""},
        {u"", u"05", u"05"},
        {u"", u"0", u""},
        {u"１２鸟.wav", u"3", u"3１２鸟.wav"},  // full-width digits are no number
        {u"竹鸡01.mp3", u"2", u"2竹鸡01.mp3"},  // a number inside the name stays
        {u" 05竹鸡", u"0", u" 05竹鸡"},         // a blank first: the run is empty
        {u"00", u"00", u"00"},                  // "00" is a prefix, not the strip switch
    };
    for (const auto& c : cases) {
        EXPECT_EQ(getnum(c.fstr, c.nstr), c.expected) << toUtf8(c.fstr) << " / " << toUtf8(c.nstr);
    }
}

TEST(DigitWidth, CountsTheDigitsOfTheTrackCount) {
    // The pairs sit on both sides of each step in width; a count of 0 still gives width 1.
    const std::pair<std::size_t, std::int32_t> cases[] = {{0, 1},  {1, 1},   {9, 1},   {10, 2},
                                                          {99, 2}, {100, 3}, {120, 3}, {1000, 4}};
    for (const auto& [count, width] : cases) {
        EXPECT_EQ(digitWidth(count), width) << count;
    }
}

TEST(SequenceName, FollowsTheSaveRules) {
    struct Case {
        std::size_t tracks, position;
        TrackRow row;
        std::u16string newfile, newtitle;
    };
    // Row two traced: 12 tracks give width 2, so position 3 becomes 03 and replaces the 1 of the
    // caption, while the title only loses its 05. With an empty title the caption without its last
    // four characters is used, stripped the same way: 123.mp3 leaves nothing, hence the empty
    // title.
    const Case cases[] = {
        {9, 3, {u"1竹鸡.mp3", u"竹鸡", u""}, u"3竹鸡.mp3", u"竹鸡"},
        {12, 3, {u"1竹鸡.mp3", u"05竹鸡叫声", u""}, u"03竹鸡.mp3", u"竹鸡叫声"},
        {120, 7, {u"野鸡.wma", u"", u""}, u"007野鸡.wma", u"野鸡"},
        {12, 11, {u"07毛鸡.mp3", u"", u""}, u"11毛鸡.mp3", u"毛鸡"},
        {12, 1, {u"123.mp3", u"", u""}, u"01.mp3", u""},
        {1, 1, {u"07竹鸡.mp3", u"", u""}, u"1竹鸡.mp3", u"竹鸡"},
        {10, 10, {u"画眉.wav", u"", u""}, u"10画眉.wav", u"画眉"},
        {3, 2, {u"a.mp", u"", u""}, u"2a.mp", u""},  // four characters or fewer: no stem
    };
    for (const auto& c : cases) {
        // The width comes from the number of tracks, not from the position, so that all names of
        // one save line up.
        const SequenceName name = sequenceName(c.row, c.position, digitWidth(c.tracks));
        EXPECT_EQ(name.newfile, c.newfile) << toUtf8(c.row.caption);
        EXPECT_EQ(name.newtitle, c.newtitle) << toUtf8(c.row.caption);
    }
}

std::vector<TrackRow> rowsNamed(std::size_t count) {
    std::vector<TrackRow> rows;
    for (std::size_t i = 0; i < count; ++i) {
        // The index stands behind the text, so numbering leaves it in place and no two captions
        // are equal.
        rows.push_back({u"竹鸡" + toText(static_cast<long long>(i)) + u".mp3", u"", u""});
    }
    return rows;
}

TEST(PlanSave, GivesEveryPositionOneWidthAndDistinctNames) {
    for (const std::size_t count : {1u, 9u, 10u, 120u}) {
        const std::vector<PlannedTrack> plan = planSave(rowsNamed(count));
        ASSERT_EQ(plan.size(), count);
        // Worked out here without digitWidth, so a mistake there cannot hide in the expected
        // value; good for counts below 1000.
        const std::size_t width = count < 10 ? 1 : count < 100 ? 2 : 3;
        std::set<std::u16string> names;
        for (std::size_t i = 0; i < count; ++i) {
            EXPECT_EQ(plan[i].position, i + 1);
            EXPECT_FALSE(plan[i].repeated);
            const std::u16string prefix = plan[i].newfile.substr(0, width);
            EXPECT_EQ(prefix, zfnum(toText(static_cast<long long>(i + 1)), width));
            names.insert(plan[i].newfile);
        }
        // The set drops duplicates, so its size matches count only if no two names are equal.
        EXPECT_EQ(names.size(), count);
        EXPECT_EQ(plan.front().newfile, zfnum(u"1", width) + u"竹鸡0.mp3");
    }
}

TEST(PlanSave, ARowListedTwiceKeepsItsNumberButTakesNoFile) {
    const std::vector<PlannedTrack> plan =
        planSave({{u"a.mp3.wma", u"t", u"x"}, {u"b.mp3", u"", u""}, {u"a.mp3.wma", u"", u"y"}});
    ASSERT_EQ(plan.size(), 3u);
    EXPECT_FALSE(plan[0].repeated);
    EXPECT_FALSE(plan[1].repeated);
    EXPECT_TRUE(plan[2].repeated);
    EXPECT_EQ(plan[2].newfile, u"3a.mp3.wma");
}

// Kept names: every name stays as it is (leading digits too), and the title stamped is the
// name without its extension, whatever the tags said.
TEST(PlanSave, KeptNamesAreTheOldNamesAndTheTitleIsTheNameWithoutItsExtension) {
    const std::vector<TrackRow> rows = {{u"07竹鸡.mp3", u"旧标题", u"x"},
                                        {u"a.mp3.wma", u"", u""},
                                        {u"画眉.WAV", u"", u""},
                                        {u"07竹鸡.mp3", u"", u""}};
    const std::vector<PlannedTrack> plan = planSave(rows, true);
    ASSERT_EQ(plan.size(), rows.size());
    // Leading digits stay in these titles, unlike in numbered saves, and only the last extension
    // goes: a.mp3.wma gives a.mp3.
    const std::u16string titles[] = {u"07竹鸡", u"a.mp3", u"画眉", u"07竹鸡"};
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(toUtf8(rows[i].caption));
        EXPECT_EQ(plan[i].position, i + 1);
        EXPECT_EQ(plan[i].newfile, rows[i].caption);
        EXPECT_EQ(plan[i].newtitle, titles[i]);
        EXPECT_EQ(plan[i].repeated, i == 3);  // the earlier row takes the file, as numbered
    }
}

}  // namespace
}  // namespace cuiyu
