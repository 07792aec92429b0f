// The commands that read a card or the machine and write at most the order list.

#include <ostream>

#include "cli/Card.h"
#include "cli/Commands.h"
#include "platform/Text.h"
#include "tracklist/DriveDetection.h"
#include "tracklist/OrderListExport.h"

namespace cuiyu::cli {

// With no removable drive the loop prints nothing, and the command still succeeds.
int drivesCommand(Console& console) {
    for (const auto& root : removableDriveRoots()) {
        console.out << toUtf8(root) << '\n';
    }
    return kExitOk;
}

int listCommand(const std::string& folder, bool json, Console& console) {
    const auto root = deviceRoot("list", folder, console);
    // The || stops at an empty root, so *root is read just when deviceRoot() found one.
    if (!root || !noUnfinishedSave("list", *root, folder, console)) {
        return kExitFailure;
    }
    return printTracks("list", *root, json, console) ? kExitOk : kExitFailure;
}

int exportCommand(const std::string& folder, Console& console) {
    const auto root = deviceRoot("export", folder, console);
    if (!root || !noUnfinishedSave("export", *root, folder, console)) {
        return kExitFailure;
    }
    const auto list = listTracks("export", *root, console);
    if (!list) {
        return kExitFailure;
    }
    OrderListExportJob job;
    // The root is set before start(), which is handed just the tracks; the path printed below is
    // read after start() has succeeded.
    job.setDeviceRoot(*root);
    if (!job.start(*list)) {
        printError("export", job.errorText(), console);
        return kExitFailure;
    }
    console.out << toUtf8(job.path()) << '\n';
    return kExitOk;
}

}  // namespace cuiyu::cli
