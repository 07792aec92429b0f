#include "orderwriter/CardSave.h"

#include <algorithm>
#include <memory>

#include "orderwriter/CardLayout.h"
#include "orderwriter/CardLock.h"
#include "orderwriter/Messages.h"
#include "platform/CardCase.h"

namespace cuiyu {

namespace {

std::u16string asFolder(const std::u16string& path) {
    return inFolder(path, u"");
}

}  // namespace

std::optional<std::vector<std::u16string>> subFoldersOf(FileSystem& fs,
                                                        const std::u16string& folder) {
    const auto entries = fs.listFolder(folder);
    if (!entries) {
        return std::nullopt;
    }
    const std::u16string temporaryName = cardUpperCase(kTemporaryFolderName);
    std::vector<std::u16string> names;
    for (const auto& entry : *entries) {
        // Invariant 12: the temporary folder, links and mount points are never gone into.
        if (entry.kind == EntryKind::Folder && !entry.hidden &&
            cardUpperCase(entry.name) != temporaryName &&
            fs.pathKind(inFolder(folder, entry.name)) == PathKind::Folder) {
            names.push_back(entry.name);
        }
    }
    return names;
}

CardFolders cardFolders(FileSystem& fs, const std::u16string& root) {
    CardFolders found;
    // Depth first, each folder before its sub-folders, these in directory order.
    std::vector<std::u16string> pending{asFolder(root)};
    while (!pending.empty()) {
        const std::u16string folder = std::move(pending.back());
        pending.pop_back();
        auto subFolders = subFoldersOf(fs, folder);
        if (!subFolders) {
            found.unreadable = folder;
            found.error = fs.lastError();
            return found;
        }
        for (auto name = subFolders->rbegin(); name != subFolders->rend(); ++name) {
            pending.push_back(asFolder(inFolder(folder, *name)));
        }
        found.folders.push_back({folder, std::move(*subFolders)});
    }
    return found;
}

bool CardSaveReport::verified() const {
    return !refused && !failed &&
           std::all_of(folders.begin(), folders.end(), [](const FolderSaveReport& folder) {
               return folder.report.outcome == SaveOutcome::Verified;
           });
}

SaveJob CardSave::jobFor(const FolderToSave& folder) const {
    SaveJob job(fs_);
    job.setDeviceRoot(folder.path);
    job.setRows(folder.rows);
    job.setFolders(folder.subFolders, placement_);
    job.setClearTags(clearTags_);
    job.setKeepNames(keepNames_);
    if (!year_.empty()) {
        job.setYear(year_);
    }
    return job;
}

std::vector<PlannedTrack> CardSave::plan(std::size_t folder) const {
    return jobFor(folders_.at(folder)).plan();
}

bool CardSave::start() {
    report_ = CardSaveReport{};
    for (const auto& folder : folders_) {
        report_.folders.push_back({folder.path, SaveReport{}, true});
    }
    // Invariant 1, for the whole card: every folder's lock, taken once, before the first check,
    // and held until the last folder is done.
    std::vector<std::unique_ptr<CardLock>> locks;
    std::vector<SaveJob> jobs;
    for (std::size_t i = 0; i < folders_.size(); ++i) {
        locks.push_back(std::make_unique<CardLock>(fs_, folders_[i].path));
        jobs.push_back(jobFor(folders_[i]));
        if (auto refusal = takeForJob(*locks.back())) {
            report_.folders[i].report.refusal = std::move(*refusal);
            report_.folders[i].report.message = saveMessage(report_.folders[i].report, fs_);
            report_.folders[i].skipped = false;
            report_.refused = i;
            return false;
        }
    }
    // Invariant 2, for the whole card: every folder checked, journaled and given room before
    // the first move anywhere. A folder with nothing to order is left as it is.
    std::vector<bool> prepared(folders_.size(), false);
    for (std::size_t i = 0; i < folders_.size() && !report_.refused; ++i) {
        if (folders_[i].rows.empty() && folders_[i].subFolders.empty()) {
            continue;
        }
        prepared[i] = jobs[i].prepare(*locks[i]);
        if (!prepared[i]) {
            report_.folders[i].report = jobs[i].report();
            report_.folders[i].skipped = false;
            report_.refused = i;
        }
    }
    if (report_.refused) {
        for (std::size_t i = 0; i < folders_.size(); ++i) {
            if (prepared[i]) {
                jobs[i].withdraw();
            }
        }
        return false;
    }

    int total = 0;
    for (std::size_t i = 0; i < folders_.size(); ++i) {
        total += prepared[i] ? jobs[i].totalSteps() : 0;
    }
    int before = 0;
    for (std::size_t i = 0; i < folders_.size(); ++i) {
        if (!prepared[i]) {
            continue;
        }
        if (report_.failed) {
            // A folder parked by the failed save of its parent cannot be reached: its journal
            // stays for the recovery (nothing of it has moved); every other one goes.
            jobs[i].withdraw();
            continue;
        }
        if (progress_) {
            jobs[i].setProgressCallback(
                [this, before, total](int done, int) { progress_(before + done, total); });
        }
        (void)jobs[i].complete();
        before += jobs[i].totalSteps();
        report_.folders[i].report = jobs[i].report();
        report_.folders[i].skipped = false;
        if (jobs[i].report().outcome == SaveOutcome::Failed) {
            report_.failed = i;
        }
    }
    for (std::size_t i = 0; i < folders_.size(); ++i) {
        if (!prepared[i]) {
            report_.folders[i].skipped = false;  // nothing to order: as it was, which is right
            report_.folders[i].report.outcome = SaveOutcome::Verified;
        }
    }
    return report_.verified();
}

bool CardRecoveryReport::ok() const {
    return !unreadable && !cancelled &&
           std::all_of(folders.begin(), folders.end(),
                       [](const FolderRecoveryReport& folder) { return folder.report.ok; });
}

bool CardRecovery::start() {
    report_ = CardRecoveryReport{};
    std::vector<std::unique_ptr<CardLock>> locks;  // each folder's, kept to the end
    std::vector<std::u16string> pending{asFolder(root_)};
    while (!pending.empty()) {
        const std::u16string folder = std::move(pending.back());
        pending.pop_back();
        RecoveryJob job(fs_);
        job.setDeviceRoot(folder);
        job.setKeepScratchNames(keepScratchNames_);
        const RecoveryFinding found = job.inspect();
        // An empty temporary folder is all a save stopped at its first step leaves: it goes too.
        if (!found.nothingToDo() ||
            temporaryFolderState(fs_, folder) != TemporaryFolderState::Absent) {
            if (found.unfinishedSave && !found.anotherJobRunning) {
                const auto mode = choose_ ? choose_(folder, found) : std::nullopt;
                if (!mode) {
                    report_.cancelled = true;
                    return false;
                }
                job.setMode(*mode);
            }
            locks.push_back(std::make_unique<CardLock>(fs_, folder));
            (void)job.start(*locks.back());
            report_.folders.push_back({folder, found, job.report()});
        }
        // After its recovery: the sub-folders its save had parked are back where they belong.
        const auto subFolders = subFoldersOf(fs_, folder);
        if (!subFolders) {
            report_.unreadable = folder;
            report_.error = fs_.lastError();
            return false;
        }
        for (auto name = subFolders->rbegin(); name != subFolders->rend(); ++name) {
            pending.push_back(asFolder(inFolder(folder, *name)));
        }
    }
    return report_.ok();
}

}  // namespace cuiyu
