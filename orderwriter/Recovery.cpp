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

// A file that cannot be opened counts as not empty, so removeRootPlaceholders() leaves it where it
// is.
bool isEmptyFile(FileSystem& fs, const std::u16string& path) {
    const auto stream = fs.openFile(path, OpenMode::Read);
    return stream && stream->size() == 0;
}

// Whether the journaled entry stands under `path`: a file for a track, a folder of the card
// itself for a folder entry (invariant 12: never a link or a mount point).
bool entryAt(FileSystem& fs, const std::u16string& path, const JournalTrack& track) {
    return track.folder ? fs.pathKind(path) == PathKind::Folder : fs.fileExists(path);
}

}  // namespace

RecoveryFinding RecoveryJob::inspect() {
    RecoveryFinding finding = look();
    // Asked here and not in look(), because run() also calls look() after taking the card for
    // itself.
    finding.anotherJobRunning = cardInUse(fs_, deviceRoot_);
    return finding;
}

RecoveryFinding RecoveryJob::look() {
    RecoveryFinding finding;
    // Invariant 12: nothing is read through a temporary folder that is not the card's own.
    switch (temporaryFolderState(fs_, deviceRoot_)) {
        case TemporaryFolderState::Absent:
            return finding;
        case TemporaryFolderState::NotAFolder:
            finding.temporaryNotAFolder = true;
            return finding;
        case TemporaryFolderState::Folder:
            break;
    }
    const std::u16string temporary = temporaryFolder(deviceRoot_);
    const auto inside = fs_.listFolder(temporary);
    if (!inside) {
        finding.temporaryFolderUnreadable = true;
        return finding;
    }
    const auto journal = readJournal(fs_, temporary);
    if (journal) {
        finding.disagreeing = disagreements(*journal, *inside);
    }
    if (journal && finding.disagreeing.empty()) {
        finding.unfinishedSave = true;
        finding.journaledTracks = journal->tracks.size();
        finding.keptNames = journal->keepNames;
        finding.oldOrderUnknown = journal->oldOrderListedNewestFirst;
    } else {
        finding.journalDamaged = journal.has_value() || journalPresent(fs_, temporary);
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

std::vector<std::u16string> RecoveryJob::disagreements(const Journal& journal,
                                                       const std::vector<DirectoryEntry>& inside) {
    const std::u16string temporary = temporaryFolder(deviceRoot_);
    std::vector<std::u16string> names;
    for (const auto& entry : inside) {
        const auto index = scratchIndex(entry.name);
        if (!index) {
            continue;
        }
        if (*index >= journal.tracks.size() ||
            entry.kind != (journal.tracks[*index].folder ? EntryKind::Folder : EntryKind::File)) {
            names.push_back(entry.name);  // a track the journal does not know
            continue;
        }
        const JournalTrack& track = journal.tracks[*index];
        if (!track.fingerprint) {
            continue;  // an earlier build's journal: nothing to compare with
        }
        if (fingerprintOf(fs_, inFolder(temporary, entry.name)) != track.fingerprint) {
            names.push_back(entry.name);
        }
    }
    return names;
}

bool RecoveryJob::start() {
    CardLock lock(fs_, deviceRoot_);
    return start(lock);
}

bool RecoveryJob::start(CardLock& lock) {
    report_ = RecoveryReport{};
    report_.mode = mode_;
    run(lock);
    report_.message = recoveryMessage(report_, fs_);
    return report_.ok;
}

bool RecoveryJob::run(CardLock& lock) {
    const std::u16string temporary = temporaryFolder(deviceRoot_);
    if (auto refusal = takeForJob(lock)) {
        return refuse(std::move(*refusal));
    }
    // Looked at anew once the card is taken, since an earlier inspect() may be out of date by now.
    const RecoveryFinding finding = look();
    if (finding.temporaryNotAFolder) {
        return refuse({RefusalKind::TemporaryNameTaken, {kTemporaryFolderName}});
    }
    // No folder means nothing to recover, which is a success. It has to end here, because
    // finishUp() fails when it cannot list the folder.
    if (fs_.pathKind(temporary) == PathKind::Missing) {
        report_.ok = true;
        return true;
    }
    if (finding.temporaryFolderUnreadable) {
        return refuse({RefusalKind::TemporaryFolderUnreadable, {}, fs_.lastError()});
    }
    if (finding.journalDamaged && !keepScratchNames_) {
        return refuse(finding.disagreeing.empty()
                          ? Refusal{RefusalKind::JournalDamaged, finding.waitingFiles}
                          : Refusal{RefusalKind::JournalDisagrees, finding.disagreeing});
    }
    // Made, or taken over from a job that died, so that it goes with the folder.
    if (!lock.markTemporaryFolder()) {
        return fail(JobStep::PrepareFolder, lock.error());
    }
    if (!finding.nothingToDo()) {
        if (finding.unfinishedSave) {
            // The finding carries only a track count, so the journal itself is read again.
            const auto journal = readJournal(fs_, temporary);
            if (!journal) {
                return refuse({RefusalKind::JournalDamaged, {}});
            }
            // On failure the strays and finishUp() are skipped, so the journal stays for another
            // attempt.
            if (!placeJournaledTracks(*journal)) {
                return false;
            }
        }
        // Strays come after the tracks: moved earlier, one could take a name that a track needs,
        // and that track would be left waiting.
        moveBack(finding.strayFiles, report_.strayFilesMoved);
        // Reached with a damaged journal only when keepScratchNames_ is set; otherwise the run was
        // refused above.
        if (finding.journalDamaged) {
            moveBack(finding.waitingFiles, report_.scratchNamesKept);
            removeRootPlaceholders();
            const std::u16string journalFile = inFolder(temporary, kJournalFileName);
            // As long as one file could not be moved out, the journal stays beside it.
            if (report_.notMoved.empty() && fs_.pathKind(journalFile) == PathKind::File) {
                report_.damagedJournalInRoot =
                    fs_.moveFile(journalFile, inFolder(deviceRoot_, kJournalFileName));
            }
        }
    }
    return finishUp(lock);
}

// Invariants 10, 13 and 14.
bool RecoveryJob::finishUp(CardLock& lock) {
    const std::u16string temporary = temporaryFolder(deviceRoot_);
    // The journal goes only when no file it may name still waits: it is what tells whose it is.
    const auto inside = fs_.listFolder(temporary);
    // Without a listing nothing proves that the folder is empty, so the journal is not cleared.
    if (!inside) {
        return fail(JobStep::ClearJournal, fs_.lastError());
    }
    for (const auto& entry : *inside) {
        const auto& name = entry.name;
        if (!isBookkeepingFile(name) &&
            std::find(report_.notMoved.begin(), report_.notMoved.end(), name) ==
                report_.notMoved.end() &&
            std::find(report_.keptCopies.begin(), report_.keptCopies.end(), name) ==
                report_.keptCopies.end()) {
            report_.stillWaiting.push_back(name);
        }
    }
    const bool everythingOut =
        report_.notMoved.empty() && report_.keptCopies.empty() && report_.stillWaiting.empty();
    if (everythingOut) {
        // The journal and the lock's mark go first, as the folder is removed after them.
        if (const JournalStep cleared = clearJournal(fs_, temporary); !cleared) {
            return fail(JobStep::ClearJournal, cleared.error);
        }
        lock.unmark();
        if (!fs_.removeFolder(temporary)) {
            return fail(JobStep::RemoveTemporaryFolder, fs_.lastError());
        }
    }
    // Pushed even when files still wait, because others may have been moved into the root.
    if (!fs_.flushFolder(deviceRoot_)) {
        return fail(JobStep::FlushRoot, fs_.lastError());
    }
    // Waiting files give false with neither a refusal nor a failure set; the report's lists then
    // tell why.
    report_.ok = everythingOut;
    return report_.ok;
}

bool RecoveryJob::placeJournaledTracks(const Journal& journal) {
    report_.keptNames = journal.keepNames;
    const std::u16string temporary = temporaryFolder(deviceRoot_);
    const bool rootHasNewNames = fs_.fileExists(inFolder(temporary, kNewNamesMarkerName));
    std::vector<bool> found;
    if (!gatherTracks(journal, rootHasNewNames, found)) {
        return false;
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
    // Every track now waits; invariant 6: the marker is set for the names about to be used.
    const bool finish = mode_ == RecoveryMode::Finish;
    JournalStep marked;
    if (finish && !rootHasNewNames) {
        marked = markNewNames(fs_, temporary);
    } else if (!finish && rootHasNewNames) {
        marked = unmarkNewNames(fs_, temporary);
    }
    if (!marked) {
        return fail(JobStep::MarkNewNames, marked.error);
    }
    return placeGathered(journal, found);
}

bool RecoveryJob::gatherTracks(const Journal& journal, bool rootHasNewNames,
                               std::vector<bool>& found) {
    // Where each track is (invariants 6 and 15): waiting in the temporary folder, or in the root
    // under the name the marker says is in use. Anything else is not the track. With kept names
    // both names are one and the marker tells them apart no more: the waiting track is looked
    // for first, so a file put under its name meanwhile is never taken for it.
    const std::u16string temporary = temporaryFolder(deviceRoot_);
    found.assign(journal.tracks.size(), false);
    for (std::size_t i = 0; i < journal.tracks.size(); ++i) {
        const JournalTrack& track = journal.tracks[i];
        const std::u16string waiting = inFolder(temporary, scratchName(i));
        if (entryAt(fs_, waiting, track)) {
            found[i] = true;
            continue;
        }
        const std::u16string& rootName = rootHasNewNames ? track.newName : track.oldName;
        if (!entryAt(fs_, inFolder(deviceRoot_, rootName), track)) {
            report_.notFound.push_back(track.oldName);
            continue;
        }
        if (!moveTrack(fs_, deviceRoot_, temporary, {scratchName(i), rootName}, TrackMove::Park)) {
            return fail(JobStep::ParkTrack, fs_.lastError(),
                        TrackWhereabouts{track.oldName, track.newName, {}});
        }
        found[i] = true;
    }
    return true;
}

bool RecoveryJob::placeGathered(const Journal& journal, const std::vector<bool>& found) {
    // Finished: list order under the new names; undone: the old order under the old names.
    const bool finish = mode_ == RecoveryMode::Finish;
    std::vector<std::size_t> order(journal.tracks.size());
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
    const PlacingResult placed =
        placeInOrder(fs_, deviceRoot_, temporaryFolder(deviceRoot_), tracks, options);
    for (const std::size_t index : placed.nameTaken) {
        report_.notMoved.push_back(tracks[index].rootName);
    }
    if (placed.failed) {
        const FailedStep failure = placingFailure(placed, journal, journalIndex);
        return fail(failure.step, failure.error, failure.track);
    }
    report_.tracksPlaced = static_cast<int>(placed.placed.size());
    for (const std::size_t index : placed.placed) {
        report_.placedInOrder.push_back(tracks[index].rootName);
    }
    report_.listingDistrusted = placed.listingDistrusted;
    if (!finish && journal.oldOrderListedNewestFirst && !placed.placed.empty()) {
        // The ranks are the listing's, not the card's: whatever the placing read back, the order
        // put back is not known to be the one the card had.
        report_.oldOrderUnknown = true;
        report_.listingDistrusted = true;
        return true;
    }
    for (const std::size_t index : placed.outOfPlace) {
        report_.outOfPlace.push_back(tracks[index].rootName);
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
            // The result is not checked here: a leftover that cannot be deleted turns up in
            // finishUp() as still waiting.
            fs_.deleteFile(leftover);
            break;
        case id3v2::RescueCopyOutcome::PutBack:
            break;
        case id3v2::RescueCopyOutcome::Kept:
            // An entry in this list makes finishUp() keep the folder and the journal.
            report_.keptCopies.push_back(name);
            break;
    }
}

// One failed move does not stop the rest. The counter is a field of report_, raised once for each
// file that reached the root.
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
            // All three tests must hold, so a file with content survives even under a
            // placeholder's name. If the root cannot be listed, the clearing is skipped without
            // failing the recovery.
            if (entry.kind == EntryKind::File && isPlaceholderName(entry.name) &&
                isEmptyFile(fs_, path)) {
                fs_.deleteFile(path);
            }
        }
    }
}

// Returns false so that callers can leave with the refusal in one statement; report_.ok is still
// false at that point.
bool RecoveryJob::refuse(Refusal refusal) {
    report_.refusal = std::move(refusal);
    return false;
}

// The track is given only where one track's move failed; other steps leave it empty.
bool RecoveryJob::fail(JobStep step, int error, std::optional<TrackWhereabouts> track) {
    report_.failure = FailedStep{step, error, std::move(track)};
    return false;
}

}  // namespace cuiyu
