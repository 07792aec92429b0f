#pragma once
// The list editing commands on the selected row: set position from a typed
// text, rename and delete the selected file, and the file a double click opens. The dialogs
// (input box, confirmation, error box) belong to the front end; these functions take the answer
// and return what happened, with the message to show where there is one.

#include <optional>
#include <string>
#include <string_view>

#include "platform/FileSystem.h"
#include "tracklist/TrackList.h"

namespace cuiyu {

// The user's number format, as far as the float test of a typed position needs it.
struct NumberFormat {
    char16_t decimalSeparator = u'.';
};

enum class SetPositionOutcome {
    NoSelection,   // nothing done
    NotANumber,    // neither a whole nor a floating-point number: nothing done, no message
    NotAnInteger,  // passed only as a floating-point number: `message` for the error box
    OutOfRange,    // outside 1..rows: nothing done, no message
    Moved,         // the row is at the position; no row selected
};

struct SetPositionResult {
    SetPositionOutcome outcome = SetPositionOutcome::NoSelection;
    // For NotAnInteger: "'2.5' is not a valid integer value" (the typed text in quotes).
    std::u16string message;
};

// The input box's default text for "设置序号": the selected row's position (index + 1), or
// empty without a selection.
std::u16string setPositionDefault(const TrackList& list);
// Set position: moves the selected row to the typed position. Cancel in the input box gives back
// the default text, which the caller passes here as well.
SetPositionResult setPosition(TrackList& list, std::u16string_view typed,
                              const NumberFormat& format = {});

enum class RenameOutcome {
    NoSelection,  // nothing done
    TooShort,     // an answer of 3 characters or fewer: nothing done, no message
    Refused,      // a name that could leave the folder or that FAT refuses: `message`, no change
    MoveFailed,   // the file system refused the move: `message` with the reason, caption kept
    Renamed,      // file moved and caption changed; the row stays selected
};

struct RenameResult {
    RenameOutcome outcome = RenameOutcome::NoSelection;
    std::u16string message;  // Chinese text for the error box (Refused, MoveFailed)
    std::u16string newName;  // Renamed: the row's new caption
};

// The input box's default text for "改文件名": the selected caption without its last 4
// characters (the extension, taken by count). Empty without a selection.
std::u16string renameDefault(const TrackList& list);
// Rename: renames device root + caption to device root + answer + the caption's last 4
// characters.
// The move never replaces an existing file.
RenameResult renameSelected(TrackList& list, const std::u16string& deviceRoot,
                            std::u16string_view answer, FileSystem& fs = nativeFileSystem());

// The Chinese reason an answer cannot be a file name, or nullopt when it can. Refuses "/", "\",
// ".." as the whole name, control characters and the characters FAT refuses: " * : < > ? |
std::optional<std::u16string> refusedFileName(std::u16string_view name);

enum class DeleteOutcome {
    NoSelection,  // nothing done
    Failed,       // the file stays and so does its row; `message` tells why
    Deleted,      // file and row gone; no row selected
};

struct DeleteResult {
    DeleteOutcome outcome = DeleteOutcome::NoSelection;
    std::u16string message;
};

// The confirmation text "您确定是要删除:" + caption + "？", or empty without a selection.
std::u16string deleteConfirmationText(const TrackList& list);
// Delete, after the user answered Yes: deletes device root + caption; the row goes only when the
// file went.
DeleteResult deleteSelected(TrackList& list, const std::u16string& deviceRoot,
                            FileSystem& fs = nativeFileSystem());

enum class OpenOutcome {
    NoSelection,  // nothing done
    NotAudio,     // the name does not end with an audio extension: `message`, nothing opened
    Open,         // hand `path` to the shell's "open"
};

struct OpenResult {
    OpenOutcome outcome = OpenOutcome::NoSelection;
    std::u16string path;     // Open: device root + the selected caption
    std::u16string message;  // NotAudio: Chinese text for the error box
};

// Double click: what to open. Only a name whose final extension is ".mp3", ".wma" or ".wav" (any
// letter case) is opened, since the shell runs whatever it is given ("鸟叫.mp3.exe" is listed).
OpenResult openTarget(const TrackList& list, const std::u16string& deviceRoot);

}  // namespace cuiyu
