// save --recursive and recover --recursive: every folder under the root, each its own save or
// recovery, reported folder by folder.

#include <nlohmann/json.hpp>
#include <ostream>

#include "cli/Card.h"
#include "cli/Commands.h"
#include "cli/Console.h"
#include "cli/RecoveryQuestion.h"
#include "orderwriter/CardLayout.h"
#include "orderwriter/CardSave.h"
#include "orderwriter/Messages.h"
#include "platform/Text.h"

namespace cuiyu::cli {

namespace {

// Ranks exit codes by gravity, so that comparing them does not depend on their numeric values.
// kExitFailure takes the default rank of 4, as does a code added later without a case here.
int severity(int code) {
    switch (code) {
        case kExitOk:
            return 0;
        case kExitTracksLeftOut:
            return 1;
        case kExitListingDistrusted:
            return 2;
        case kExitOrderNotKept:
            return 3;
        default:
            return 4;  // failed (or any code not ranked here)
    }
}

// One folder's save, as the save of one folder would end.
int exitCodeOf(const FolderSaveReport& folder) {
    // The skipped flag is tested before the outcome, here and in resultKey and resultText, so a
    // folder passed over counts as a failure whatever its report says.
    if (folder.skipped) {
        return kExitFailure;
    }
    const SaveReport& report = folder.report;
    switch (report.outcome) {
        case SaveOutcome::Verified:
            // A verified order still ends in kExitTracksLeftOut when a track is missing or
            // unstamped; unlisted names do not change the code here.
            return report.unstamped.empty() && report.missing.empty() ? kExitOk
                                                                      : kExitTracksLeftOut;
        case SaveOutcome::OrderNotKept:
            return kExitOrderNotKept;
        case SaveOutcome::ListingDistrusted:
            return kExitListingDistrusted;
        case SaveOutcome::Failed:
        case SaveOutcome::Refused:
            break;
    }
    // Failed and Refused end here, and so would an outcome added later without a case, so an
    // unknown result is never taken for success.
    return kExitFailure;
}

// The word a script reads (JSON) and the one a person reads (text).
const char* resultKey(const FolderSaveReport& folder) {
    if (folder.skipped) {
        return "skipped";
    }
    switch (folder.report.outcome) {
        case SaveOutcome::Verified:
            return "verified";
        case SaveOutcome::OrderNotKept:
            return "order-not-kept";
        case SaveOutcome::ListingDistrusted:
            return "listing-distrusted";
        case SaveOutcome::Failed:
            return "failed";
        case SaveOutcome::Refused:
            break;
    }
    return "refused";
}

// The wording for the tab-separated line. Its cases mirror those of resultKey, so a new outcome
// needs a case in both and in exitCodeOf.
std::u16string resultText(const FolderSaveReport& folder) {
    if (folder.skipped) {
        return u"没有保存（别的文件夹出了问题）";
    }
    switch (folder.report.outcome) {
        case SaveOutcome::Verified:
            return u"顺序已核对";
        case SaveOutcome::OrderNotKept:
            return u"顺序没有保持";
        case SaveOutcome::ListingDistrusted:
            return u"已按顺序写入，但无法读回核对";
        case SaveOutcome::Failed:
            return u"保存没有完成";
        case SaveOutcome::Refused:
            break;
    }
    return u"没有改动";
}

// Starting from array() makes an empty list print as [] instead of null, so a script can loop over
// the value without testing it.
nlohmann::ordered_json names(const std::vector<std::u16string>& list) {
    nlohmann::ordered_json array = nlohmann::ordered_json::array();
    for (const auto& name : list) {
        array.push_back(toUtf8(name));
    }
    return array;
}

// Writes the value on one line with no indentation and leaves Chinese text as UTF-8. The replace
// handler puts a substitute character where bytes are not valid UTF-8; the default handler would
// throw in the middle of the output.
void printJson(const nlohmann::ordered_json& value, Console& console) {
    console.out << value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
}

// The folders' saves, each with its tracks in the order the options ask for; nullopt (told why)
// when a folder cannot be read or holds an unfinished save.
std::optional<std::vector<FolderToSave>> foldersToSave(const SaveOptions& options,
                                                       const std::u16string& root,
                                                       Console& console) {
    FileSystem& fs = nativeFileSystem();
    const CardFolders found = cardFolders(fs, root);
    if (found.unreadable) {
        printError("save",
                   u"文件夹 " + *found.unreadable + u"：" +
                       refusalText({RefusalKind::CardUnreadable, {}, found.error}, fs),
                   console);
        return std::nullopt;
    }
    std::vector<FolderToSave> folders;
    for (const CardFolder& folder : found.folders) {
        // One folder with an unfinished save stops the whole run. The message names the typed
        // root, not this folder, because recover --recursive walks down from there.
        if (hasUnfinishedSave(folder.path, fs)) {
            printError("save",
                       u"文件夹 " + folder.path +
                           u" 有一次没有完成的保存，请先运行 cuiyu-order recover " +
                           fromUtf8(options.root) + u" --recursive 完成或撤销它。",
                       console);
            return std::nullopt;
        }
        // listTracks has already told the reason, so nothing is printed here. A folder without
        // tracks gives an empty list and stays in the run.
        std::optional<TrackList> listed = listTracks("save", folder.path, console);
        if (!listed) {
            return std::nullopt;
        }
        // Puts the rows of this folder in the order asked for, before rows() is read below. Which
        // code it returned is lost: the caller turns every nullopt into kExitFailure.
        if (arrange(options, folder.path, *listed, console) != kExitOk) {
            return std::nullopt;
        }
        // A copy, because the folders found are const and arrangeFolders reorders the names in
        // place.
        std::vector<std::u16string> subFolders = folder.subFolders;
        arrangeFolders(options, subFolders);
        folders.push_back({folder.path, listed->rows(), std::move(subFolders)});
    }
    return folders;
}

}  // namespace

// On a tie the first code stays: two codes outside the four ranked ones both weigh 4, so the one
// met earlier is returned.
int worstExitCode(int a, int b) {
    return severity(b) > severity(a) ? b : a;
}

// Lists and arranges all folders before start() is called, so an unreadable folder or an
// unfinished save ends the command before the first folder is saved. The results are then read
// from the report, folder by folder.
int saveCardCommand(const SaveOptions& options, Console& console) {
    const auto root = deviceRoot("save", options.root, console);
    if (!root) {
        return kExitFailure;
    }
    auto folders = foldersToSave(options, *root, console);
    if (!folders) {
        return kExitFailure;
    }
    CardSave save;
    save.setClearTags(options.clearTags);
    save.setKeepNames(options.keepNames);
    // Without the option, and for a value other than "last", folders go first.
    save.setFolderPlacement(options.folders.value_or("first") == "last" ? FolderPlacement::Last
                                                                        : FolderPlacement::First);
    save.setFolders(*folders);
    if (options.dryRun) {
        for (std::size_t i = 0; i < folders->size(); ++i) {
            console.out << "# " << toUtf8((*folders)[i].path) << '\n';
            // plan(i) is printed under the path at index i, so the vector must keep the order it
            // had when it was given to setFolders.
            printPlan(save.plan(i), console.out);
        }
        // A dry run ends before the question and before start().
        return kExitOk;
    }
    if (int code = kExitOk; !confirmed(options, console, code)) {
        return code;
    }
    {
        // The callback holds the bar by reference, so start() has to run inside this block. The
        // bar is gone before the results are printed.
        ProgressBar bar(console);
        save.setProgressCallback([&bar](int done, int total) { bar.show(done, total); });
        (void)save.start();
    }
    const CardSaveReport& report = save.report();
    int code = kExitOk;
    nlohmann::ordered_json json = nlohmann::ordered_json::array();
    for (const FolderSaveReport& folder : report.folders) {
        const int folderCode = exitCodeOf(folder);
        code = worstExitCode(code, folderCode);
        std::u16string message = folder.report.message;
        if (folder.report.outcome == SaveOutcome::Failed) {
            // The hint joins the message itself, so it reaches both the JSON and the error stream,
            // and a failed save never has an empty message.
            message += u"\n请运行 cuiyu-order recover " + fromUtf8(options.root) +
                       u" --recursive 完成或撤销这次保存。";
        }
        if (options.json) {
            std::vector<std::u16string> unstamped;
            for (const auto& track : folder.report.unstamped) {
                unstamped.push_back(track.name);
            }
            json.push_back({{"folder", toUtf8(folder.path)},
                            {"result", resultKey(folder)},
                            {"exit", folderCode},
                            {"missing", names(folder.report.missing)},
                            {"outOfPlace", names(folder.report.outOfPlace)},
                            {"unlisted", names(folder.report.unlisted)},
                            {"unstamped", names(unstamped)},
                            {"message", toUtf8(message)}});
        } else {
            // A TAB or line break in the path becomes a blank, which keeps the result in the
            // second column.
            console.out << tsvField(folder.path) << '\t' << toUtf8(resultText(folder)) << '\n';
        }
        // A clean-up note beside a verified order is told as the one folder's save tells it.
        if ((folderCode != kExitOk || folder.report.cleanupFailed) && !message.empty()) {
            // Goes to the error stream with JSON too, so standard output holds nothing but the
            // array.
            printError("save", u"文件夹 " + folder.path + u"：" + message, console);
        }
    }
    if (options.json) {
        printJson(json, console);
    }
    // The gravest folder decides: verified, order not kept, verified weigh 0, 3, 0 and end in
    // kExitOrderNotKept.
    return code;
}

namespace {

// The first match wins: a distrusted listing hides names out of place or unlisted, although
// severity ranks kExitOrderNotKept higher.
int exitCodeOf(const RecoveryReport& report) {
    if (!report.ok) {
        return kExitFailure;
    }
    if (report.listingDistrusted) {
        return kExitListingDistrusted;
    }
    if (!report.outOfPlace.empty() || !report.unlisted.empty()) {
        return kExitOrderNotKept;
    }
    return report.notFound.empty() ? kExitOk : kExitTracksLeftOut;
}

}  // namespace

int recoverCardCommand(const std::string& folder, RecoverChoice choice, bool keepScratchNames,
                       bool json, Console& console) {
    const auto root = deviceRoot("recover", folder, console);
    if (!root) {
        return kExitFailure;
    }
    // Shared by the chooser, which captures it by reference, and the loop over the results, which
    // can only raise it from what the chooser left.
    int code = kExitOk;
    CardRecovery recovery;
    recovery.setDeviceRoot(*root);
    recovery.setKeepScratchNames(keepScratchNames);
    recovery.setModeChooser([&](const std::u16string& path,
                                const RecoveryFinding& found) -> std::optional<RecoveryMode> {
        // A choice made on the command line holds for all folders, and no question is asked.
        if (choice != RecoverChoice::Ask) {
            return choice == RecoverChoice::Finish ? RecoveryMode::Finish : RecoveryMode::Undo;
        }
        return askRecoveryMode(found, path, console, code);
    });
    (void)recovery.start();
    const CardRecoveryReport& report = recovery.report();
    nlohmann::ordered_json array = nlohmann::ordered_json::array();
    for (const FolderRecoveryReport& recovered : report.folders) {
        const int folderCode = exitCodeOf(recovered.report);
        code = worstExitCode(code, folderCode);
        const std::u16string message = withScratchNamesHint(recovered.report);
        if (json) {
            // The result has two words only; a recovery that is ok but left names out of place
            // shows that in exit and in the lists.
            array.push_back({{"folder", toUtf8(recovered.path)},
                             {"result", recovered.report.ok ? "recovered" : "not-recovered"},
                             {"exit", folderCode},
                             {"notFound", names(recovered.report.notFound)},
                             {"outOfPlace", names(recovered.report.outOfPlace)},
                             {"unlisted", names(recovered.report.unlisted)},
                             {"message", toUtf8(message)}});
        }
        // A failure is told on the error stream in both forms; other messages are printed only as
        // text, since the array already carries them.
        if (folderCode == kExitFailure) {
            printError("recover", u"文件夹 " + recovered.path + u"：" + message, console);
        } else if (!json) {
            console.out << toUtf8(recovered.path) << '\t' << toUtf8(message) << '\n';
        }
    }
    // Told after the folders that were recovered, whose results stand.
    if (report.unreadable) {
        FileSystem& fs = nativeFileSystem();
        printError("recover",
                   u"文件夹 " + *report.unreadable + u"：" +
                       refusalText({RefusalKind::CardUnreadable, {}, report.error}, fs),
                   console);
        code = worstExitCode(code, kExitFailure);
    }
    // A cancelled run ends before the array is printed, so a script gets a non-zero code and no
    // JSON.
    if (report.cancelled) {
        // The code the chooser set (2 without a terminal, 1 when the user cancelled) wins.
        return code == kExitOk ? kExitFailure : code;
    }
    if (json) {
        printJson(array, console);
    } else if (report.folders.empty() && !report.unreadable) {
        // Said only when no folder was unreadable, since such a folder may hold an unfinished
        // save. With JSON an empty array says the same.
        console.out << toUtf8(kNothingToRecoverText) << '\n';
    }
    return code;
}

}  // namespace cuiyu::cli
