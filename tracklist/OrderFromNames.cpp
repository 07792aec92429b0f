/*
 * Matches the lines of a text against the list's rows by exact caption and gives the rows in the
 * lines' order, or a message listing every mismatch. Each line takes the first waiting row of its
 * name; lines that find none and rows left over are gathered, not reported one at a time, so a
 * single run shows them all. The rows passed in are only read.
 */
#include "tracklist/OrderFromNames.h"

#include <deque>
#include <unordered_map>

#include "platform/Text.h"

namespace cuiyu {

namespace {

bool isBlank(std::u16string_view line) {
    // An empty line counts as blank too, since the search finds nothing in it.
    return line.find_first_not_of(u" \t") == std::u16string_view::npos;
}

std::u16string lineList(const std::vector<NamedLine>& lines) {
    std::u16string text;
    for (const auto& line : lines) {
        text += u"\n  第" + toText(static_cast<long long>(line.line)) + u"行：" + line.name;
    }
    return text;
}

}  // namespace

OrderFromNamesResult orderFromNames(const std::vector<TrackRow>& rows, std::string_view utf8Text) {
    OrderFromNamesResult result;
    const std::u16string decoded = fromUtf8(withoutByteOrderMark(utf8Text));
    // Each name's rows not yet taken, in list order.
    std::unordered_map<std::u16string, std::deque<std::size_t>> waiting;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        waiting[rows[i].caption].push_back(i);
    }
    std::vector<bool> taken(rows.size(), false);
    std::size_t lineNumber = 0;
    for (const std::u16string_view line : textLines(decoded)) {
        ++lineNumber;
        if (isBlank(line)) {
            continue;
        }
        const std::u16string name(line);
        const auto found = waiting.find(name);
        // A name stays in the map after its last row is taken. That tells a repeated name, found
        // with an empty queue, from an unknown one.
        if (found == waiting.end()) {
            result.unknown.push_back({lineNumber, name});
        } else if (found->second.empty()) {
            result.repeated.push_back({lineNumber, name});
        } else {
            const std::size_t index = found->second.front();
            found->second.pop_front();
            taken[index] = true;
            result.rows.push_back(rows[index]);
        }
    }
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (!taken[i]) {
            result.missing.push_back(rows[i].caption);
        }
    }
    // With all three empty, every line took a row of its own and no row is left, so result.rows
    // holds each row exactly once.
    result.ok = result.unknown.empty() && result.repeated.empty() && result.missing.empty();
    if (result.ok) {
        return result;
    }
    // Drops the rows matched so far, so that a failed result carries no partial order.
    result.rows.clear();
    std::u16string& text = result.message;
    text = u"顺序文件与曲目列表不符，内存卡上没有任何改动。";
    if (!result.unknown.empty()) {
        text += u"\n以下行的文件名不在曲目列表中：" + lineList(result.unknown);
    }
    if (!result.repeated.empty()) {
        text += u"\n以下行重复了前面已经列出的曲目：" + lineList(result.repeated);
    }
    if (!result.missing.empty()) {
        text += u"\n以下曲目在顺序文件中没有列出：";
        for (const auto& name : result.missing) {
            text += u"\n  " + name;
        }
    }
    return result;
}

}  // namespace cuiyu
