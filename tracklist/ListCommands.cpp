/*
 * Carries out edits on the selected row of a track list and reports each result as an outcome,
 * with a message where one is to be shown. The commands look up the selection first and do nothing
 * without one. Rename and delete change the file before the row, so a failed file operation leaves
 * the list as it was. Paths are the device root and the caption simply joined, so the root must
 * already end with a separator.
 */
#include "tracklist/ListCommands.h"

#include <limits>

#include "platform/Text.h"
#include "tracklist/TrackName.h"

namespace cuiyu {

namespace {

bool isDigit(char16_t c) {
    return c >= u'0' && c <= u'9';
}

// The value of a hexadecimal digit, or -1.
int hexDigit(char16_t c) {
    if (isDigit(c)) {
        return c - u'0';
    }
    if (c >= u'a' && c <= u'f') {
        return c - u'a' + 10;
    }
    if (c >= u'A' && c <= u'F') {
        return c - u'A' + 10;
    }
    return -1;
}

// The run-time library's integer conversion of a whole text: leading blanks, an optional sign,
// decimal digits, or hexadecimal ones after "$", "0x" or "0X", nothing after them, inside the
// 32-bit signed range.
std::optional<std::int32_t> wholeNumber(std::u16string_view text) {
    // Only spaces are skipped, and only in front: " 7" gives 7, while "7 " is refused at its last
    // character.
    std::size_t i = 0;
    while (i < text.size() && text[i] == u' ') {
        ++i;
    }
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    // The sign comes before the base prefix, so "-$1F" gives -31.
    int base = 10;
    if (i < text.size() && text[i] == u'$') {
        base = 16;
        ++i;
    } else if (i + 1 < text.size() && text[i] == u'0' &&
               (text[i + 1] == u'x' || text[i + 1] == u'X')) {
        base = 16;
        i += 2;
    }
    // Stops texts with no digits left to read, such as "", "-", "$" and "0x".
    if (i == text.size()) {
        return std::nullopt;
    }
    std::int64_t value = 0;
    for (; i < text.size(); ++i) {
        // One digit reader serves both bases; in base 10 the letter "a" reads as 10 and is refused
        // by the comparison with base.
        const int digit = hexDigit(text[i]);
        if (digit < 0 || digit >= base) {
            return std::nullopt;
        }
        value = value * base + digit;
        // The limit is one above the 32-bit maximum so that "-2147483648" can pass before its sign
        // is applied. Testing at each digit also keeps a long text from overflowing the 64-bit
        // value.
        if (value > std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1) {
            return std::nullopt;
        }
    }
    if (negative) {
        value = -value;
    }
    // Catches the one value the loop let through too far, 2147483648 without a minus sign.
    if (value > std::numeric_limits<std::int32_t>::max()) {
        return std::nullopt;
    }
    return static_cast<std::int32_t>(value);
}

// The run-time library's floating-point test of a whole text under the user's number format:
// blanks around, an optional sign, digits with at most one decimal separator (at least one
// digit), and an optional exponent.
bool floatingPointNumber(std::u16string_view text, const NumberFormat& format) {
    std::size_t i = 0;
    const auto skipBlanks = [&] {
        while (i < text.size() && text[i] == u' ') {
            ++i;
        }
    };
    const auto digits = [&] {
        const std::size_t start = i;
        while (i < text.size() && isDigit(text[i])) {
            ++i;
        }
        return i - start;
    };
    skipBlanks();
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
        ++i;
    }
    // Digits on both sides of the separator are counted together, so with "." as separator ".5"
    // and "5." pass but "." alone fails.
    std::size_t mantissa = digits();
    if (i < text.size() && text[i] == format.decimalSeparator) {
        ++i;
        mantissa += digits();
    }
    if (mantissa == 0) {
        return false;
    }
    if (i < text.size() && (text[i] == u'e' || text[i] == u'E')) {
        ++i;
        if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
            ++i;
        }
        // An exponent mark needs digits after it: "1e" and "1e+" fail.
        if (digits() == 0) {
            return false;
        }
    }
    skipBlanks();
    return i == text.size();
}

// Reads the last error, so call it right after the failed operation, before any other use of fs.
std::u16string systemReason(FileSystem& fs) {
    return fs.errorText(fs.lastError());
}

}  // namespace

std::u16string setPositionDefault(const TrackList& list) {
    const auto selected = list.selectedIndex();
    return selected ? toText(static_cast<long long>(*selected) + 1) : std::u16string();
}

SetPositionResult setPosition(TrackList& list, std::u16string_view typed,
                              const NumberFormat& format) {
    if (!list.selectedIndex()) {
        return {SetPositionOutcome::NoSelection, {}};
    }
    const auto position = wholeNumber(typed);
    if (!position) {
        // The float test only chooses between two refusals. "abc" ends silently as NotANumber,
        // while "2.5", "7 " and "3000000000" get the message, the last because it exceeds 32 bits.
        if (!floatingPointNumber(typed, format)) {
            return {SetPositionOutcome::NotANumber, {}};
        }
        return {SetPositionOutcome::NotAnInteger,
                u"'" + std::u16string(typed) + u"' is not a valid integer value"};
    }
    // Zero and negative numbers parse as whole numbers; the list's own range check turns them away
    // here.
    if (!list.moveSelectedToPosition(*position)) {
        return {SetPositionOutcome::OutOfRange, {}};
    }
    return {SetPositionOutcome::Moved, {}};
}

std::u16string renameDefault(const TrackList& list) {
    const TrackRow* row = list.selectedRow();
    if (row == nullptr) {
        return {};
    }
    // Leaves out the part renameSelected adds back, so the user edits only the stem.
    return captionStem(row->caption);
}

std::optional<std::u16string> refusedFileName(std::u16string_view name) {
    // Only the whole name is compared, so "a..b" passes this test.
    if (name == u"..") {
        return u"新文件名无效：文件名不能是“..”。";
    }
    for (const char16_t c : name) {
        if (c == u'/' || c == u'\\') {
            return u"新文件名无效：文件名不能包含“/”或“\\”。";
        }
    }
    // The loops run one after another, so a name with several faults gets the message of the first
    // failing test, not of its first bad character.
    for (const char16_t c : name) {
        if (c < 0x20 || c == 0x7F) {
            return u"新文件名无效：文件名不能包含控制字符。";
        }
    }
    for (const char16_t c : name) {
        if (std::u16string_view(u"\"*:<>?|").find(c) != std::u16string_view::npos) {
            return u"新文件名无效：文件名不能包含下列字符：\" * : < > ? |";
        }
    }
    return std::nullopt;
}

RenameResult renameSelected(TrackList& list, const std::u16string& deviceRoot,
                            std::u16string_view answer, FileSystem& fs) {
    const auto selected = list.selectedIndex();
    if (!selected) {
        return {RenameOutcome::NoSelection, {}, {}};
    }
    // Counts the answer alone, without the extension, in UTF-16 units: "abc" stops here, "abcd"
    // goes on.
    if (answer.size() <= 3) {
        return {RenameOutcome::TooShort, {}, {}};
    }
    if (auto refusal = refusedFileName(answer)) {
        return {RenameOutcome::Refused, std::move(*refusal), {}};
    }
    const std::u16string old = list.row(*selected).caption;
    // The extension comes from the old caption: "song" for "a.mp3" gives "song.mp3", and typing
    // "song.mp3" would give "song.mp3.mp3".
    const std::u16string newName = std::u16string(answer) + captionExtension(old);
    if (!fs.moveFile(deviceRoot + old, deviceRoot + newName)) {
        return {RenameOutcome::MoveFailed,
                u"无法将文件“" + old + u"”改名为“" + newName + u"”：" + systemReason(fs),
                {}};
    }
    // The caption is also the file name later commands build their paths from, so it changes only
    // once the file has moved.
    list.setCaption(*selected, newName);
    return {RenameOutcome::Renamed, {}, newName};
}

std::u16string deleteConfirmationText(const TrackList& list) {
    const TrackRow* row = list.selectedRow();
    // An empty text tells the caller there is nothing to confirm.
    return row != nullptr ? u"您确定是要删除:" + row->caption + u"？" : std::u16string();
}

DeleteResult deleteSelected(TrackList& list, const std::u16string& deviceRoot, FileSystem& fs) {
    const auto selected = list.selectedIndex();
    if (!selected) {
        return {DeleteOutcome::NoSelection, {}};
    }
    const std::u16string path = deviceRoot + list.row(*selected).caption;
    if (!fs.deleteFile(path)) {
        return {DeleteOutcome::Failed, u"无法删除文件“" + path + u"”：" + systemReason(fs)};
    }
    // Reached only after the file is deleted; on failure the row stays selected and the command
    // can be repeated.
    list.removeRow(*selected);
    return {DeleteOutcome::Deleted, {}};
}

OpenResult openTarget(const TrackList& list, const std::u16string& deviceRoot) {
    const TrackRow* row = list.selectedRow();
    if (row == nullptr) {
        return {OpenOutcome::NoSelection, {}, {}};
    }
    if (!hasAudioExtension(row->caption)) {
        return {OpenOutcome::NotAudio,
                {},
                u"“" + row->caption + u"”不是音频文件（MP3、WMA、WAV），不能打开。"};
    }
    // Nothing is opened here; the caller receives the full path to act on.
    return {OpenOutcome::Open, deviceRoot + row->caption, {}};
}

}  // namespace cuiyu
