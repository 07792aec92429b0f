// The system's pinyin collation, the real one: ICU on Linux, the zh-CN comparison on Windows
// (under Wine in the cross-build's tests). Only orders every pinyin collation gives: names whose
// characters have one reading, numbers that differ in value.

#include "platform/PinyinCollation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/Text.h"

namespace cuiyu {
namespace {

int sign(int value) {
    return (value > 0) - (value < 0);
}

class PinyinCollationTest : public ::testing::Test {
  protected:
    void SetUp() override {
        PinyinCollationOpening opening = openPinyinCollation();
        ASSERT_NE(opening.collation, nullptr) << toUtf8(opening.message);
        EXPECT_TRUE(opening.message.empty());
        collation_ = std::move(opening.collation);
    }
    int compare(std::u16string_view a, std::u16string_view b) const {
        return sign(collation_->compare(a, b));
    }
    std::unique_ptr<PinyinCollation> collation_;
};

TEST_F(PinyinCollationTest, ChineseByPinyinLettersWithoutCaseNumbersByValue) {
    struct Case {
        std::u16string a;
        std::u16string b;
        int expected;
        const char* why;
    };
    const Case cases[] = {
        // Each pair of Chinese names stands the other way round in UTF-16 code order.
        {u"阿", u"八", -1, "a before ba"},
        {u"白头鹎", u"斑鸠", -1, "bai before ban"},
        {u"八哥", u"白头鹎", -1, "ba before bai"},
        {u"红嘴蓝鹊", u"画眉", -1, "hong before hua"},
        {u"竹鸡", u"鹧鸪", 1, "zhu after zhe"},
        {u"2号竹鸡", u"10号竹鸡", -1, "2 before 10"},
        {u"竹鸡9", u"竹鸡10", -1, "9 before 10 at the end"},
        {u"Zebra finch", u"zebra FINCH", 0, "letter case looked past"},
        {u"apple", u"Banana", -1, "a before b whatever the case"},
        {u"9号", u"apple", -1, "digits before letters"},
        {u"Zebra finch", u"八哥", -1, "Latin letters before Chinese"},
        {u"画眉", u"画眉", 0, "the same text"},
        {u"", u"画眉", -1, "nothing before something"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(compare(c.a, c.b), c.expected)
            << toUtf8(c.a) << " / " << toUtf8(c.b) << ": " << c.why;
        EXPECT_EQ(compare(c.b, c.a), -c.expected) << toUtf8(c.b) << " / " << toUtf8(c.a);
    }
}

TEST_F(PinyinCollationTest, SortsBirdNames) {
    std::vector<std::u16string> names = {u"白头鹎",   u"八哥",    u"画眉",        u"红嘴蓝鹊",
                                         u"10号竹鸡", u"2号竹鸡", u"Zebra finch", u"斑鸠"};
    std::sort(names.begin(), names.end(),
              [&](const std::u16string& a, const std::u16string& b) { return compare(a, b) < 0; });
    const std::vector<std::u16string> expected = {u"2号竹鸡", u"10号竹鸡", u"Zebra finch", u"八哥",
                                                  u"白头鹎",  u"斑鸠",     u"红嘴蓝鹊",    u"画眉"};
    EXPECT_EQ(names, expected);
}

TEST_F(PinyinCollationTest, TwoCollationsAtOnceAgree) {
    // Each opening has a collator of its own: closing one leaves the other working.
    PinyinCollationOpening other = openPinyinCollation();
    ASSERT_NE(other.collation, nullptr);
    EXPECT_LT(other.collation->compare(u"八哥", u"画眉"), 0);
    other.collation.reset();
    EXPECT_LT(collation_->compare(u"八哥", u"画眉"), 0);
}

}  // namespace
}  // namespace cuiyu
