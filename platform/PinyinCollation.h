#pragma once
// The order of a Chinese index: Chinese characters by their pinyin, Latin letters whatever their
// case, runs of digits by their value; digits before Latin letters before Chinese, as a Chinese
// Windows lists its files. On Linux it is ICU's collator for "zh@collation=pinyin", loaded when
// first opened, so that a program that never sorts so starts without ICU and the shared C++
// run-time library it brings; on Windows it is the system's own comparison for zh-CN.

#include <memory>
#include <string>
#include <string_view>

namespace cuiyu {

class PinyinCollation {
  public:
    virtual ~PinyinCollation() = default;
    // Negative, zero or positive. Zero also for texts that differ only where the collation
    // looks past (letter case, leading zeros of a number on some systems): callers that need a
    // total order break such ties themselves.
    virtual int compare(std::u16string_view a, std::u16string_view b) const = 0;
};

struct PinyinCollationOpening {
    std::unique_ptr<PinyinCollation> collation;  // null when it could not be opened
    std::u16string message;                      // Chinese, why not; empty when opened
};

PinyinCollationOpening openPinyinCollation();

}  // namespace cuiyu
