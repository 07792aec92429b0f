#include "orderwriter/Journal.h"

#include <cerrno>
#include <charconv>

#include "orderwriter/CardPaths.h"
#include "orderwriter/SequenceNames.h"
#include "platform/Text.h"

namespace cuiyu {

namespace {

constexpr std::string_view kFirstLine = "CUIYU-SAVE-JOURNAL 1";

// Names on a card hold no control characters, but a folder elsewhere might: escaped, so that
// a line is always one track.
std::string escape(const std::u16string& name) {
    std::string out;
    for (const char c : pathToBytes(name)) {
        switch (c) {
            case '\\':
                out += "\\\\";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            default:
                out += c;
        }
    }
    return out;
}

std::optional<std::u16string> unescape(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            out += text[i];
            continue;
        }
        if (++i == text.size()) {
            return std::nullopt;
        }
        switch (text[i]) {
            case '\\':
                out += '\\';
                break;
            case 't':
                out += '\t';
                break;
            case 'n':
                out += '\n';
                break;
            case 'r':
                out += '\r';
                break;
            default:
                return std::nullopt;
        }
    }
    return pathFromBytes(out);
}

std::optional<std::size_t> number(std::string_view text) {
    std::size_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || text.empty()) {
        return std::nullopt;
    }
    return value;
}

std::vector<std::string_view> split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = text.find(separator, start);
        parts.push_back(text.substr(start, end == std::string_view::npos ? end : end - start));
        if (end == std::string_view::npos) {
            return parts;
        }
        start = end + 1;
    }
}

}  // namespace

std::string renderJournal(const Journal& journal) {
    std::string out(kFirstLine);
    out += "\ntags ";
    out += journal.clearTags ? "1" : "0";
    out += '\n';
    for (const JournalTrack& track : journal.tracks) {
        out += std::to_string(track.position) + '\t' + std::to_string(track.oldRank) + '\t' +
               escape(track.oldName) + '\t' + escape(track.newName) + '\n';
    }
    out += "end " + std::to_string(journal.tracks.size()) + '\n';
    return out;
}

std::optional<Journal> parseJournal(std::string_view bytes) {
    std::vector<std::string_view> lines = split(bytes, '\n');
    // A whole journal ends with its "end" line and a line break.
    if (lines.size() < 4 || !lines.back().empty() || lines[0] != kFirstLine) {
        return std::nullopt;
    }
    lines.pop_back();
    Journal journal;
    if (lines[1] == "tags 1") {
        journal.clearTags = true;
    } else if (lines[1] != "tags 0") {
        return std::nullopt;
    }
    const std::string_view last = lines.back();
    if (!last.starts_with("end ")) {
        return std::nullopt;
    }
    const auto count = number(last.substr(4));
    if (!count || *count != lines.size() - 3) {
        return std::nullopt;
    }
    for (std::size_t i = 2; i + 1 < lines.size(); ++i) {
        const std::vector<std::string_view> fields = split(lines[i], '\t');
        if (fields.size() != 4) {
            return std::nullopt;
        }
        JournalTrack track;
        const auto position = number(fields[0]);
        const auto oldRank = number(fields[1]);
        auto oldName = unescape(fields[2]);
        auto newName = unescape(fields[3]);
        if (!position || !oldRank || !oldName || !newName || oldName->empty() || newName->empty()) {
            return std::nullopt;
        }
        track.position = *position;
        track.oldRank = *oldRank;
        track.oldName = std::move(*oldName);
        track.newName = std::move(*newName);
        journal.tracks.push_back(std::move(track));
    }
    return journal;
}

bool writeJournal(FileSystem& fs, const std::u16string& temporaryFolder, const Journal& journal) {
    const std::u16string draft = inFolder(temporaryFolder, kJournalDraftName);
    const std::u16string final = inFolder(temporaryFolder, kJournalFileName);
    fs.deleteFile(draft);  // a draft left by a save that died before it began
    const std::string bytes = renderJournal(journal);
    {
        auto stream = fs.openFile(draft, OpenMode::CreateNew);
        if (!stream || !stream->write(bytes.data(), bytes.size()) || !stream->flush()) {
            stream.reset();
            fs.deleteFile(draft);
            return false;
        }
    }
    if (!fs.moveFile(draft, final)) {
        fs.deleteFile(draft);
        return false;
    }
    return fs.flushFolder(temporaryFolder);
}

bool markNewNames(FileSystem& fs, const std::u16string& temporaryFolder) {
    if (!fs.openFile(inFolder(temporaryFolder, kNewNamesMarkerName), OpenMode::CreateNew)) {
        return false;
    }
    return fs.flushFolder(temporaryFolder);
}

bool clearJournal(FileSystem& fs, const std::u16string& temporaryFolder) {
    if (!fs.deleteFile(inFolder(temporaryFolder, kJournalFileName)) && fs.lastError() != ENOENT) {
        return false;
    }
    fs.deleteFile(inFolder(temporaryFolder, kNewNamesMarkerName));
    fs.deleteFile(inFolder(temporaryFolder, kJournalDraftName));
    return true;
}

std::optional<Journal> readJournal(FileSystem& fs, const std::u16string& temporaryFolder) {
    auto stream = fs.openFile(inFolder(temporaryFolder, kJournalFileName), OpenMode::Read);
    if (!stream) {
        return std::nullopt;
    }
    const std::int64_t size = stream->size();
    constexpr std::int64_t kLargest = 64 << 20;
    if (size <= 0 || size > kLargest) {
        return std::nullopt;
    }
    std::string bytes(static_cast<std::size_t>(size), '\0');
    if (!stream->readExact(bytes.data(), bytes.size())) {
        return std::nullopt;
    }
    return parseJournal(bytes);
}

}  // namespace cuiyu
