#pragma once
// The commands, each with the options the parser filled in. Each returns an exit code.

#include <optional>
#include <string>
#include <string_view>

#include "cli/CommandLine.h"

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

}  // namespace cuiyu::cli
