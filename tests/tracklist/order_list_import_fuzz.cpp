// Feeds arbitrary bytes as an order list file, read in GBK unless it is UTF-8, against a card's
// names (FuzzedOrderFile.h), through the import job on a card in memory. Beyond not crashing:
// the file is read in the encoding it is in; every name read is a trimmed line of its own and
// comes back the same through an export; the arranged list holds every track exactly once, each
// named line beside a track of its name (exactly or without the leading numbers), the unnamed
// tracks after them in list order, and no line left unmatched that could have taken a track left
// over or one taken by its number-free name; the job arranges the list so, or leaves it as it was
// when no line matched.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/CodePage.h"
#include "platform/Text.h"
#include "tests/support/FuzzRequire.h"
#include "tests/support/MemoryFileSystem.h"
#include "tests/tracklist/FuzzedOrderFile.h"
#include "tracklist/OrderListExport.h"
#include "tracklist/OrderListImport.h"

using cuiyu::NamedLine;
using cuiyu::TrackRow;
using cuiyu::withoutSequenceNumber;
using cuiyu::test::fuzzRequire;

namespace {

bool isBlank(char16_t c) {
    return c == u' ' || c == u'\t' || c == u'\u3000';
}

cuiyu::TrackList listOf(const std::vector<TrackRow>& rows) {
    cuiyu::TrackList list;
    for (const TrackRow& row : rows) {
        list.append(row);
    }
    return list;
}

void checkLines(const std::vector<NamedLine>& lines, std::string_view file) {
    const auto lineEnds = static_cast<std::size_t>(std::count(file.begin(), file.end(), '\n'));
    std::size_t previous = 0;
    for (const NamedLine& line : lines) {
        fuzzRequire(line.line > previous && line.line <= lineEnds + 1,
                    "a line number out of order");
        previous = line.line;
        const std::u16string& name = line.name;
        fuzzRequire(!name.empty() && !isBlank(name.front()) && !isBlank(name.back()) &&
                        name.find(u'\n') == std::u16string::npos,
                    "a name that is no trimmed line");
        fuzzRequire(name.find_first_not_of(u'-') != std::u16string::npos, "a rule read as a name");
    }
    // The names exported as a list of their own (UTF-8) read back the same, below the header.
    std::vector<TrackRow> named;
    for (const NamedLine& line : lines) {
        named.push_back({line.name, u"", u""});
    }
    const auto again = cuiyu::orderListLines(
        cuiyu::orderListBytes(listOf(named), cuiyu::kCodePageUtf8), cuiyu::kCodePageGbk);
    fuzzRequire(again.size() == lines.size(), "exported names read back as more or fewer");
    for (std::size_t i = 0; i < lines.size(); ++i) {
        fuzzRequire(again[i].name == lines[i].name && again[i].line == i + 3,
                    "an exported name reads back other");
    }
}

constexpr std::string_view kMark = "\xEF\xBB\xBF";

// The file's text: UTF-8 after a byte-order mark or where it is UTF-8 (it comes back from being
// decoded), else GBK.
std::u16string decodedText(std::string_view file) {
    if (file.starts_with(kMark)) {
        return cuiyu::fromUtf8(file.substr(kMark.size()));
    }
    std::u16string text = cuiyu::fromUtf8(file);
    if (cuiyu::toUtf8(text) != file) {
        text = cuiyu::decodeCodePage(file, cuiyu::kCodePageGbk);
    }
    return text;
}

// The export's header is set aside where it is the first line that names anything; further
// down it is a name like any other (a second list pasted below the first).
void checkHeader(const std::u16string& text, const std::vector<NamedLine>& lines) {
    std::size_t number = 0;
    std::u16string_view rest = text;
    while (!rest.empty()) {
        const std::size_t end = rest.find(u'\n');
        std::u16string_view line = rest.substr(0, end);
        rest.remove_prefix(end == std::u16string_view::npos ? rest.size() : end + 1);
        ++number;
        if (line.ends_with(u'\r')) {
            line.remove_suffix(1);
        }
        while (!line.empty() && isBlank(line.front())) {
            line.remove_prefix(1);
        }
        while (!line.empty() && isBlank(line.back())) {
            line.remove_suffix(1);
        }
        if (line.empty() || line.find_first_not_of(u'-') == std::u16string_view::npos) {
            continue;
        }
        const bool header = line == cuiyu::kOrderListHeader;
        fuzzRequire(header == (lines.empty() || lines.front().line != number),
                    header ? "the header read as a name" : "the first name taken for the header");
        return;
    }
}

// A file with a byte-order mark, or that is UTF-8, reads as UTF-8, anything else as GBK: as the
// same text spelt in UTF-8 with a mark.
void checkEncoding(std::string_view file, const std::vector<NamedLine>& lines) {
    const std::u16string text = decodedText(file);
    checkHeader(text, lines);
    const auto again =
        cuiyu::orderListLines(std::string(kMark) + cuiyu::toUtf8(text), cuiyu::kCodePageGbk);
    fuzzRequire(again == lines, "the file was read in another encoding");
}

// Where each row of the card went: its place on the card, each place once.
std::vector<std::size_t> cardPlaces(const std::vector<TrackRow>& rows,
                                    const std::vector<TrackRow>& arranged) {
    fuzzRequire(arranged.size() == rows.size(), "the arranged list lost or gained a track");
    std::vector<bool> seen(rows.size(), false);
    std::vector<std::size_t> places;
    for (const TrackRow& row : arranged) {
        const std::size_t place = cuiyu::test::placeOnCard(row);
        fuzzRequire(place < rows.size() && rows[place] == row,
                    "the arranged list holds a row the card lacks");
        fuzzRequire(!seen[place], "the arranged list holds a track twice");
        seen[place] = true;
        places.push_back(place);
    }
    return places;
}

void checkArrangement(const std::vector<TrackRow>& rows, const std::vector<NamedLine>& lines,
                      const cuiyu::OrderListArrangement& result) {
    const std::vector<std::size_t> indices = cardPlaces(rows, result.rows);
    fuzzRequire(result.unnamed.size() <= rows.size() &&
                    lines.size() + result.unnamed.size() == result.unmatched.size() + rows.size(),
                "a line is neither matched nor unmatched");
    const std::size_t matched = rows.size() - result.unnamed.size();
    // The unnamed tracks: the tail, in list order.
    for (std::size_t i = matched; i < rows.size(); ++i) {
        fuzzRequire(result.unnamed[i - matched] == rows[indices[i]].caption &&
                        (i == matched || indices[i - 1] < indices[i]),
                    "the unnamed tracks are not the tail in list order");
    }
    // The matched lines, in line order, beside the head; the unmatched ones as they stand.
    std::size_t matchedLines = 0;
    std::unordered_set<std::u16string> numberFreeTaken;  // captions taken by number-free names
    std::unordered_map<std::u16string, std::size_t> lastExact;  // a name's last track taken
    std::size_t nextUnmatched = 0;
    for (const NamedLine& line : lines) {
        if (nextUnmatched < result.unmatched.size() && result.unmatched[nextUnmatched] == line) {
            ++nextUnmatched;
            continue;
        }
        const std::size_t i = matchedLines++;
        fuzzRequire(i < matched, "more lines matched than tracks were taken");
        const std::u16string& caption = rows[indices[i]].caption;
        if (caption != line.name) {
            fuzzRequire(withoutSequenceNumber(caption) == withoutSequenceNumber(line.name),
                        "a line beside a track of another name");
            numberFreeTaken.insert(caption);
            continue;
        }
        const auto [last, first] = lastExact.try_emplace(caption, indices[i]);
        fuzzRequire(first || last->second < indices[i],
                    "lines of one name took its tracks out of list order");
        last->second = indices[i];
    }
    fuzzRequire(nextUnmatched == result.unmatched.size() && matchedLines == matched,
                "the unmatched lines are not the file's, in line order");
    std::unordered_set<std::u16string> unnamedKeys;
    for (const std::u16string& caption : result.unnamed) {
        unnamedKeys.insert(withoutSequenceNumber(caption));
    }
    for (const NamedLine& line : result.unmatched) {
        fuzzRequire(!unnamedKeys.contains(withoutSequenceNumber(line.name)),
                    "an unmatched line could have taken a track left over");
        fuzzRequire(!numberFreeTaken.contains(line.name),
                    "a number-free name took the track an unmatched line names exactly");
    }
    fuzzRequire(result.complete() == result.message.empty(), "the message disagrees");
    for (std::size_t i = 0; i < result.unmatched.size() && i < 10; ++i) {
        const NamedLine& line = result.unmatched[i];
        fuzzRequire(
            result.message.find(u"第" + cuiyu::fromUtf8(std::to_string(line.line)) + u"行：" +
                                cuiyu::displayText(line.name)) != std::u16string::npos,
            "the message leaves out an unmatched line");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto input = cuiyu::test::splitFuzzedOrderFile(data, size);
    const auto lines = cuiyu::orderListLines(input.file, cuiyu::kCodePageGbk);
    checkLines(lines, input.file);
    checkEncoding(input.file, lines);
    const auto arrangement = cuiyu::arrangeByOrderList(input.rows, lines);
    checkArrangement(input.rows, lines, arrangement);

    cuiyu::test::MemoryFileSystem files;
    const std::u16string path = u"/card/order.txt";
    files.addFile(path, std::string(input.file));
    cuiyu::TrackList list = listOf(input.rows);
    cuiyu::OrderListImportJob job(files);
    job.setPath(path);
    job.setCodePage(cuiyu::kCodePageGbk);
    if (job.start(list)) {
        fuzzRequire(list.rows() == arrangement.rows && job.errorText().empty(),
                    "the job arranged the list other than its file says");
    } else {
        fuzzRequire(list.rows() == input.rows && !job.errorText().empty() && !input.rows.empty() &&
                        arrangement.unnamed.size() == input.rows.size(),
                    "the job refused a file that matches a track, or changed the list");
    }
    return 0;
}
