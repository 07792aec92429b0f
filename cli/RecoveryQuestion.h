#pragma once
// The question a terminal user answers before an interrupted save is finished or undone: the
// one folder's recover and the whole card's ask it alike, so a kept-names save or an old order
// read from a newest-first listing is told the same way in both.

#include <optional>
#include <string>

#include "cli/Console.h"
#include "orderwriter/Recovery.h"

namespace cuiyu::cli {

// folder: empty for the card's root, else the folder the save was in (it is named). nullopt,
// the reason told and code set, when no mode was picked.
std::optional<RecoveryMode> askRecoveryMode(const RecoveryFinding& found,
                                            const std::u16string& folder, Console& console,
                                            int& code);

// The report's message, and for a journal that could not be played back the option that brings
// the waiting files back under their scratch names.
std::u16string withScratchNamesHint(const RecoveryReport& report);

}  // namespace cuiyu::cli
