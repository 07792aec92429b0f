/*
 * Makes a new journal text from one or two given ones, changing lines and fields but mostly
 * keeping a check line that fits, so that a reader comparing the checksum still gets to the
 * changed part. A text is split into records without its check line, the records are altered in
 * one to three rounds or spliced from two texts, the end count is usually put right, and finish
 * adds a fresh check line. All choices draw from the one random_, so adding or reordering a draw
 * changes every choice after it. The mutating steps rely on at least two records being there,
 * which mutate sees to before the first round.
 */
#include "tests/orderwriter/JournalRecordsMutator.h"

#include <algorithm>
#include <cstdio>

#include "orderwriter/Journal.h"
#include "platform/Text.h"

namespace cuiyu::test {

namespace {

// The trailing space belongs to the prefix, and finish counts on its length of 6 when it cuts the
// check line off.
constexpr std::string_view kCheckPrefix = "check ";
// With the space included, a bare "end" does not count as an end line; changeEndLine writes one on
// purpose.
constexpr std::string_view kEndPrefix = "end ";

// Field values that sit on the edges of the parser's rules.
const std::vector<const char*> kNumbers = {"0",
                                           "1",
                                           "2",
                                           "9",
                                           "10",
                                           "4294967295",
                                           "4294967296",
                                           "18446744073709551615",
                                           "18446744073709551616",
                                           "99999999999999999999999",
                                           "-1",
                                           "+1",
                                           "01",
                                           " 1",
                                           "1 ",
                                           "0x1",
                                           "1e3",
                                           "",
                                           "\xEF\xBC\x91" /* a full-width 1 */};
// These are names in the escaped form of the file: "\\t" here is a backslash and a t, not a tab,
// so no entry adds a field separator.
const std::vector<const char*> kNames = {".",
                                         "..",
                                         "",
                                         "\\\\",
                                         "a/b",
                                         "\\t",
                                         "..\\\\x",
                                         "a.mp3",
                                         "CY000001.TRK",
                                         "\xE7\xAB\xB9\xE9\xB8\xA1.mp3" /* UTF-8 */,
                                         "\xD6\xF1\xBC\xA6.mp3" /* GBK */,
                                         "\\n\\r",
                                         "\\.",
                                         "./",
                                         ". ",
                                         "\\\\\\\\",
                                         "\\",
                                         "a\\",
                                         "\\\\.\\\\"};
// Pieces put into a field: escapes whole and broken, separators, bytes UTF-8 has no place for.
const std::vector<const char*> kPieces = {"\\\\",
                                          "\\t",
                                          "\\n",
                                          "\\r",
                                          "\\",
                                          "\\0",
                                          "\\x",
                                          "\\u",
                                          "/",
                                          ".",
                                          "..",
                                          "\t",
                                          "\r",
                                          "\xC3",
                                          "\xC3\xA9",
                                          "\xED\xA0\x80",
                                          "\xF0\x9F\x90\xA6",
                                          "\xEF\xBB\xBF",
                                          "\xFF",
                                          " ",
                                          "check ",
                                          "end ",
                                          "tags "};
// Holds names and ranks lines too, since changeLines may insert an entry anywhere. Two entries
// contain a real tab, so isTrackLine counts them and a mended end count includes them.
const std::vector<const char*> kTagsLines = {"tags 0",
                                             "tags 1",
                                             "tags 2",
                                             "tags",
                                             "tags ",
                                             "tags 01",
                                             "tags 1 ",
                                             "tags\t1",
                                             "",
                                             "names kept",
                                             "names numbered",
                                             "names Kept",
                                             "names kept ",
                                             "names\tnumbered",
                                             "names",
                                             "ranks listed newest-first",
                                             "ranks listed newest-first ",
                                             "ranks listed"};

// Gives at least one part, even for empty text, and keeps empty parts: "a\t" split at the tab
// gives "a" and "". Callers can therefore use the first part unchecked.
std::vector<std::string> split(std::string_view text, char separator) {
    std::vector<std::string> parts;
    while (true) {
        const std::size_t end = text.find(separator);
        parts.emplace_back(text.substr(0, end));
        if (end == std::string_view::npos) {
            return parts;
        }
        text.remove_prefix(end + 1);
    }
}

// Undoes split, empty parts included. No parts at all give an empty string, which is what a line
// becomes when its only field is erased.
std::string joined(const std::vector<std::string>& parts, char separator) {
    std::string text;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        text += (i == 0 ? "" : std::string(1, separator)) + parts[i];
    }
    return text;
}

// The tab alone decides, not the position or the content, so a header line that gained a tab
// counts as a track line from then on.
bool isTrackLine(const std::string& record) {
    return record.find('\t') != std::string::npos;
}

// The last line that starts as the end count does, or the last line.
std::size_t endLineIndex(const std::vector<std::string>& records) {
    // Testing before the decrement lets the unsigned index reach 0 without wrapping: three records
    // are visited as 2, 1, 0.
    for (std::size_t i = records.size(); i-- > 0;) {
        if (records[i].starts_with(kEndPrefix)) {
            return i;
        }
    }
    // An empty list gives 0, which is no valid index then; mendEndCount compares it with the size
    // first, and changeEndLine needs a list that is not empty.
    return records.empty() ? 0 : records.size() - 1;
}

// What the end count should say: the track lines before it.
std::size_t trackLinesBefore(const std::vector<std::string>& records, std::size_t end) {
    // The range stops before the end line itself. For a version line, a tags line, two track lines
    // and "end 9", end is 4 and the result is 2.
    return static_cast<std::size_t>(std::count_if(
        records.begin(), records.begin() + static_cast<std::ptrdiff_t>(end), isTrackLine));
}

void mendEndCount(std::vector<std::string>& records) {
    const std::size_t end = endLineIndex(records);
    // Without a real end line the index is that of some other last line, which must not be
    // overwritten; a missing end count thus stays missing.
    if (end < records.size() && records[end].starts_with(kEndPrefix)) {
        records[end] = std::string(kEndPrefix) + std::to_string(trackLinesBefore(records, end));
    }
}

// Stops at the first character that is no digit, so "12x" gives 12, while "", "-1" and " 1" give
// 0.
std::size_t leadingNumber(std::string_view text) {
    std::size_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') {
            break;
        }
        // Too large a value wraps silently: with a 64-bit size_t, "18446744073709551616" gives 0.
        value = value * 10 + static_cast<std::size_t>(c - '0');
    }
    return value;
}

// The escapes the journal knows; anything else stands for itself.
std::u16string unescapedLeniently(std::string_view text) {
    std::string bytes;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A backslash as the very last character has nothing to escape and is kept as it is; the
        // test also keeps the read of the next character inside the text.
        if (text[i] != '\\' || i + 1 == text.size()) {
            bytes += text[i];
            continue;
        }
        const char next = text[++i];
        // An unknown escape loses only its backslash: "\\x" becomes "x", and a doubled backslash
        // becomes a single one.
        bytes += next == 't' ? '\t' : next == 'n' ? '\n' : next == 'r' ? '\r' : next;
    }
    return pathFromBytes(bytes);
}

std::string currentFirstLine() {
    // Taken from a rendered empty journal, so the version number is not repeated here and follows
    // the renderer.
    return journalRecords(renderJournal(Journal{})).front();
}

}  // namespace

// Reverses checkedJournal: "a\nb\ncheck 00000000\n" gives "a" and "b". The digits are not
// compared, as a new check line is written later anyway.
std::vector<std::string> journalRecords(std::string_view text) {
    if (text.empty()) {
        return {};
    }
    std::vector<std::string> records = split(text, '\n');
    // Text ending in a line end splits into one empty part too many. Only that one goes; an empty
    // line before it stays a record.
    if (records.back().empty()) {
        records.pop_back();
    }
    // Only a check line at the very end is dropped; one further up is a record like the others.
    if (!records.empty() && records.back().starts_with(kCheckPrefix)) {
        records.pop_back();
    }
    return records;
}

std::string checkedJournal(const std::vector<std::string>& records) {
    std::string text;
    for (const std::string& record : records) {
        text += record + '\n';
    }
    // Eight hex digits and the terminating zero.
    char digits[9];
    // The sum covers each record with its line end but not the check line. Padding with zeros
    // keeps the check line at a fixed length, on which finish relies.
    std::snprintf(digits, sizeof digits, "%08x", journalChecksum(text));
    return text + std::string(kCheckPrefix) + digits + '\n';
}

// mutateBytes gets a buffer, the bytes in use and the room there is; it changes the buffer in
// place and returns the new size.
JournalRecordsMutator::JournalRecordsMutator(unsigned seed, ByteMutation mutateBytes)
    : random_(seed), mutateBytes_(mutateBytes) {}

// The result is below the bound, except that a bound of 0 gives 0 and avoids a division by zero.
// That 0 is no valid index into an empty list.
std::size_t JournalRecordsMutator::below(std::size_t bound) {
    return bound == 0 ? 0 : random_() % bound;
}

bool JournalRecordsMutator::oneIn(std::size_t chances) {
    return below(chances) == 0;
}

const char* JournalRecordsMutator::anyOf(const std::vector<const char*>& choices) {
    return choices[below(choices.size())];
}

std::string JournalRecordsMutator::mutate(std::string_view journal) {
    std::vector<std::string> records = journalRecords(journal);
    // changeOnce writes to records[0] and records[1] without looking, so a shorter input is
    // replaced by the records of an empty journal.
    if (records.size() < 2) {
        records = journalRecords(renderJournal(Journal{}));
    }
    for (std::size_t round = 1 + below(3); round > 0; --round) {
        changeOnce(records);
    }
    // In two of three cases the count is made to fit the changed lines; the rest keep whatever
    // count the rounds left, right or wrong.
    if (!oneIn(3)) {
        mendEndCount(records);
    }
    return finish(records);
}

std::string JournalRecordsMutator::crossOver(std::string_view first, std::string_view second) {
    const std::vector<std::string> head = journalRecords(first);
    const std::vector<std::string> tail = journalRecords(second);
    // The + 1 allows taking none or all of the head: with 5 records, 0 to 5 are kept. Both halves
    // may come out empty, and then finish writes a check line alone.
    std::vector<std::string> records(
        head.begin(), head.begin() + static_cast<std::ptrdiff_t>(below(head.size() + 1)));
    records.insert(records.end(),
                   tail.begin() + static_cast<std::ptrdiff_t>(below(tail.size() + 1)), tail.end());
    if (!oneIn(3)) {
        mendEndCount(records);
    }
    return finish(records);
}

// Needs at least two records. Of the 16 draws, 8 go to changeFields, 3 to whole lines, 2 to the
// end line and 1 to each other case.
void JournalRecordsMutator::changeOnce(std::vector<std::string>& records) {
    switch (below(16)) {
        case 0: {
            // The current version line, with another version number or its bytes changed.
            std::string line = currentFirstLine();
            const std::size_t space = line.rfind(' ');
            if (oneIn(2) && space != std::string::npos) {
                const std::size_t version = leadingNumber(line.substr(space + 1));
                line.resize(space + 1);
                // below(3) - 1 shifts the version by -1, 0 or 1, so 3 would become 2, 3 or 4.
                line += oneIn(2) ? std::to_string(version + below(3) - 1) : anyOf(kNumbers);
            } else if (oneIn(2)) {
                changeField(line);
            }
            // Also reached when neither branch changed the line, which puts the current version
            // line on top of records that may come from another version.
            records[0] = line;
            break;
        }
        case 1:
            records[1] = anyOf(kTagsLines);
            break;
        case 2:
        case 3:
            changeEndLine(records);
            break;
        case 4:
        case 5:
        case 6:
            changeLines(records);
            break;
        case 7:
            rebuild(records);
            break;
        default:
            changeFields(records);
    }
}

void JournalRecordsMutator::changeField(std::string& field) {
    switch (below(6)) {
        case 0:
            field = anyOf(kNumbers);
            break;
        case 1:
            field = anyOf(kNames);
            break;
        case 2:
        case 3:
            // The + 1 makes the place after the last character possible, and 0 the only choice for
            // an empty field.
            field.insert(below(field.size() + 1), anyOf(kPieces));
            break;
        default: {
            if (field.empty()) {
                field = anyOf(kPieces);
                break;
            }
            // The field may grow by up to 8 bytes. The copy is enlarged first so that the mutation
            // has real memory to write to, and cut to the returned size afterwards.
            const std::size_t room = field.size() + 8;
            std::string bytes = field;
            bytes.resize(room);
            const std::size_t size =
                mutateBytes_(reinterpret_cast<std::uint8_t*>(bytes.data()), field.size(), room);
            bytes.resize(std::min(size, room));
            field = bytes;
        }
    }
}

void JournalRecordsMutator::changeFields(std::vector<std::string>& records) {
    // Mostly a track line's field; now and then any line's.
    std::vector<std::size_t> trackLines;
    for (std::size_t i = 0; i < records.size(); ++i) {
        if (isTrackLine(records[i])) {
            trackLines.push_back(i);
        }
    }
    // Without track lines the draw must come from all records, since below(0) would give an index
    // into an empty list.
    const std::size_t line = trackLines.empty() || oneIn(8) ? below(records.size())
                                                            : trackLines[below(trackLines.size())];
    std::vector<std::string> fields = split(records[line], '\t');
    const std::size_t at = below(fields.size());
    switch (below(8)) {
        case 0:
            fields.erase(fields.begin() + static_cast<std::ptrdiff_t>(at));
            break;
        case 1:
            // The inserted value is an element of the same vector; insert allows that even when it
            // moves or reallocates the elements.
            fields.insert(fields.begin() + static_cast<std::ptrdiff_t>(at), fields[at]);
            break;
        case 2:
            std::swap(fields[at], fields[below(fields.size())]);
            break;
        case 3: {
            // The same field of another track line.
            const std::vector<std::string> other = split(records[below(records.size())], '\t');
            // The drawn line may have fewer fields, a header without tabs just one; the field then
            // stays as it was.
            if (at < other.size()) {
                fields[at] = other[at];
            }
            break;
        }
        default:
            changeField(fields[at]);
    }
    records[line] = joined(fields, '\t');
}

void JournalRecordsMutator::changeLines(std::vector<std::string>& records) {
    const std::size_t at = below(records.size());
    const auto position = records.begin() + static_cast<std::ptrdiff_t>(at);
    switch (below(4)) {
        case 0:
            // Keeps two records, so that a later round can still write to records[1].
            if (records.size() > 2) {
                records.erase(position);
            }
            break;
        case 1:
            records.insert(position, records[below(records.size())]);
            break;
        case 2:
            std::swap(records[at], records[below(records.size())]);
            break;
        default:
            records.insert(position, anyOf(oneIn(2) ? kTagsLines : kPieces));
    }
}

void JournalRecordsMutator::changeEndLine(std::vector<std::string>& records) {
    // If no end line is left, this is the last line whatever it holds, and most cases below
    // overwrite it.
    const std::size_t end = endLineIndex(records);
    const std::size_t tracks = trackLinesBefore(records, end);
    switch (below(5)) {
        case 0:
            records[end] = std::string(kEndPrefix) + std::to_string(tracks + 1);
            break;
        case 1:
            records[end] = std::string(kEndPrefix) + std::to_string(tracks - 1);  // wraps at 0
            break;
        case 2:
            records[end] = std::string(kEndPrefix) + anyOf(kNumbers);
            break;
        case 3:
            // An end line among the tracks, as a copy cut short and written on would have.
            records.insert(records.begin() + static_cast<std::ptrdiff_t>(below(records.size())),
                           std::string(kEndPrefix) + std::to_string(below(tracks + 1)));
            break;
        default:
            // mendEndCount does not recognise the bare "end" and leaves it alone, but the form
            // with two spaces starts with the prefix and can be mended back.
            records[end] = oneIn(2) ? "end" : "end  " + std::to_string(tracks);
    }
}

void JournalRecordsMutator::rebuild(std::vector<std::string>& records) {
    // The journal the records seem to mean, written afresh: a journal of the current version
    // even from the records of another.
    Journal journal;
    journal.clearTags = records.size() > 1 && records[1] == "tags 1";
    journal.keepNames = records.size() > 2 && records[2] == "names kept";
    // The ranks line follows the names line where there is one.
    const std::size_t ranksAt = records.size() > 2 && records[2].starts_with("names ") ? 3 : 2;
    // With a names line at index 2 the ranks line is looked for at 3, otherwise at 2. Anything but
    // the exact text leaves the flag false.
    journal.oldOrderListedNewestFirst =
        records.size() > ranksAt && records[ranksAt] == "ranks listed newest-first";
    for (const std::string& record : records) {
        if (!isTrackLine(record)) {
            continue;
        }
        // A track line has a tab, so there are at least two fields and the first two need no
        // check. A stray "tags\t1" becomes position 0, rank 1, "a.mp3" and, unless names are kept,
        // "1a.mp3".
        const std::vector<std::string> fields = split(record, '\t');
        JournalTrack track;
        track.position = leadingNumber(fields[0]);
        track.oldRank = leadingNumber(fields[1]);
        track.oldName = unescapedLeniently(fields.size() > 2 ? fields[2] : "a.mp3");
        // With kept names the fourth field is ignored, so old and new name agree in the rebuilt
        // journal.
        track.newName = journal.keepNames
                            ? track.oldName
                            : unescapedLeniently(fields.size() > 3 ? fields[3] : "1a.mp3");
        journal.tracks.push_back(std::move(track));
    }
    // The renderer supplies the version line and end count. Its check line is dropped again here
    // because finish adds one after any further changes.
    records = journalRecords(renderJournal(journal));
}

std::string JournalRecordsMutator::finish(const std::vector<std::string>& records) {
    std::string text = checkedJournal(records);
    if (oneIn(32)) {
        // A copy whose check line was damaged or never written, now and then.
        switch (below(4)) {
            case 0:
                // The last byte is the line end, so this is the last hex digit. A 0 becomes 1 and
                // anything else 0, so the digit differs in each case.
                text[text.size() - 2] = text[text.size() - 2] == '0' ? '1' : '0';
                break;
            case 1:
                text.pop_back();
                break;
            case 2:
                // Removes the whole check line: 6 bytes of prefix, 8 digits and the line end, 15
                // in all. Even without records the text is that long, so the size cannot wrap.
                text.resize(text.size() - kCheckPrefix.size() - 9);
                break;
            default:
                text += "end 0\n";
        }
    }
    return text;
}

}  // namespace cuiyu::test
