#pragma once
// The keyword arrangement: groups the rows by the first keyword found in the file name or the
// title, in keyword order, with a last catch-all group, and rebuilds the list group by group.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tracklist/TagReader.h"
#include "tracklist/TrackList.h"

namespace cuiyu {

inline constexpr char16_t kDefaultKeywords[] = u"竹鸡，毛鸡，野鸡";
inline constexpr char16_t kCatchAllKeyword[] = u"其它";
inline constexpr char16_t kNoKeywordsMessage[] = u"您还没有填写要排序的关键词！";

// The run-time library's delimited-text split (strict delimiting off): characters U+0001..U+0020
// before an item are skipped and end an unquoted item; an item opening with `quote` runs to the
// matching quote (a doubled quote inside stands for one) or to the end; two delimiters with
// nothing but such characters between them give an empty item, and so does a delimiter at the
// very end. An empty text gives no item.
std::vector<std::u16string> parseDelimitedText(std::u16string_view text, char16_t delimiter = u',',
                                               char16_t quote = u'"');

// keystr from the keyword box's text: full-width commas become commas, ",其它" is added and the
// result split by parseDelimitedText.
std::vector<std::u16string> keywordList(std::u16string_view keywordText);

// The group of a track: the index of the first keyword that occurs (exact, case-sensitive; an
// empty keyword occurs nowhere) in the file name nstr or else in the title tstr, trying name and
// title for each keyword before the next keyword; the last index when none occurs.
std::int32_t keyquery(const std::vector<std::u16string>& keystr, std::u16string_view nstr,
                      std::u16string_view tstr);

// The keyword arrangement command. Usage:
//   KeywordArrangementJob job(reader);
//   job.setKeywordText(keywordBoxText); job.setDeviceRoot(deviceRoot);
//   if (!job.start(list)) showError(job.errorText());
class KeywordArrangementJob {
  public:
    explicit KeywordArrangementJob(TrackTagReader& tags) : tags_(tags) {}

    void setKeywordText(std::u16string text) { keywordText_ = std::move(text); }
    void setDeviceRoot(std::u16string deviceRoot) { deviceRoot_ = std::move(deviceRoot); }

    // Regroups `list`. Each old row gives one new row, made afresh from its caption: ".mp3" in
    // the lower-cased name reads the MP3 tag, else ".wma" the WMA attributes, else two empty
    // sub-items, each from the device root + caption. No row is selected afterwards. False,
    // with errorText() kNoKeywordsMessage and the list unchanged, when the keyword text is
    // empty or yields fewer than two keywords.
    [[nodiscard]] bool start(TrackList& list);

    const std::u16string& errorText() const { return errorText_; }
    // The keywords of the last start (keystr), for display or tests.
    const std::vector<std::u16string>& keywords() const { return keywords_; }

  private:
    TrackTagReader& tags_;
    std::u16string keywordText_;
    std::u16string deviceRoot_;
    std::u16string errorText_;
    std::vector<std::u16string> keywords_;
};

}  // namespace cuiyu
