/*
 * Regroups a track list by keyword. KeywordArrangementJob::start splits the keyword text, uses
 * keyquery to put each caption into one bucket per keyword, then empties the list and refills it
 * bucket by bucket with tags read again from the files. Rows keep their earlier order within a
 * bucket.
 */
#include "tracklist/KeywordArrangement.h"

#include "platform/Text.h"
#include "tracklist/TrackName.h"

namespace cuiyu {

namespace {

bool isBlankOrControl(char16_t c) {
    return c >= 0x01 && c <= 0x20;
}

}  // namespace

std::vector<std::u16string> parseDelimitedText(std::u16string_view text, char16_t delimiter,
                                               char16_t quote) {
    // A NUL ends the text, as it ends the control's text.
    if (const auto nul = text.find(u'\0'); nul != std::u16string_view::npos) {
        text = text.substr(0, nul);
    }
    std::vector<std::u16string> items;
    std::size_t p = 0;
    const auto skipBlanks = [&] {
        while (p < text.size() && isBlankOrControl(text[p])) {
            ++p;
        }
    };
    skipBlanks();
    // Each pass takes one item and at most one delimiter after it. A blank also ends an unquoted
    // item, so "a b,c" gives a, b and c.
    while (p < text.size()) {
        std::u16string item;
        if (text[p] == quote) {
            ++p;
            while (p < text.size()) {
                if (text[p] == quote) {
                    // A doubled quote adds one quote and the item goes on: "a""b" in quotes reads
                    // as a"b.
                    if (p + 1 < text.size() && text[p + 1] == quote) {
                        item += quote;
                        p += 2;
                        continue;
                    }
                    ++p;
                    break;
                }
                item += text[p++];
            }
        } else {
            const std::size_t start = p;
            while (p < text.size() && !isBlankOrControl(text[p]) && text[p] != delimiter) {
                ++p;
            }
            item = text.substr(start, p - start);
        }
        items.push_back(std::move(item));
        skipBlanks();
        if (p < text.size() && text[p] == delimiter) {
            // The loop would stop after a final delimiter, so its empty item is added here: "a,"
            // gives two items, but "a, " with a blank at the end gives one.
            if (p + 1 == text.size()) {
                items.emplace_back();
            }
            ++p;
            skipBlanks();
        }
    }
    return items;
}

std::vector<std::u16string> keywordList(std::u16string_view keywordText) {
    std::u16string text(keywordText);
    for (char16_t& c : text) {
        if (c == u'，') {
            c = u',';
        }
    }
    return parseDelimitedText(text + u"," + kCatchAllKeyword);
}

std::int32_t keyquery(const std::vector<std::u16string>& keystr, std::u16string_view nstr,
                      std::u16string_view tstr) {
    for (std::size_t i = 0; i < keystr.size(); ++i) {
        if (contains(nstr, keystr[i]) || contains(tstr, keystr[i])) {
            return static_cast<std::int32_t>(i);
        }
    }
    // The last index is the catch-all. An empty keystr would give -1, which start rules out by
    // requiring two keywords before it uses the result as an index.
    return static_cast<std::int32_t>(keystr.size()) - 1;
}

bool KeywordArrangementJob::start(TrackList& list) {
    errorText_.clear();
    keywords_ = keywordList(keywordText_);
    // Both tests are needed. An empty text still yields two items, an empty one and the catch-all,
    // while an unclosed quote such as "a swallows the appended catch-all and yields only one.
    if (keywordText_.empty() || keywords_.size() < 2) {
        errorText_ = kNoKeywordsMessage;
        return false;
    }

    std::vector<std::vector<std::u16string>> groups(keywords_.size());
    for (const TrackRow& row : list.rows()) {
        groups[static_cast<std::size_t>(keyquery(keywords_, row.caption, row.title))].push_back(
            row.caption);
    }

    // Clearing must wait until the captions are copied into the groups. The old titles served only
    // for matching and are not carried over.
    list.clear();
    for (const auto& group : groups) {
        for (const auto& name : group) {
            // Unlike the listing's, these tests exclude each other: one row per old row.
            TrackTags read;
            if (isMp3Name(name)) {
                read = tags_.readMp3(deviceRoot_ + name);
            } else if (isWmaName(name)) {
                read = tags_.readWma(deviceRoot_ + name);
            }
            list.append({name, std::move(read.title), std::move(read.artist)});
        }
    }
    return true;
}

}  // namespace cuiyu
