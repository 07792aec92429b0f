#include "orderwriter/SaveJob.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "orderwriter/CardLock.h"
#include "orderwriter/Journal.h"
#include "orderwriter/Messages.h"
#include "orderwriter/PlaceInOrder.h"
#include "orderwriter/RootRoom.h"
#include "orderwriter/TagStamping.h"
#include "platform/Text.h"

namespace cuiyu {

struct SaveJob::Moving {
    std::size_t planIndex;
    std::size_t position;  // its place in the root's directory order before the save
};

bool SaveJob::start() {
    report_ = SaveReport{};
    plan_ = planSave(rows_);
    temporary_ = temporaryFolder(deviceRoot_);
    madeFolder_ = false;
    wroteJournal_ = false;
    done_ = 0;
    bool verified = false;
    if (deviceRoot_.empty()) {
        refuse({RefusalKind::NoDeviceRoot});
    } else if (rows_.empty()) {
        refuse({RefusalKind::EmptyList});
    } else {
        CardLock lock(fs_, deviceRoot_);
        lock_ = &lock;
        verified = run(lock);
        lock_ = nullptr;
    }
    report_.message = saveMessage(report_, fs_);
    return verified;
}

bool SaveJob::run(CardLock& lock) {
    if (auto refusal = takeForJob(lock)) {
        return refuse(std::move(*refusal));
    }
    std::vector<Moving> moving;
    bool temporaryExists = false;
    if (!checkCard(moving, temporaryExists)) {
        return false;
    }

    // The journal: list order, with each track's place in the root's order before the save.
    std::vector<std::size_t> byPosition(moving.size());
    for (std::size_t i = 0; i < moving.size(); ++i) {
        byPosition[i] = i;
    }
    std::sort(byPosition.begin(), byPosition.end(), [&](std::size_t a, std::size_t b) {
        return moving[a].position < moving[b].position;
    });
    std::vector<std::size_t> rank(moving.size());
    for (std::size_t r = 0; r < byPosition.size(); ++r) {
        rank[byPosition[r]] = r;
    }
    Journal journal;
    journal.clearTags = clearTags_;
    std::vector<std::size_t> planIndex;
    for (std::size_t i = 0; i < moving.size(); ++i) {
        const PlannedTrack& track = plan_[moving[i].planIndex];
        journal.tracks.push_back({track.position, rank[i], track.row.caption, track.newfile});
        planIndex.push_back(moving[i].planIndex);
    }
    total_ = static_cast<int>(2 * journal.tracks.size());

    std::vector<bool> waiting;
    return makeTemporaryFolder(lock, temporaryExists) && writeTheJournal(journal) &&
           holdRoomForNewNames(journal) && parkAll(journal, waiting) &&
           placeAll(journal, waiting, planIndex) && clear(lock);
}

bool SaveJob::checkCard(std::vector<Moving>& moving, bool& temporaryExists) {
    const auto entries = fs_.listFolder(deviceRoot_);
    if (!entries) {
        return refuse({RefusalKind::CardUnreadable, {}, fs_.lastError()});
    }
    std::unordered_map<std::u16string, std::size_t> fileAt;  // exact name -> directory position
    for (std::size_t i = 0; i < entries->size(); ++i) {
        if ((*entries)[i].kind == EntryKind::File) {
            fileAt.emplace((*entries)[i].name, i);
        }
    }
    std::unordered_set<std::u16string> movingNames;
    for (std::size_t i = 0; i < plan_.size(); ++i) {
        if (plan_[i].repeated) {
            continue;  // the earlier row takes the file
        }
        const auto found = fileAt.find(plan_[i].row.caption);
        if (found == fileAt.end() || (*entries)[found->second].hidden) {
            report_.missing.push_back(plan_[i].row.caption);
            continue;
        }
        moving.push_back({i, found->second});
        movingNames.insert(plan_[i].row.caption);
    }
    if (moving.empty()) {
        return refuse({RefusalKind::NoListedTrackOnCard, report_.missing});
    }

    // What stays in the root, and whether the temporary folder is there already.
    const std::u16string temporaryName = asciiLower(kTemporaryFolderName);
    std::unordered_set<std::u16string> staying;
    for (const auto& entry : *entries) {
        const std::u16string lower = asciiLower(entry.name);
        if (lower == temporaryName) {
            if (entry.kind != EntryKind::Folder) {
                return refuse({RefusalKind::TemporaryNameTaken, {entry.name}});
            }
            temporaryExists = true;
        } else if (entry.kind != EntryKind::File || movingNames.count(entry.name) == 0) {
            staying.insert(lower);
        }
    }
    std::vector<std::u16string> clashes;
    std::vector<std::u16string> newNames;
    for (const Moving& track : moving) {
        const std::u16string& newfile = plan_[track.planIndex].newfile;
        newNames.push_back(newfile);
        if (staying.count(asciiLower(newfile)) != 0) {
            clashes.push_back(newfile);
        }
    }
    if (!clashes.empty()) {
        return refuse({RefusalKind::NameClash, clashes});
    }
    NameLengthCheck lengths = checkNameLengths(fs_, deviceRoot_, newNames);
    if (!lengths.tooLong.empty()) {
        return refuse({RefusalKind::NameTooLong, std::move(lengths.tooLong), 0,
                       lengths.byteLimit.value_or(0)});
    }
    if (!temporaryExists) {
        return true;
    }
    // Only a lock file a job that died left may wait in it (the advisory lock is ours).
    const auto inside = fs_.listFolder(temporary_);
    if (!inside) {
        return refuse({RefusalKind::TemporaryFolderUnreadable, {}, fs_.lastError()});
    }
    std::vector<std::u16string> names;
    for (const auto& entry : *inside) {
        if (!isLockFile(entry.name)) {
            names.push_back(entry.name);
        }
    }
    if (names.empty()) {
        return true;
    }
    if (hasUnfinishedSave(deviceRoot_, fs_)) {
        return refuse({RefusalKind::UnfinishedSave});
    }
    return refuse({RefusalKind::TemporaryFolderHoldsFiles, names});
}

bool SaveJob::makeTemporaryFolder(CardLock& lock, bool temporaryExists) {
    if (!temporaryExists) {
        if (!fs_.createFolder(temporary_)) {
            const int error = fs_.lastError();
            return refuse({isReadOnlyError(fs_, error)                  ? RefusalKind::ReadOnly
                           : fs_.errorKind(error) == ErrorKind::NoSpace ? RefusalKind::RootFull
                                                                        : RefusalKind::CannotWrite,
                           {},
                           error});
        }
        madeFolder_ = true;
    }
    if (!lock.markTemporaryFolder()) {
        const int error = lock.error();
        return refuse(
            {isReadOnlyError(fs_, error) ? RefusalKind::ReadOnly : RefusalKind::CannotWrite,
             {},
             error});
    }
    return true;
}

bool SaveJob::writeTheJournal(const Journal& journal) {
    // Under the lock the folder held no journal: whatever one is there after a failed write is
    // this job's own, and may go.
    wroteJournal_ = true;
    if (!writeJournal(fs_, temporary_, journal)) {
        const int error = fs_.lastError();
        return refuse({isReadOnlyError(fs_, error)                  ? RefusalKind::ReadOnly
                       : fs_.errorKind(error) == ErrorKind::NoSpace ? RefusalKind::RootFull
                                                                    : RefusalKind::CannotWrite,
                       {},
                       error});
    }
    return true;
}

bool SaveJob::holdRoomForNewNames(const Journal& journal) {
    std::vector<std::u16string> oldNames;
    std::vector<std::u16string> newNames;
    std::size_t largest = 1;
    for (const JournalTrack& track : journal.tracks) {
        oldNames.push_back(track.oldName);
        newNames.push_back(track.newName);
        largest = std::max(largest, directorySlots(track.newName));
    }
    const std::size_t extra = extraSlots(oldNames, newNames);
    if (extra == 0) {
        return true;
    }
    RootRoom room(fs_, deviceRoot_);
    switch (room.hold(extra, largest)) {
        case RootRoom::Outcome::Held:
            break;
        case RootRoom::Outcome::Full:
            room.release();
            return refuse({RefusalKind::RootFull, {}, room.error(), 0, extra});
        case RootRoom::Outcome::Failed:
            room.release();
            return refuse({RefusalKind::CannotWrite, {}, room.error()});
    }
    // Just before pass 1: the slots are free again for the tracks.
    if (!room.release()) {
        return fail(JobStep::PrepareFolder, room.error());
    }
    return true;
}

bool SaveJob::parkAll(const Journal& journal, std::vector<bool>& waiting) {
    // Pass 1: every track waits in the temporary folder under a name no new name can equal.
    waiting.assign(journal.tracks.size(), false);
    for (std::size_t i = 0; i < journal.tracks.size(); ++i) {
        const JournalTrack& track = journal.tracks[i];
        if (fs_.moveFile(inFolder(deviceRoot_, track.oldName),
                         inFolder(temporary_, scratchName(i)))) {
            waiting[i] = true;
        } else if (fs_.errorKind(fs_.lastError()) == ErrorKind::NotFound) {
            report_.missing.push_back(track.oldName);  // gone since the list was read
        } else {
            return fail(JobStep::ParkTrack, fs_.lastError(),
                        TrackWhereabouts{track.oldName, track.newName, {}});
        }
        step();
    }
    if (!markNewNames(fs_, temporary_)) {
        return fail(JobStep::MarkNewNames, fs_.lastError());
    }
    return true;
}

bool SaveJob::placeAll(const Journal& journal, const std::vector<bool>& waiting,
                       const std::vector<std::size_t>& planIndex) {
    // Pass 2: in list order, each track is stamped where it waits and moved to its new name.
    std::vector<TrackToPlace> tracks;
    std::vector<std::size_t> journalIndex;
    for (std::size_t i = 0; i < journal.tracks.size(); ++i) {
        if (waiting[i]) {
            tracks.push_back({scratchName(i), journal.tracks[i].newName});
            journalIndex.push_back(i);
        } else {
            step();
        }
    }
    TagStamper stamper(fs_);
    if (!year_.empty()) {
        stamper.setYear(year_);
    }
    PlacingOptions options;
    if (clearTags_) {
        options.beforeMove = [&](std::size_t index) {
            const std::size_t i = journalIndex[index];
            const PlannedTrack& planned = plan_[planIndex[i]];
            const StampResult stamped =
                stamper.stamp(inFolder(temporary_, scratchName(i)), planned.row, planned.newtitle);
            if (!stamped.stamped()) {
                report_.unstamped.push_back({journal.tracks[i].newName, stamped});
            }
        };
    }
    options.afterEach = [this] { step(); };
    const PlacingResult placed = placeInOrder(fs_, deviceRoot_, temporary_, tracks, options);
    report_.repairMoves = placed.repairMoves;
    report_.placeholders = placed.placeholders;
    if (placed.failed) {
        const FailedStep failure = placingFailure(placed, journal, journalIndex);
        return fail(failure.step, failure.error, failure.track);
    }
    for (const std::size_t index : placed.outOfPlace) {
        report_.outOfPlace.push_back(tracks[index].target);
    }
    report_.unlisted = placed.unlisted;
    report_.outcome = placed.inOrder             ? SaveOutcome::Verified
                      : placed.listingDistrusted ? SaveOutcome::ListingDistrusted
                                                 : SaveOutcome::OrderNotKept;
    return true;
}

bool SaveJob::clear(CardLock& lock) {
    if (!clearJournal(fs_, temporary_)) {
        return fail(JobStep::ClearJournal, fs_.lastError());
    }
    lock.unmark();
    fs_.removeFolder(temporary_);
    fs_.flushFolder(deviceRoot_);
    return report_.outcome == SaveOutcome::Verified;
}

bool SaveJob::refuse(Refusal refusal) {
    // Nothing of the card's may have changed: what the job itself made goes again.
    if (wroteJournal_) {
        clearJournal(fs_, temporary_);
    }
    if (lock_ != nullptr) {
        lock_->unmark();
    }
    if (madeFolder_) {
        fs_.removeFolder(temporary_);
    }
    report_.outcome = SaveOutcome::Refused;
    report_.refusal = std::move(refusal);
    return false;
}

bool SaveJob::fail(JobStep step, int error, std::optional<TrackWhereabouts> track) {
    report_.outcome = SaveOutcome::Failed;
    report_.failure = FailedStep{step, error, std::move(track)};
    return false;
}

void SaveJob::step() {
    ++done_;
    if (progress_) {
        progress_(done_, total_);
    }
}

}  // namespace cuiyu
