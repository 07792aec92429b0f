/*
 * Turns the text of an order list into a new row order for a TrackList. The bytes, read by the job
 * or handed to apply, are decoded and split into named lines; these are matched to rows in two
 * passes, and fresh rows come back along with whatever did not match. The matching works on plain
 * vectors and changes nothing, so the list itself is rewritten only at the end of apply, after the
 * check that the file fits it.
 */
#include "tracklist/OrderListImport.h"

#include <deque>
#include <unordered_map>

#include "platform/CodePage.h"
#include "platform/Text.h"
#include "tracklist/NameList.h"
#include "tracklist/OrderListExport.h"

namespace cuiyu {

namespace {

// The result is a view into the caller's text, which must outlive it. The full-width space U+3000
// counts as a blank too.
std::u16string_view trimmed(std::u16string_view text) {
    const auto blank = [](char16_t c) { return c == u' ' || c == u'\t' || c == u'\u3000'; };
    while (!text.empty() && blank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && blank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

// A run of hyphens of any length counts, not just the export's 41, so a name of hyphens alone is
// passed over.
bool isRule(std::u16string_view line) {
    return !line.empty() && line.find_first_not_of(u'-') == std::u16string_view::npos;
}

bool isDigit(char16_t c) {
    return (c >= u'0' && c <= u'9') || (c >= u'０' && c <= u'９');
}

std::u16string arrangementMessage(const OrderListArrangement& result) {
    if (result.complete()) {
        return {};
    }
    std::u16string text = u"曲目列表已按顺序表排列。";
    if (!result.unmatched.empty()) {
        text += u"\n\n顺序表中以下行没有对应的曲目：";
        text += nameList(result.unmatched.size(), [&](std::size_t i) {
            const NamedLine& line = result.unmatched[i];
            return u"第" + toText(static_cast<long long>(line.line)) + u"行：" +
                   displayText(line.name);
        });
    }
    if (!result.unnamed.empty()) {
        text +=
            u"\n\n以下曲目在顺序表中没有列出，已按原来的次序排在后面：" + nameList(result.unnamed);
    }
    return text;
}

// Rows not yet taken under one key, in list order.
using Waiting = std::unordered_map<std::u16string, std::deque<std::size_t>>;

// The named lines; `exported` tells whether the export's header came first.
std::vector<NamedLine> namedLines(std::string_view bytes, int codePage, bool& exported) {
    bool marked = false;
    bytes = withoutByteOrderMark(bytes, &marked);
    const std::u16string text =
        marked || isUtf8(bytes) ? fromUtf8(bytes) : decodeCodePage(bytes, codePage);

    std::vector<NamedLine> lines;
    std::size_t lineNumber = 0;
    bool firstNamed = true;
    exported = false;
    for (std::u16string_view line : textLines(text)) {
        ++lineNumber;
        line = trimmed(line);
        if (line.empty() || isRule(line)) {
            continue;
        }
        // The export's header stands on its first line.
        if (firstNamed && line == kOrderListHeader) {
            firstNamed = false;
            exported = true;
            continue;
        }
        // Blank lines and rules never get here, so the header may follow them; after a first name
        // the same text is an ordinary name.
        firstNamed = false;
        // Copied, since the view points into the decoded text, which ends with this function.
        lines.push_back({lineNumber, std::u16string(line)});
    }
    return lines;
}

}  // namespace

std::vector<NamedLine> orderListLines(std::string_view bytes, int codePage) {
    bool exported = false;
    return namedLines(bytes, codePage, exported);
}

bool isOrderListExport(std::string_view bytes, int codePage) {
    bool exported = false;
    (void)namedLines(bytes, codePage, exported);
    return exported;
}

std::u16string withoutSequenceNumber(std::u16string_view caption) {
    std::size_t digits = 0;
    while (digits < caption.size() && isDigit(caption[digits])) {
        ++digits;
    }
    // Without this, "12" and "34" would both become empty and match each other.
    if (digits == caption.size()) {
        return std::u16string(caption);
    }
    return std::u16string(caption.substr(digits));
}

// With rows "A.mp3", "05A.mp3" and lines "03A.mp3", "A.mp3", the exact pass gives the second line
// row 0, the second pass gives the first line row 1, and the result is "05A.mp3", "A.mp3". In a
// single loose pass "03A.mp3" would have taken row 0.
OrderListArrangement arrangeByOrderList(const std::vector<TrackRow>& rows,
                                        const std::vector<NamedLine>& lines) {
    constexpr std::size_t kNone = static_cast<std::size_t>(-1);
    std::vector<std::size_t> rowOfLine(lines.size(), kNone);
    std::vector<bool> taken(rows.size(), false);

    // Gives the line the first free row under the key, or leaves it at kNone. A taken row leaves
    // its queue, so of two equal lines with one such row only the first gets it.
    const auto take = [&](Waiting& waiting, const std::u16string& key, std::size_t lineIndex) {
        const auto found = waiting.find(key);
        if (found == waiting.end()) {
            return;
        }
        auto& queue = found->second;
        while (!queue.empty() && taken[queue.front()]) {
            queue.pop_front();
        }
        if (queue.empty()) {
            return;
        }
        rowOfLine[lineIndex] = queue.front();
        taken[queue.front()] = true;
        queue.pop_front();
    };

    // Exact names first, so that a renumbered name never takes a track another line names
    // exactly.
    Waiting exact;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        exact[rows[i].caption].push_back(i);
    }
    for (std::size_t l = 0; l < lines.size(); ++l) {
        take(exact, lines[l].name, l);
    }
    // Built after the exact pass, so that it holds only the rows still free.
    Waiting unnumbered;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (!taken[i]) {
            unnumbered[withoutSequenceNumber(rows[i].caption)].push_back(i);
        }
    }
    for (std::size_t l = 0; l < lines.size(); ++l) {
        if (rowOfLine[l] == kNone) {
            take(unnumbered, withoutSequenceNumber(lines[l].name), l);
        }
    }

    OrderListArrangement result;
    for (std::size_t l = 0; l < lines.size(); ++l) {
        if (rowOfLine[l] == kNone) {
            result.unmatched.push_back(lines[l]);
        } else {
            result.rows.push_back(rows[rowOfLine[l]]);
        }
    }
    // Adding the rows left over keeps the result as long as the input: no track is lost.
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (!taken[i]) {
            result.rows.push_back(rows[i]);
            result.unnamed.push_back(rows[i].caption);
        }
    }
    result.message = arrangementMessage(result);
    return result;
}

bool OrderListImportJob::start(TrackList& list) {
    errorText_.clear();
    result_ = {};
    const auto bytes = fs_.readWhole(path_);
    if (!bytes) {
        errorText_ =
            u"无法读取顺序表“" + displayText(path_) + u"”：" + fs_.errorText(fs_.lastError());
        return false;
    }
    return apply(*bytes, list);
}

bool OrderListImportJob::apply(std::string_view bytes, TrackList& list) {
    errorText_.clear();
    const auto lines = orderListLines(bytes, codePage_ != 0 ? codePage_ : systemCodePage());
    result_ = arrangeByOrderList(list.rows(), lines);
    // No line took a row. An empty list is let through: it stays empty, and the file's names are
    // reported as unmatched.
    if (!list.empty() && result_.unnamed.size() == list.size()) {
        errorText_ = u"顺序表“" + displayText(path_) +
                     u"”中没有一行与曲目列表中的曲目相符，"
                     u"曲目列表没有改动。";
        return false;
    }
    // result_ holds copies of the rows, so clearing the list first loses nothing; it also drops
    // the selection.
    list.clear();
    for (const TrackRow& row : result_.rows) {
        list.append(row);
    }
    return true;
}

}  // namespace cuiyu
