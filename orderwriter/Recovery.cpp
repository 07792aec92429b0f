#include "orderwriter/Recovery.h"

#include <algorithm>
#include <numeric>

#include "orderwriter/CardLock.h"
#include "orderwriter/Journal.h"
#include "orderwriter/Messages.h"
#include "orderwriter/PlaceInOrder.h"
#include "platform/Text.h"
#include "tags/id3v2/ID3v2Library.h"

namespace cuiyu {

namespace {

bool isEmptyFile(FileSystem& fs, const std::u16string& path) {
    const auto stream = fs.openFile(path, OpenMode::Read);
    return stream && stream->size() == 0;
}

}  // namespace

RecoveryFinding RecoveryJob::inspect() {
    RecoveryFinding finding = look();
    finding.anotherJobRunning = cardInUse(fs_, deviceRoot_);
    return finding;
}

RecoveryFinding RecoveryJob::look() {
    RecoveryFinding finding;
    const std::u16string temporary = temporaryFolder(deviceRoot_);
    if (!fs_.folderExists(temporary)) {
        return finding;
    }
    const auto inside = fs_.listFolder(temporary);
    if (!inside) {
        finding.temporaryFolderUnreadable = true;
        return finding;
    }
    const auto journal = readJournal(fs_, temporary);
    if (journal) {
        finding.unfinishedSave = true;
        finding.journaledTracks = journal->tracks.size();
    } else {
        finding.journalDamaged = journalExists(fs_, temporary);
    }
    for (const auto& entry : *inside) {
        if (isBookkeepingFile(entry.name)) {
            continue;
        }
        if (finding.journalDamaged) {
            finding.waitingFiles.push_back(entry.name);  // whose they are, the journal can't say
        } else if (!journal || !(isScratchName(entry.name) || isScratchLeftover(entry.name))) {
            finding.strayFiles.push_back(entry.name);
        }
    }
    return finding;
}

bool RecoveryJob::start() {
    report_ = RecoveryReport{};
    report_.mode = mode_;
    CardLock lock(fs_, deviceRoot_);
    run(lock);
    report_.message = recoveryMessage(report_, fs_);
    return report_.ok;
}

bool RecoveryJob::run(CardLock& lock) {
    const std::u16string temporary = temporaryFolder(deviceRoot_);
    if (auto refusal = takeForJob(lock)) {
        return refuse(std::move(*refusal));
    }
    if (!fs_.folderExists(temporary)) {
        report_.ok = true;
        return true;
    }
    const RecoveryFinding finding = look();
    if (finding.temporaryFolderUnreadable) {
        return refuse({RefusalKind::TemporaryFolderUnreadable, {}, fs_.lastError()});
    }
    if (finding.journalDamaged && !keepScratchNames_) {
        return refuse({RefusalKind::JournalDamaged, finding.waitingFiles});
    }
    // Made, or taken over from a job that died, so that it goes with the folder.
    if (!lock.markTemporaryFolder()) {
        return fail(JobStep::PrepareFolder, lock.error());
    }
    if (!finding.nothingToDo()) {
        if (finding.unfinishedSave) {
            const auto journal = readJournal(fs_, temporary);
            if (!journal) {
                return refuse({RefusalKind::JournalDamaged, {}});
            }
            if (!placeJournaledTracks(*journal)) {
                return false;
            }
        }
        moveBack(finding.strayFiles, report_.strayFilesMoved);
        if (finding.journalDamaged) {
            moveBack(finding.waitingFiles, report_.scratchNamesKept);
            removeRootPlaceholders();
            if (report_.notMoved.empty()) {
                report_.damagedJournalInRoot = fs_.moveFile(
                    inFolder(temporary, kJournalFileName), inFolder(deviceRoot_, kJournalFileName));
            }
        }
    }
    // What a save that ended (or never began) may leave: its marker, a draft, the lock file.
    if (report_.notMoved.empty() && report_.keptCopies.empty()) {
        if (!clearJournal(fs_, temporary)) {
            return fail(JobStep::ClearJournal, fs_.lastError());
        }
        lock.unmark();
        report_.ok = fs_.removeFolder(temporary);
    }
    fs_.flushFolder(deviceRoot_);
    return report_.ok;
}

bool RecoveryJob::placeJournaledTracks(const Journal& journal) {
    const std::u16string temporary = temporaryFolder(deviceRoot_);
    const std::u16string marker = inFolder(temporary, kNewNamesMarkerName);
    const bool rootHasNewNames = fs_.fileExists(marker);
    const std::size_t count = journal.tracks.size();

    // Where each track is: waiting in the temporary folder, or in the root under the name the
    // marker says is in use. Anything else is not the track.
    std::vector<bool> found(count, false);
    for (std::size_t i = 0; i < count; ++i) {
        const JournalTrack& track = journal.tracks[i];
        const std::u16string waiting = inFolder(temporary, scratchName(i));
        if (fs_.fileExists(waiting)) {
            found[i] = true;
            continue;
        }
        const std::u16string& rootName = rootHasNewNames ? track.newName : track.oldName;
        if (!fs_.fileExists(inFolder(deviceRoot_, rootName))) {
            report_.notFound.push_back(track.oldName);
            continue;
        }
        if (!fs_.moveFile(inFolder(deviceRoot_, rootName), waiting)) {
            return fail(JobStep::ParkTrack, fs_.lastError(),
                        TrackWhereabouts{track.oldName, track.newName, {}});
        }
        found[i] = true;
    }

    // What an interrupted save left beside the tracks: placeholders in the root and the remains
    // of a tag rewrite (the track itself is whole: a rewrite replaces it in one step).
    removeRootPlaceholders();
    if (const auto waiting = fs_.listFolder(temporary)) {
        for (const auto& entry : *waiting) {
            if (isScratchLeftover(entry.name)) {
                putBackFromLeftover(entry.name);
            }
        }
    }

    // Every track now waits; the marker is set for the names about to be used.
    const bool finish = mode_ == RecoveryMode::Finish;
    bool marked = true;
    if (finish && !rootHasNewNames) {
        marked = markNewNames(fs_, temporary);
    } else if (!finish && rootHasNewNames) {
        marked = fs_.deleteFile(marker) && (fs_.flushFolder(temporary), true);
    }
    if (!marked) {
        return fail(JobStep::MarkNewNames, fs_.lastError());
    }

    std::vector<std::size_t> order(count);
    std::iota(order.begin(), order.end(), std::size_t{0});
    if (!finish) {
        std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
            return journal.tracks[a].oldRank < journal.tracks[b].oldRank;
        });
    }
    std::vector<TrackToPlace> tracks;
    std::vector<std::size_t> journalIndex;
    for (const std::size_t i : order) {
        if (found[i]) {
            const JournalTrack& track = journal.tracks[i];
            tracks.push_back({scratchName(i), finish ? track.newName : track.oldName});
            journalIndex.push_back(i);
        }
    }
    PlacingOptions options;
    options.leaveTakenNames = true;  // another file took its name meanwhile: it waits
    const PlacingResult placed = placeInOrder(fs_, deviceRoot_, temporary, tracks, options);
    for (const std::size_t index : placed.nameTaken) {
        report_.notMoved.push_back(tracks[index].target);
    }
    if (placed.failed) {
        const FailedStep failure = placingFailure(placed, journal, journalIndex);
        return fail(failure.step, failure.error, failure.track);
    }
    report_.tracksPlaced = static_cast<int>(placed.placed.size());
    report_.listingDistrusted = placed.listingDistrusted;
    for (const std::size_t index : placed.outOfPlace) {
        report_.outOfPlace.push_back(tracks[index].target);
    }
    report_.unlisted = placed.unlisted;
    return true;
}

void RecoveryJob::putBackFromLeftover(const std::u16string& name) {
    const std::u16string temporary = temporaryFolder(deviceRoot_);
    const std::u16string leftover = inFolder(temporary, name);
    switch (id3v2::PutBackInterruptedCut(inFolder(temporary, scratchNameOfLeftover(name)), leftover,
                                         fs_)) {
        case id3v2::RescueCopyOutcome::NotARescueCopy:
            fs_.deleteFile(leftover);
            break;
        case id3v2::RescueCopyOutcome::PutBack:
            break;
        case id3v2::RescueCopyOutcome::Kept:
            report_.keptCopies.push_back(name);
            break;
    }
}

void RecoveryJob::moveBack(const std::vector<std::u16string>& names, int& counter) {
    const std::u16string temporary = temporaryFolder(deviceRoot_);
    for (const auto& name : names) {
        if (fs_.moveFile(inFolder(temporary, name), inFolder(deviceRoot_, name))) {
            ++counter;
        } else {
            report_.notMoved.push_back(name);  // never over an existing file
        }
    }
}

void RecoveryJob::removeRootPlaceholders() {
    if (const auto rootEntries = fs_.listFolder(deviceRoot_)) {
        for (const auto& entry : *rootEntries) {
            const std::u16string path = inFolder(deviceRoot_, entry.name);
            if (entry.kind == EntryKind::File && isPlaceholderName(entry.name) &&
                isEmptyFile(fs_, path)) {
                fs_.deleteFile(path);
            }
        }
    }
}

bool RecoveryJob::refuse(Refusal refusal) {
    report_.refusal = std::move(refusal);
    return false;
}

bool RecoveryJob::fail(JobStep step, int error, std::optional<TrackWhereabouts> track) {
    report_.failure = FailedStep{step, error, std::move(track)};
    return false;
}

}  // namespace cuiyu
