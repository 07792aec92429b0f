// Feeds arbitrary bytes as the strict order file (one name a line, UTF-8) against a card's names
// (FuzzedOrderFile.h). Beyond not crashing: a taken order holds every track exactly once, tracks
// of one name in list order, and reads back the same when written out again; a refused one
// accounts for every named line and every track, and its message names each of them.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/Text.h"
#include "tests/support/FuzzRequire.h"
#include "tests/tracklist/FuzzedOrderFile.h"
#include "tracklist/OrderFromNames.h"

using cuiyu::NamedLine;
using cuiyu::TrackRow;
using cuiyu::test::fuzzRequire;

namespace {

// The lines that name something, and all lines, counted apart from the reader.
struct LineCount {
    std::size_t all = 0;
    std::size_t named = 0;
};

LineCount countLines(std::string_view text) {
    if (text.starts_with("\xEF\xBB\xBF")) {
        text.remove_prefix(3);
    }
    LineCount count;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        ++count.all;
        if (line.ends_with('\r')) {
            line.remove_suffix(1);
        }
        if (line.find_first_not_of(" \t") != std::string_view::npos) {
            ++count.named;
        }
    }
    return count;
}

// Line numbers rising strictly within the file's lines; each name on the card or not.
void checkLines(const std::vector<NamedLine>& lines,
                const std::unordered_set<std::u16string>& captions, std::size_t lineCount,
                bool onCard) {
    std::size_t previous = 0;
    for (const NamedLine& line : lines) {
        fuzzRequire(line.line > previous && line.line <= lineCount, "a line number out of order");
        fuzzRequire(captions.contains(line.name) == onCard, "a line reported as the wrong kind");
        previous = line.line;
    }
}

// Where each row of the card went: its place on the card, each place once.
std::vector<std::size_t> cardPlaces(const std::vector<TrackRow>& rows,
                                    const std::vector<TrackRow>& arranged) {
    std::vector<bool> seen(rows.size(), false);
    std::vector<std::size_t> places;
    for (const TrackRow& row : arranged) {
        const std::size_t place = cuiyu::test::placeOnCard(row);
        fuzzRequire(place < rows.size() && rows[place] == row, "a row the card lacks");
        fuzzRequire(!seen[place], "a track twice");
        seen[place] = true;
        places.push_back(place);
    }
    return places;
}

void checkTaken(const std::vector<TrackRow>& rows, const cuiyu::OrderFromNamesResult& result) {
    fuzzRequire(result.rows.size() == rows.size() && result.message.empty(),
                "a taken order lost a track or carries a message");
    const std::vector<std::size_t> places = cardPlaces(rows, result.rows);
    std::unordered_map<std::u16string, std::size_t> lastPlace;
    for (std::size_t i = 0; i < places.size(); ++i) {
        const auto [last, first] = lastPlace.try_emplace(result.rows[i].caption, places[i]);
        fuzzRequire(first || last->second < places[i], "tracks of one name out of list order");
        last->second = places[i];
    }
    // Written out as the tool's user would, the order reads back as it is.
    std::string text = "\xEF\xBB\xBF";
    for (const TrackRow& row : result.rows) {
        text += cuiyu::toUtf8(row.caption) + "\r\n";
    }
    const auto again = cuiyu::orderFromNames(rows, text);
    fuzzRequire(again.ok && again.rows == result.rows,
                "a taken order written out reads back other");
}

void checkRefused(const std::vector<TrackRow>& rows, const cuiyu::OrderFromNamesResult& result,
                  LineCount lines) {
    fuzzRequire(result.rows.empty() && !result.message.empty(),
                "a refused order keeps rows or says nothing");
    std::unordered_set<std::u16string> captions;
    for (const TrackRow& row : rows) {
        captions.insert(row.caption);
    }
    checkLines(result.unknown, captions, lines.all, false);
    checkLines(result.repeated, captions, lines.all, true);
    const std::size_t taken = rows.size() - result.missing.size();
    fuzzRequire(result.missing.size() <= rows.size() &&
                    taken + result.unknown.size() + result.repeated.size() == lines.named,
                "a named line is neither taken, unknown nor repeated");
    // The missing tracks in list order; a name repeated has no track of its name left over.
    std::unordered_set<std::u16string> repeatedNames;
    for (const NamedLine& line : result.repeated) {
        repeatedNames.insert(line.name);
    }
    std::size_t next = 0;
    for (const std::u16string& name : result.missing) {
        while (next < rows.size() && rows[next].caption != name) {
            ++next;
        }
        fuzzRequire(next < rows.size(), "the missing tracks are not the card's, in list order");
        ++next;
        fuzzRequire(!repeatedNames.contains(name),
                    "a repeated line while a track of its name is missing");
    }
    // The message names them in the same order.
    std::size_t from = 0;
    const auto mentioned = [&](const std::u16string& mention) {
        from = result.message.find(mention, from);
        return from != std::u16string::npos;
    };
    for (const auto* lineList : {&result.unknown, &result.repeated}) {
        for (const NamedLine& line : *lineList) {
            fuzzRequire(
                mentioned(u"第" + cuiyu::fromUtf8(std::to_string(line.line)) + u"行：" + line.name),
                "the message leaves out a line");
        }
    }
    for (const std::u16string& name : result.missing) {
        fuzzRequire(mentioned(u"\n  " + name), "the message leaves out a missing track");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto input = cuiyu::test::splitFuzzedOrderFile(data, size);
    const auto result = cuiyu::orderFromNames(input.rows, input.file);
    fuzzRequire(
        result.ok == (result.unknown.empty() && result.repeated.empty() && result.missing.empty()),
        "ok disagrees with the lists");
    if (result.ok) {
        checkTaken(input.rows, result);
    } else {
        checkRefused(input.rows, result, countLines(input.file));
    }
    return 0;
}
