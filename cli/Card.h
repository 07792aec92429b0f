#pragma once
// What the commands that read a card share: the device root a typed folder names, the fresh
// listing, the refusal while a save is unfinished, and the listing's printed forms.

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "cli/CommandLine.h"
#include "tracklist/TagReader.h"
#include "tracklist/TrackList.h"

namespace cuiyu::cli {

// The folder as a device root, by the rule the read button applies to a typed folder; nullopt
// (the reason on the error stream) when it names no folder.
std::optional<std::u16string> deviceRoot(std::string_view command, const std::string& folder,
                                         Console& console);

// False, with the user told to run the recovery, when the card holds an unfinished save.
bool noUnfinishedSave(std::string_view command, const std::u16string& root,
                      const std::string& folder, Console& console);

// The root's fresh listing; nullopt, the reason on the error stream, when its folder cannot be
// read (a folder without tracks gives an empty list).
std::optional<TrackList> listTracks(std::string_view command, const std::u16string& root,
                                    Console& console);

// A TAB-separated field: TABs and line breaks become blanks, so it stays on its line and in its
// column.
std::string tsvField(const std::u16string& text);
// The same, appended to `out`.
void appendTsvField(std::string& out, std::u16string_view text);

// The root's fresh listing, each row printed as soon as it is read: one line per row, position
// (from 1), file name, title, artist, TAB-separated; or one JSON array of objects with the keys
// file, title and artist. False, the reason on the error stream and nothing printed, when the
// folder cannot be read.
bool printTracks(std::string_view command, const std::u16string& root, bool json, Console& console);

// Titles and artists known already, by the name of a file in the root that has one audio
// extension only (its one row).
using KnownTags = std::unordered_map<std::u16string, TrackTags>;

// printTracks, a file named in `known` shown with the title and artist held there instead of
// those read from it again; every other file's are read. The names and their order are always
// those the card's folder gives now.
bool printTracks(std::string_view command, const std::u16string& root, bool json,
                 const KnownTags& known, Console& console);

// "cuiyu-order COMMAND: " before a message of the core.
void printError(std::string_view command, std::u16string_view message, Console& console);

}  // namespace cuiyu::cli
