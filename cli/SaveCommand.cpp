// save: the list in the order asked for, written onto the card by the save job.

#include <algorithm>
#include <ostream>
#include <unordered_set>

#include "cli/Card.h"
#include "cli/Commands.h"
#include "cli/Console.h"
#include "orderwriter/CardLock.h"
#include "orderwriter/CardSave.h"
#include "orderwriter/Messages.h"
#include "orderwriter/SaveJob.h"
#include "platform/CodePage.h"
#include "platform/Text.h"
#include "tracklist/KeywordArrangement.h"
#include "tracklist/NaturalSort.h"
#include "tracklist/OrderFromNames.h"
#include "tracklist/OrderListImport.h"
#include "tracklist/PinyinSort.h"
#include "tracklist/TagReader.h"
#include "tracklist/TrackName.h"

namespace cuiyu::cli {

namespace {

// The whole file (or pipe: "<(…)", /dev/stdin), or nullopt with the reason told.
std::optional<std::string> readOrderFile(const std::string& path, Console& console) {
    FileSystem& fs = nativeFileSystem();
    auto bytes = fs.readWhole(fromUtf8(path));
    if (!bytes) {
        printError(
            "save",
            u"无法读取顺序文件 " + fromUtf8(path) + u"（" + fs.errorText(fs.lastError()) + u"）",
            console);
    }
    return bytes;
}

// A plain file of names: every track named once, exactly.
int applyNames(std::string_view bytes, TrackList& list, Console& console) {
    OrderFromNamesResult ordered = orderFromNames(list.rows(), bytes);
    if (!ordered.ok) {
        printError("save", ordered.message, console);
        return kExitFailure;
    }
    list.clear();
    for (auto& row : ordered.rows) {
        list.append(std::move(row));
    }
    return kExitOk;
}

// The export's own file (its header line first), applied as the window's "按顺序表排列…" applies
// it: names match exactly or with their sequence numbers set aside, the tracks it does not name
// follow, and what did not match is told before the save goes on.
int applyOrderList(const std::string& path, std::string_view bytes, TrackList& list,
                   Console& console) {
    OrderListImportJob job;
    job.setPath(fromUtf8(path));
    if (!job.apply(bytes, list)) {
        printError("save", job.errorText(), console);
        return kExitFailure;
    }
    if (!job.result().complete()) {
        printError("save", job.result().message, console);
    }
    return kExitOk;
}

}  // namespace

int arrange(const SaveOptions& options, const std::u16string& root, TrackList& list,
            Console& console) {
    if (options.orderFile) {
        const auto bytes = readOrderFile(*options.orderFile, console);
        if (!bytes) {
            return kExitFailure;
        }
        return isOrderListExport(*bytes, systemCodePage())
                   ? applyOrderList(*options.orderFile, *bytes, list, console)
                   : applyNames(*bytes, list, console);
    } else if (options.keywords) {
        OwnTagReader tags;
        KeywordArrangementJob job(tags);
        job.setKeywordText(fromUtf8(*options.keywords));
        job.setDeviceRoot(root);
        if (!job.start(list)) {
            printError("save", job.errorText(), console);
            return kExitUsage;
        }
    } else if (options.sort) {
        const SortKey key = parseSortKey(*options.sort).value_or(SortKey{});
        if (options.pinyin) {
            if (PinyinSortResult sorted = sortByPinyin(list, key.column, key.ascending);
                !sorted.sorted) {
                printError("save", sorted.message, console);
                return kExitFailure;
            }
        } else if (options.natural) {
            sortNaturally(list, key.column, key.ascending);
        } else {
            list.sortByColumn(key.column, key.ascending);
        }
    }
    return kExitOk;
}

void arrangeFolders(const SaveOptions& options, std::vector<std::u16string>& names) {
    if (!options.sort) {
        return;
    }
    const bool ascending = parseSortKey(*options.sort).value_or(SortKey{}).ascending;
    std::stable_sort(names.begin(), names.end(),
                     [ascending](const std::u16string& a, const std::u16string& b) {
                         const int compared = compareNatural(a, b);
                         return ascending ? compared < 0 : compared > 0;
                     });
}

void printPlan(const std::vector<PlannedTrack>& plan, std::ostream& out) {
    for (const PlannedTrack& track : plan) {
        if (track.folder) {
            // A folder has no sequence number and keeps its name.
            out << "-\t" << tsvField(track.row.caption) << "/\t" << tsvField(track.newfile)
                << "/\n";
            continue;
        }
        out << track.position << '\t' << tsvField(track.row.caption) << '\t'
            << (track.repeated ? std::string() : tsvField(track.newfile)) << '\n';
    }
}

// The title and artist of each track the save moved, by its new name. A move leaves a track's
// bytes as they were, so what the listing read before the save still holds: the listing printed
// after it reads back the names and their order, and the tags of any other file, not these again.
// Tags the save rewrote are read back from the card.
KnownTags placedTracksTags(const SaveJob& job, bool clearTags) {
    KnownTags known;
    if (clearTags) {
        return known;
    }
    const std::vector<std::u16string>& missing = job.report().missing;
    const std::unordered_set<std::u16string> gone(missing.begin(), missing.end());
    for (const PlannedTrack& track : job.followedPlan()) {
        const auto [mp3, wma, wav] = audioKindsOfName(track.row.caption);
        if (track.folder || track.repeated || mp3 + wma + wav != 1 ||
            gone.count(track.row.caption) != 0) {
            continue;  // a folder, a name of two rows, or a file the save did not move
        }
        known.emplace(track.newfile, TrackTags{track.row.title, track.row.artist});
    }
    return known;
}

bool confirmed(const SaveOptions& options, Console& console, int& code) {
    if (options.yes) {
        return true;
    }
    if (!console.inputIsTerminal) {
        printError("save", u"没有终端可以确认保存；要不经确认就保存，请加上 --yes。", console);
        code = kExitUsage;
        return false;
    }
    if (ask(console,
            toUtf8(kSaveConfirmationText) + "\n" + toUtf8(saveModeText(options.keepNames)) +
                " [y/N] ",
            "yn") != 'y') {
        printError("save", u"已取消，内存卡上没有任何改动。", console);
        code = kExitFailure;
        return false;
    }
    return true;
}

std::optional<SortKey> parseSortKey(std::string_view text) {
    const std::size_t colon = text.find(':');
    const std::string_view column = text.substr(0, colon);
    SortKey key;
    if (column == "file") {
        key.column = 0;
    } else if (column == "title") {
        key.column = 1;
    } else if (column == "artist") {
        key.column = 2;
    } else {
        return std::nullopt;
    }
    if (colon != std::string_view::npos) {
        const std::string_view direction = text.substr(colon + 1);
        if (direction == "desc") {
            key.ascending = false;
        } else if (direction != "asc") {
            return std::nullopt;
        }
    }
    return key;
}

int saveCommand(const SaveOptions& options, Console& console) {
    if (options.recursive) {
        return saveCardCommand(options, console);
    }
    const auto root = deviceRoot("save", options.root, console);
    if (!root) {
        return kExitFailure;
    }
    if (!noUnfinishedSave("save", *root, options.root, console)) {
        return kExitFailure;
    }
    std::optional<TrackList> listed = listTracks("save", *root, console);
    if (!listed) {
        return kExitFailure;
    }
    TrackList& list = *listed;
    if (const int code = arrange(options, *root, list, console); code != kExitOk) {
        return code;
    }
    SaveJob job;
    job.setDeviceRoot(*root);
    job.setRows(list.rows());
    job.setClearTags(options.clearTags);
    job.setKeepNames(options.keepNames);
    if (options.folders) {
        auto folders = subFoldersOf(nativeFileSystem(), *root);
        if (!folders) {
            printError(
                "save",
                refusalText({RefusalKind::CardUnreadable, {}, nativeFileSystem().lastError()},
                            nativeFileSystem()),
                console);
            return kExitFailure;
        }
        arrangeFolders(options, *folders);
        job.setFolders(std::move(*folders),
                       *options.folders == "last" ? FolderPlacement::Last : FolderPlacement::First);
    }
    if (options.dryRun) {
        printPlan(job.plan(), console.out);
        return kExitOk;
    }
    if (int code = kExitOk; !confirmed(options, console, code)) {
        return code;
    }
    SaveOutcome outcome = SaveOutcome::Refused;
    {
        ProgressBar bar(console);
        job.setProgressCallback([&bar](int done, int total) { bar.show(done, total); });
        outcome = job.start() ? SaveOutcome::Verified : job.report().outcome;
    }
    const SaveReport& report = job.report();
    switch (outcome) {
        case SaveOutcome::Verified:
            if (!report.missing.empty() || !report.unstamped.empty() || report.cleanupFailed) {
                printError("save", report.message, console);
            }
            printTracks("save", *root, false, placedTracksTags(job, options.clearTags), console);
            // Rows whose file was gone were left out of the order: done, but not all of it.
            return report.unstamped.empty() && report.missing.empty() ? kExitOk
                                                                      : kExitTracksLeftOut;
        case SaveOutcome::OrderNotKept:
            printTracks("save", *root, false, placedTracksTags(job, options.clearTags), console);
            printError("save", report.message, console);
            return kExitOrderNotKept;
        case SaveOutcome::ListingDistrusted:
            // The listing is the driver's, not the card's: printing it would show a wrong order.
            printError("save", report.message, console);
            return kExitListingDistrusted;
        case SaveOutcome::Failed:
            printError("save",
                       report.message + u"\n请运行 cuiyu-order recover " + fromUtf8(options.root) +
                           u" 完成或撤销这次保存。",
                       console);
            return kExitFailure;
        case SaveOutcome::Refused:
            break;
    }
    printError("save", report.message, console);
    return kExitFailure;
}

}  // namespace cuiyu::cli
