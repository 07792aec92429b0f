#pragma once
// The commands, each with the options the parser filled in. Each returns an exit code.

#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/CommandLine.h"
#include "orderwriter/SavePlan.h"
#include "tracklist/TrackList.h"

namespace cuiyu::cli {

struct SortKey {
    int column = 0;  // 0 file name, 1 title, 2 artist
    bool ascending = true;
};

// "file", "title" or "artist", optionally followed by ":asc" or ":desc".
std::optional<SortKey> parseSortKey(std::string_view text);

struct SaveOptions {
    std::string root;
    std::optional<std::string> orderFile;
    std::optional<std::string> keywords;
    std::optional<std::string> sort;
    bool natural = false;
    // Pinyin order, which reads digit runs by value: with it --natural changes nothing.
    bool pinyin = false;
    bool clearTags = false;
    bool keepNames = false;
    bool dryRun = false;
    bool yes = false;
    // Every folder under the root, each its own save; its sub-folders are entries among its
    // tracks ("first" unless --folders says "last").
    bool recursive = false;
    // "first" or "last": sub-folders placed before or after the tracks (without --recursive,
    // the root's own sub-folders; without it they stay where they stand).
    std::optional<std::string> folders;
    bool json = false;  // --recursive: the report per folder as one JSON array
};

enum class RecoverChoice { Ask, Finish, Undo };

int drivesCommand(Console& console);
int listCommand(const std::string& root, bool json, Console& console);
int exportCommand(const std::string& root, Console& console);
int saveCommand(const SaveOptions& options, Console& console);
// keepScratchNames: with a damaged journal, bring the waiting files back under their
// scratch names (without it such a journal changes nothing).
int recoverCommand(const std::string& root, RecoverChoice choice, bool keepScratchNames,
                   Console& console);

// save --recursive and recover --recursive: every folder under the root.
int saveCardCommand(const SaveOptions& options, Console& console);
int recoverCardCommand(const std::string& root, RecoverChoice choice, bool keepScratchNames,
                       bool json, Console& console);

// Puts the listed rows in the order the options ask for. Returns an exit code other than
// kExitOk when it cannot, having told why; the card is untouched either way.
int arrange(const SaveOptions& options, const std::u16string& root, TrackList& list,
            Console& console);
// The sub-folders' names in the order the options give them: by name, compared as numbers
// are (natural order), in the direction of --sort; in their directory order otherwise.
void arrangeFolders(const SaveOptions& options, std::vector<std::u16string>& names);

// Nothing changes: one line per plan entry, position, old name and new name (empty for a row
// whose file an earlier row takes; the old name again when the names are kept); a folder
// entry: "-" and its name twice, each with a "/" after it.
void printPlan(const std::vector<PlannedTrack>& plan, std::ostream& out);
// --yes, or the user's yes at the terminal; otherwise false with the code to return (told why).
bool confirmed(const SaveOptions& options, Console& console, int& code);

// Of the documented codes 0, 1, 3, 4 and 5, the one to return when folders ended with both:
// 1 (something failed or was refused) before 3 (an order not kept) before 5 (an order written
// but not read back) before 4 (done, with tracks left out) before 0.
int worstExitCode(int a, int b);

}  // namespace cuiyu::cli
