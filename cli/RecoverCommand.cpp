// recover: finishes or undoes a save that was cut short, and puts stray files back.

#include <ostream>

#include "cli/Card.h"
#include "cli/Commands.h"
#include "cli/Console.h"
#include "cli/RecoveryQuestion.h"
#include "orderwriter/Recovery.h"
#include "platform/Text.h"

namespace cuiyu::cli {

int recoverCommand(const std::string& folder, RecoverChoice choice, bool keepScratchNames,
                   Console& console) {
    const auto root = deviceRoot("recover", folder, console);
    if (!root) {
        return kExitFailure;
    }
    RecoveryJob job;
    job.setDeviceRoot(*root);
    job.setKeepScratchNames(keepScratchNames);
    const RecoveryFinding found = job.inspect();
    if (found.unfinishedSave && !found.anotherJobRunning) {
        std::optional<RecoveryMode> mode;
        int code = kExitOk;
        if (choice == RecoverChoice::Ask) {
            mode = askRecoveryMode(found, u"", console, code);
        } else {
            mode = choice == RecoverChoice::Finish ? RecoveryMode::Finish : RecoveryMode::Undo;
        }
        if (!mode) {
            return code;
        }
        job.setMode(*mode);
    }
    if (!job.start()) {
        printError("recover", withScratchNamesHint(job.report()), console);
        return kExitFailure;
    }
    const RecoveryReport& report = job.report();
    console.out << toUtf8(report.message) << '\n';
    if (report.listingDistrusted) {
        return kExitListingDistrusted;
    }
    if (!report.outOfPlace.empty() || !report.unlisted.empty()) {
        return kExitOrderNotKept;
    }
    // The journal named tracks the card no longer has: done, but not everything it held.
    return report.notFound.empty() ? kExitOk : kExitTracksLeftOut;
}

}  // namespace cuiyu::cli
