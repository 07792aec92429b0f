#include "tracklist/NaturalSort.h"

#include <gtest/gtest.h>

#include "tests/tracklist/TrackListFakes.h"

namespace cuiyu {
namespace {

int sign(int value) {
    return (value > 0) - (value < 0);
}

TEST(NaturalSort, ComparesDigitRunsByValueAndTheRestAsCompareText) {
    struct Case {
        std::u16string a;
        std::u16string b;
        int expected;
    };
    const Case cases[] = {
        {u"2竹鸡", u"10竹鸡", -1},
        {u"竹鸡9", u"竹鸡10", -1},
        {u"007", u"7", 0},                                        // leading zeros do not count
        {u"a07b", u"A7B", 0},                                     // a-z as capitals, as CompareText
        {u"x2y10", u"x2y9", 1},                                   // the second run decides
        {u"99999999999999999999", u"100000000000000000000", -1},  // longer than any integer
        {u"a", u"a1", -1},     // a text that begins the other comes first
        {u"1a", u"a", -1},     // digits against a letter: by character code
        {u"１０", u"２", -1},  // full-width digits are no number: by character code
        {u"", u"", 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(sign(compareNatural(c.a, c.b)), c.expected)
            << toUtf8(c.a) << " / " << toUtf8(c.b);
        EXPECT_EQ(sign(compareNatural(c.b, c.a)), -c.expected)
            << toUtf8(c.b) << " / " << toUtf8(c.a);
    }
}

TEST(NaturalSort, SortsAColumnStablyBothWaysAndTheSelectionFollows) {
    TrackList list = test::listOf({{u"10竹鸡.mp3", u"b", u"x"},
                                   {u"2竹鸡.mp3", u"a", u"y"},
                                   {u"02竹鸡.mp3", u"c", u"y"},
                                   {u"1竹鸡.mp3", u"d", u"x"}});
    list.select(0);
    sortNaturally(list, 0, true);
    EXPECT_EQ(test::captions(list), (std::vector<std::u16string>{u"1竹鸡.mp3", u"2竹鸡.mp3",
                                                                 u"02竹鸡.mp3", u"10竹鸡.mp3"}));
    EXPECT_EQ(list.selectedIndex(), 3u);

    sortNaturally(list, 0, false);  // equal rows keep their order in either direction
    EXPECT_EQ(test::captions(list), (std::vector<std::u16string>{u"10竹鸡.mp3", u"2竹鸡.mp3",
                                                                 u"02竹鸡.mp3", u"1竹鸡.mp3"}));
    EXPECT_EQ(list.selectedIndex(), 0u);

    sortNaturally(list, 2, true);  // the artist column
    EXPECT_EQ(test::captions(list), (std::vector<std::u16string>{u"10竹鸡.mp3", u"1竹鸡.mp3",
                                                                 u"2竹鸡.mp3", u"02竹鸡.mp3"}));
    sortNaturally(list, 1, true);  // the title column
    EXPECT_EQ(test::captions(list), (std::vector<std::u16string>{u"2竹鸡.mp3", u"10竹鸡.mp3",
                                                                 u"02竹鸡.mp3", u"1竹鸡.mp3"}));
}

}  // namespace
}  // namespace cuiyu
