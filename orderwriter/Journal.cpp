#include "orderwriter/Journal.h"

#include <algorithm>
#include <charconv>
#include <limits>

#include "orderwriter/CardLayout.h"
#include "orderwriter/SequenceNames.h"
#include "platform/Checksum.h"
#include "platform/Text.h"

namespace cuiyu {

namespace {

constexpr std::string_view kFirstLine = "CUIYU-SAVE-JOURNAL 4";
// A journal that moves folder entries: a build that reads only version 4 refuses it, rather than
// look for a folder as a file.
constexpr std::string_view kFoldersFirstLine = "CUIYU-SAVE-JOURNAL 5";
constexpr std::string_view kFolderSize = "d";
// Read as before: journals earlier builds left, of numbered saves; version 2 without
// fingerprints.
constexpr std::string_view kNumberedFirstLine = "CUIYU-SAVE-JOURNAL 3";
constexpr std::string_view kFingerprintlessFirstLine = "CUIYU-SAVE-JOURNAL 2";
constexpr std::string_view kNamesNumberedLine = "names numbered";
constexpr std::string_view kNamesKeptLine = "names kept";
// Present only when the ranks came from a listing that runs newest first.
constexpr std::string_view kNewestFirstLine = "ranks listed newest-first";
constexpr std::string_view kCheckPrefix = "check ";
constexpr std::size_t kCheckDigits = 8;
constexpr auto kLargestSize = static_cast<std::size_t>(std::numeric_limits<std::int64_t>::max());

// Names on a card hold no control characters, but a folder elsewhere might: escaped, so that
// a line is always one track.
std::string escape(const std::u16string& name) {
    std::string out;
    for (const char c : pathToBytes(name)) {
        switch (c) {
            // Doubling the backslash keeps the escapes reversible: a tab becomes a backslash and
            // t, while a name that itself holds a backslash and t gets two backslashes and t.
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

// Undoes escape. A backslash at the very end, or before a letter escape does not write, gives
// nullopt instead of a guessed name.
std::optional<std::u16string> unescape(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            out += text[i];
            continue;
        }
        // Steps onto the letter after the backslash; the loop's own increment then passes that
        // letter.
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

// The whole text must be decimal digits: "12x" stops before the x and gives nullopt, and so does a
// value too large for size_t. The type is unsigned, so "-1" is refused as well.
std::optional<std::size_t> number(std::string_view text) {
    std::size_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || text.empty()) {
        return std::nullopt;
    }
    return value;
}

// Empty parts are kept, so n separators give n + 1 parts and text that ends in a separator has an
// empty last part. The parts are views into the text, which must outlive them.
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

// Takes exactly eight digits, so a shortened field is refused. Upper-case digits pass here, but
// not in the check line, which is compared as text with the lower-case output of hexDigits.
std::optional<std::uint32_t> hexNumber(std::string_view text) {
    std::uint32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
    if (error != std::errc() || end != text.data() + text.size() || text.size() != kCheckDigits) {
        return std::nullopt;
    }
    return value;
}

std::string hexDigits(std::uint32_t value) {
    constexpr char kDigits[] = "0123456789abcdef";
    std::string text(kCheckDigits, '0');
    // Fills from the right, four bits a step: 0x1A puts "a" in the last place and "1" before it,
    // and the rest stay zeros, "0000001a".
    for (std::size_t i = kCheckDigits; i-- > 0; value >>= 4) {
        text[i] = kDigits[value & 0xFu];
    }
    return text;
}

}  // namespace

std::uint32_t journalChecksum(std::string_view bytes) {
    return crc32(bytes);
}

bool isSingleComponentName(std::u16string_view name) {
    // The length 3 is spelled out so that the NUL belongs to the characters searched for; a view
    // made from the bare literal would end before it.
    return !name.empty() && name != u"." && name != u".." &&
           name.find_first_of(std::u16string_view(u"/\\\0", 3)) == std::u16string_view::npos;
}

std::string renderJournal(const Journal& journal) {
    const bool folders = std::any_of(journal.tracks.begin(), journal.tracks.end(),
                                     [](const JournalTrack& track) { return track.folder; });
    std::string out(folders ? kFoldersFirstLine : kFirstLine);
    out += "\ntags ";
    out += journal.clearTags ? "1" : "0";
    out += '\n';
    out += journal.keepNames ? kNamesKeptLine : kNamesNumberedLine;
    out += '\n';
    if (journal.oldOrderListedNewestFirst) {
        out += std::string(kNewestFirstLine) + '\n';
    }
    for (const JournalTrack& track : journal.tracks) {
        out += std::to_string(track.position) + '\t' + std::to_string(track.oldRank) + '\t' +
               escape(track.oldName) + '\t' + escape(track.newName);
        const TrackFingerprint fingerprint = track.fingerprint.value_or(TrackFingerprint{-1});
        out += '\t' + (track.folder ? std::string(kFolderSize) : std::to_string(fingerprint.size)) +
               '\t' + hexDigits(fingerprint.head) + '\t' + hexDigits(fingerprint.tail) + '\n';
    }
    out += "end " + std::to_string(journal.tracks.size()) + '\n';
    out += std::string(kCheckPrefix) + hexDigits(journalChecksum(out)) + '\n';
    return out;
}

std::optional<Journal> parseJournal(std::string_view bytes) {
    // The checksum line covers every byte before it; a copy cut short loses it or fails it.
    if (bytes.empty() || bytes.back() != '\n') {
        return std::nullopt;
    }
    const std::size_t checkStart = bytes.rfind('\n', bytes.size() - 2) + 1;
    const std::string_view checkLine = bytes.substr(checkStart, bytes.size() - 1 - checkStart);
    if (checkStart == 0 || !checkLine.starts_with(kCheckPrefix) ||
        checkLine.size() != kCheckPrefix.size() + kCheckDigits ||
        checkLine.substr(kCheckPrefix.size()) !=
            hexDigits(journalChecksum(bytes.substr(0, checkStart)))) {
        return std::nullopt;
    }
    std::vector<std::string_view> lines = split(bytes.substr(0, checkStart), '\n');
    // A whole journal ends with its "end" line and a line break.
    if (lines.size() < 4 || !lines.back().empty()) {
        return std::nullopt;
    }
    lines.pop_back();
    // Version 4 adds the names line after the tags line; earlier versions were numbered saves.
    // Version 5 is 4 with folder entries. Either may have the ranks line next.
    const bool withFolders = lines[0] == kFoldersFirstLine;
    const bool current = withFolders || lines[0] == kFirstLine;
    const bool fingerprinted = current || lines[0] == kNumberedFirstLine;
    if (!fingerprinted && lines[0] != kFingerprintlessFirstLine) {
        return std::nullopt;
    }
    std::size_t firstTrack = current ? 3 : 2;
    if (lines.size() < firstTrack + 1) {
        return std::nullopt;
    }
    Journal journal;
    if (lines[1] == "tags 1") {
        journal.clearTags = true;
    } else if (lines[1] != "tags 0") {
        return std::nullopt;
    }
    if (current) {
        if (lines[2] == kNamesKeptLine) {
            journal.keepNames = true;
        } else if (lines[2] != kNamesNumberedLine) {
            return std::nullopt;
        }
    }
    // After the names line (version 4) or the tags line (version 3), when it is there.
    if (fingerprinted && lines.size() > firstTrack && lines[firstTrack] == kNewestFirstLine) {
        journal.oldOrderListedNewestFirst = true;
        ++firstTrack;
    }
    const std::string_view last = lines.back();
    if (!last.starts_with("end ") || lines.size() < firstTrack + 1) {
        return std::nullopt;
    }
    const auto count = number(last.substr(4));
    if (!count || *count != lines.size() - firstTrack - 1) {
        return std::nullopt;
    }
    for (std::size_t i = firstTrack; i + 1 < lines.size(); ++i) {
        const std::vector<std::string_view> fields = split(lines[i], '\t');
        if (fields.size() != (fingerprinted ? 7u : 4u)) {
            return std::nullopt;
        }
        JournalTrack track;
        const auto position = number(fields[0]);
        const auto oldRank = number(fields[1]);
        auto oldName = unescape(fields[2]);
        auto newName = unescape(fields[3]);
        // A name that is more than one entry of its folder would lead a recovery out of it.
        if (!position || !oldRank || !oldName || !newName || !isSingleComponentName(*oldName) ||
            !isSingleComponentName(*newName)) {
            return std::nullopt;
        }
        // A save that keeps the names renames nothing: a track line that says otherwise is no
        // line that save wrote.
        if (journal.keepNames && *oldName != *newName) {
            return std::nullopt;
        }
        track.position = *position;
        track.oldRank = *oldRank;
        track.oldName = std::move(*oldName);
        track.newName = std::move(*newName);
        if (withFolders && fields[4] == kFolderSize) {
            // A folder keeps its name in either mode, and has no bytes of its own to record.
            if (track.oldName != track.newName || fields[5] != "00000000" ||
                fields[6] != "00000000") {
                return std::nullopt;
            }
            track.folder = true;
        } else if (fingerprinted) {
            const bool unknown = fields[4] == "-1";
            const auto size = number(fields[4]);
            const auto head = hexNumber(fields[5]);
            const auto tail = hexNumber(fields[6]);
            // A size past the largest a file can have would come back as another (-1 wraps).
            const bool sizeRead = unknown || (size && *size <= kLargestSize);
            if (!sizeRead || !head || !tail) {
                return std::nullopt;
            }
            if (!unknown) {
                track.fingerprint =
                    TrackFingerprint{static_cast<std::int64_t>(*size), *head, *tail};
            }
        }
        journal.tracks.push_back(std::move(track));
    }
    return journal;
}

namespace {

// Takes the error of the file system's last call, so it belongs directly after the call that
// failed.
JournalStep failed(FileSystem& fs) {
    return {false, fs.lastError()};
}

// Deletes what stands under `name` in the folder: a file, or an empty folder in its place.
// Nothing there is no failure.
JournalStep removeEntry(FileSystem& fs, const std::u16string& path) {
    switch (fs.pathKind(path)) {
        case PathKind::Missing:
            return {};
        case PathKind::Folder:
            return fs.removeFolder(path) ? JournalStep{} : failed(fs);
        default:
            // A file that vanished after pathKind looked counts as deleted, since the name is free
            // either way.
            return fs.deleteFile(path) || fs.errorKind(fs.lastError()) == ErrorKind::NotFound
                       ? JournalStep{}
                       : failed(fs);
    }
}

// One copy: the draft, pushed to the card, then renamed. The folder is pushed by the caller.
JournalStep writeCopy(FileSystem& fs, const std::u16string& temporaryFolder,
                      const std::string& bytes, std::u16string_view name) {
    const std::u16string draft = inFolder(temporaryFolder, kJournalDraftName);
    // A draft left by a save that died before it began.
    if (const JournalStep removed = removeEntry(fs, draft); !removed) {
        return removed;
    }
    JournalStep step;
    {
        // The block closes the stream before the draft is renamed or deleted, which Windows can
        // refuse while a file is open. The error is taken inside it, before the closing can
        // replace it.
        auto stream = fs.openFile(draft, OpenMode::CreateNew);
        if (!stream || !stream->write(bytes.data(), bytes.size()) || !stream->flush()) {
            step = failed(fs);
        }
    }
    if (step && !fs.moveFile(draft, inFolder(temporaryFolder, name))) {
        step = failed(fs);
    }
    if (!step) {
        (void)removeEntry(fs, draft);  // the failure told is the step's own, not the clean-up's
    }
    return step;
}

// A missing, empty, oversized, unreadable or damaged copy gives the same nullopt, which lets
// readJournal go on to the other copy.
std::optional<Journal> readCopy(FileSystem& fs, const std::u16string& path) {
    auto stream = fs.openFile(path, OpenMode::ReadNoFollow);
    if (!stream) {
        return std::nullopt;
    }
    const std::int64_t size = stream->size();
    // 64 << 20 is 67,108,864 bytes. It bounds the memory taken for a file whose checksum can be
    // tested after reading it, not before.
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

}  // namespace

// Invariants 3 and 11: each copy pushed before it is named, the folder pushed after both.
JournalStep writeJournal(FileSystem& fs, const std::u16string& temporaryFolder,
                         const Journal& journal) {
    // A journal that would not be trusted when read back protects nothing: none is written.
    for (const JournalTrack& track : journal.tracks) {
        if (!isSingleComponentName(track.oldName) || !isSingleComponentName(track.newName)) {
            return {false, 0};
        }
    }
    // Rendered once, so both copies hold the same bytes.
    const std::string bytes = renderJournal(journal);
    if (JournalStep step = writeCopy(fs, temporaryFolder, bytes, kJournalCopyName); !step) {
        return step;
    }
    // A failure here leaves the second copy under its name: journalPresent then reports a journal,
    // and clearing it is up to the caller.
    if (JournalStep step = writeCopy(fs, temporaryFolder, bytes, kJournalFileName); !step) {
        return step;
    }
    return fs.flushFolder(temporaryFolder) ? JournalStep{} : failed(fs);
}

bool journalPresent(FileSystem& fs, const std::u16string& temporaryFolder) {
    return fs.pathKind(inFolder(temporaryFolder, kJournalFileName)) != PathKind::Missing ||
           fs.pathKind(inFolder(temporaryFolder, kJournalCopyName)) != PathKind::Missing;
}

JournalStep markNewNames(FileSystem& fs, const std::u16string& temporaryFolder) {
    // Nothing is written into the marker; its presence is the message. The stream is a temporary
    // that ends with this condition, so the file is closed before the folder is pushed.
    if (!fs.openFile(inFolder(temporaryFolder, kNewNamesMarkerName), OpenMode::CreateNew)) {
        return failed(fs);
    }
    return fs.flushFolder(temporaryFolder) ? JournalStep{} : failed(fs);
}

JournalStep unmarkNewNames(FileSystem& fs, const std::u16string& temporaryFolder) {
    // Calls deleteFile directly, so a marker that is already gone is an error here, where
    // removeEntry would let it pass.
    if (!fs.deleteFile(inFolder(temporaryFolder, kNewNamesMarkerName))) {
        return failed(fs);
    }
    return fs.flushFolder(temporaryFolder) ? JournalStep{} : failed(fs);
}

// Invariant 10: the second copy, the journal, then the marker, the draft and the probes.
JournalStep clearJournal(FileSystem& fs, const std::u16string& temporaryFolder) {
    for (const std::u16string_view name :
         {std::u16string_view(kJournalCopyName), std::u16string_view(kJournalFileName),
          std::u16string_view(kNewNamesMarkerName), std::u16string_view(kJournalDraftName),
          std::u16string_view(kListingProbeNames[0]), std::u16string_view(kListingProbeNames[1])}) {
        if (JournalStep step = removeEntry(fs, inFolder(temporaryFolder, name)); !step) {
            return step;
        }
    }
    return {};
}

// The copies are looked for once the temporary name is known to be a folder. A folder that holds a
// marker but neither copy is no unfinished save.
bool hasUnfinishedSave(const std::u16string& deviceRoot, FileSystem& fs) {
    return temporaryFolderState(fs, deviceRoot) == TemporaryFolderState::Folder &&
           journalPresent(fs, temporaryFolder(deviceRoot));
}

std::optional<Journal> readJournal(FileSystem& fs, const std::u16string& temporaryFolder) {
    if (auto journal = readCopy(fs, inFolder(temporaryFolder, kJournalFileName))) {
        return journal;
    }
    // This copy gets its name first, so a save cut short between the two renames leaves it as the
    // one there is.
    return readCopy(fs, inFolder(temporaryFolder, kJournalCopyName));
}

}  // namespace cuiyu
