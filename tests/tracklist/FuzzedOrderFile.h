#pragma once
// The order-file fuzz targets' input: the card's track names, one a line, a NUL byte, then the
// order file's bytes. Without a NUL the whole input is the file, read against a fixed card whose
// names share their ends, numbers and letters, so that a file of a few bytes already meets names
// that differ in the ways the readers tell apart.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Text.h"
#include "tracklist/TrackList.h"

namespace cuiyu::test {

struct FuzzedOrderFile {
    // Each row's title is its place on the card: rows of the same name stay told apart.
    std::vector<TrackRow> rows;
    std::string_view file;
};

inline std::vector<TrackRow> rowsNamed(const std::vector<std::u16string>& names) {
    std::vector<TrackRow> rows;
    for (const std::u16string& name : names) {
        rows.push_back({name, u"#" + fromUtf8(std::to_string(rows.size())), u""});
    }
    return rows;
}

// A row's place on the card, read back from its title.
inline std::size_t placeOnCard(const TrackRow& row) {
    std::size_t place = 0;
    for (const char16_t digit : std::u16string_view(row.title).substr(1)) {
        place = place * 10 + static_cast<std::size_t>(digit - u'0');
    }
    return place;
}

inline FuzzedOrderFile splitFuzzedOrderFile(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t nul = input.find('\0');
    if (nul == std::string_view::npos) {
        return {rowsNamed({u"01竹鸡.mp3", u"竹鸡.mp3", u"画眉.wav", u"a.mp3.wma", u"b.mp3",
                           u"a.mp3.wma", u"１２画眉.mp3", u"2024", u"野鸡-清晨.mp3"}),
                input};
    }
    // Names as a listing spells them: a byte no part of UTF-8 is carried as itself.
    std::vector<std::u16string> names;
    std::string_view block = input.substr(0, nul);
    while (!block.empty()) {
        const std::size_t end = block.find('\n');
        if (end != 0) {
            names.push_back(pathFromBytes(block.substr(0, end)));
        }
        block.remove_prefix(end == std::string_view::npos ? block.size() : end + 1);
    }
    return {rowsNamed(names), input.substr(nul + 1)};
}

}  // namespace cuiyu::test
