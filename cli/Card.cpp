#include "cli/Card.h"

#include <algorithm>
#include <charconv>
#include <nlohmann/json.hpp>
#include <ostream>

#include "orderwriter/Recovery.h"
#include "platform/Text.h"
#include "tracklist/DriveDetection.h"
#include "tracklist/Listing.h"
#include "tracklist/TagReader.h"

namespace cuiyu::cli {

void appendTsvField(std::string& out, std::u16string_view text) {
    // TAB, LF and CR are the same code in UTF-16 and UTF-8.
    const auto breaksTheTable = [](char32_t c) { return c == U'\t' || c == U'\n' || c == U'\r'; };
    const std::size_t start = out.size();
    appendUtf8(out, text);
    // Most fields hold none: their few UTF-16 units are looked at rather than all the bytes.
    if (std::any_of(text.begin(), text.end(), breaksTheTable)) {
        std::replace_if(out.begin() + static_cast<std::ptrdiff_t>(start), out.end(), breaksTheTable,
                        ' ');
    }
}

std::string tsvField(const std::u16string& text) {
    std::string field;
    appendTsvField(field, text);
    return field;
}

std::optional<std::u16string> deviceRoot(std::string_view command, const std::string& folder,
                                         Console& console) {
    const DeviceRootChoice choice = deviceRootFromFolder(pathFromBytes(folder));
    if (!choice.ok) {
        printError(command, choice.message, console);
        return std::nullopt;
    }
    return choice.deviceRoot;
}

bool noUnfinishedSave(std::string_view command, const std::u16string& root,
                      const std::string& folder, Console& console) {
    if (!hasUnfinishedSave(root)) {
        return true;
    }
    printError(command,
               u"这张卡上有一次没有完成的保存，请先运行 cuiyu-order recover " + fromUtf8(folder) +
                   u" 完成或撤销它。",
               console);
    return false;
}

TrackList listTracks(const std::u16string& root) {
    TrackList list;
    OwnTagReader tags;
    filelists(root, list, tags);
    return list;
}

void printListing(const TrackList& tracks, bool json, std::ostream& out) {
    if (json) {
        auto array = nlohmann::ordered_json::array();
        for (const auto& row : tracks.rows()) {
            array.push_back({{"file", toUtf8(row.caption)},
                             {"title", toUtf8(row.title)},
                             {"artist", toUtf8(row.artist)}});
        }
        out << array.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
        return;
    }
    // Written in large pieces: a stream insertion per field costs more than the listing's
    // reading of a tag.
    constexpr std::size_t kPiece = 64 * 1024;
    std::string table;
    table.reserve(kPiece + 1024);
    std::size_t position = 0;
    char number[24];
    for (const auto& row : tracks.rows()) {
        const auto written = std::to_chars(number, number + sizeof number, ++position);
        table.append(number, written.ptr);
        for (const std::u16string* field : {&row.caption, &row.title, &row.artist}) {
            table += '\t';
            appendTsvField(table, *field);
        }
        table += '\n';
        if (table.size() >= kPiece) {
            out.write(table.data(), static_cast<std::streamsize>(table.size()));
            table.clear();
        }
    }
    out.write(table.data(), static_cast<std::streamsize>(table.size()));
}

void printError(std::string_view command, std::u16string_view message, Console& console) {
    console.err << "cuiyu-order " << command << ": " << toUtf8(message) << '\n';
}

}  // namespace cuiyu::cli
