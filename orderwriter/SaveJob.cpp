#include "orderwriter/SaveJob.h"

#include <algorithm>
#include <numeric>
#include <unordered_map>
#include <unordered_set>

#include "orderwriter/CardLock.h"
#include "orderwriter/Journal.h"
#include "orderwriter/ListingProbe.h"
#include "orderwriter/Messages.h"
#include "orderwriter/PlaceInOrder.h"
#include "orderwriter/RootRoom.h"
#include "orderwriter/TagStamping.h"
#include "orderwriter/TrackFingerprint.h"
#include "platform/CardCase.h"
#include "platform/Text.h"
#include "tracklist/TrackName.h"

namespace cuiyu {

struct SaveJob::Moving {
    std::size_t planIndex;
    std::size_t position;  // its place in the root's directory order before the save
};

bool SaveJob::start() {
    // Nothing is taken before prepare() has checked there is a root and a list.
    CardLock lock(fs_, deviceRoot_);
    return prepare(lock) && complete();
}

bool SaveJob::prepare(CardLock& lock) {
    report_ = SaveReport{};
    report_.keptNames = keepNames_;
    plan_ = plan();
    temporary_ = temporaryFolder(deviceRoot_);
    madeFolder_ = false;
    wroteJournal_ = false;
    leftovers_.clear();
    journal_.reset();
    planIndex_.clear();
    done_ = 0;
    lock_ = &lock;
    bool prepared = false;
    if (deviceRoot_.empty()) {
        refuse({RefusalKind::NoDeviceRoot});
    } else if (plan_.empty()) {
        refuse({RefusalKind::EmptyList});
    } else if (auto refusal = takeForJob(lock)) {
        refuse(std::move(*refusal));
    } else {
        std::vector<Moving> moving;
        bool temporaryExists = false;
        if (checkCard(moving, temporaryExists)) {
            journal_ = buildJournal(moving, planIndex_);
            total_ = static_cast<int>(2 * journal_->tracks.size());
            prepared = makeTemporaryFolder(lock, temporaryExists) && writeTheJournal(*journal_) &&
                       holdRoomForNewNames(*journal_);
        }
    }
    if (!prepared) {
        lock_ = nullptr;
        journal_.reset();
        report_.message = saveMessage(report_, fs_);
    }
    return prepared;
}

bool SaveJob::complete() {
    if (!journal_ || lock_ == nullptr) {
        return false;
    }
    std::vector<bool> waiting;
    const bool verified =
        parkAll(*journal_, waiting) && placeAll(*journal_, waiting, planIndex_) && finishUp(*lock_);
    lock_ = nullptr;
    journal_.reset();
    report_.message = saveMessage(report_, fs_);
    return verified;
}

void SaveJob::withdraw() {
    if (!journal_ || lock_ == nullptr) {
        return;
    }
    // Invariant 2: nothing has moved; the journal and the folder this job made go again.
    refuse(Refusal{});
    report_.refusal.reset();
    lock_ = nullptr;
    journal_.reset();
    report_.message.clear();
}

Journal SaveJob::buildJournal(const std::vector<Moving>& moving,
                              std::vector<std::size_t>& planIndex) {
    // List order, with each track's place among the moving tracks in the root's order before
    // the save (what an undo puts back).
    std::vector<std::size_t> byPosition(moving.size());
    std::iota(byPosition.begin(), byPosition.end(), std::size_t{0});
    std::sort(byPosition.begin(), byPosition.end(), [&](std::size_t a, std::size_t b) {
        return moving[a].position < moving[b].position;
    });
    std::vector<std::size_t> rank(moving.size());
    for (std::size_t r = 0; r < byPosition.size(); ++r) {
        rank[byPosition[r]] = r;
    }
    Journal journal;
    journal.clearTags = clearTags_;
    journal.keepNames = keepNames_;
    planIndex.clear();
    for (std::size_t i = 0; i < moving.size(); ++i) {
        const PlannedTrack& track = plan_[moving[i].planIndex];
        // A folder entry is no track: nothing of its own to fingerprint or stamp.
        journal.tracks.push_back({track.position, rank[i], track.row.caption, track.newfile,
                                  track.folder ? std::nullopt : fingerprintFor(track.row.caption)});
        journal.tracks.back().folder = track.folder;
        planIndex.push_back(moving[i].planIndex);
    }
    return journal;
}

std::optional<TrackFingerprint> SaveJob::fingerprintFor(const std::u16string& name) {
    // A track the stamping rewrites where it waits changes after the journal is written: its
    // bytes tell a recovery nothing. One that cannot be read now is moved all the same: the
    // fingerprint only lets a recovery check.
    if (clearTags_ && (endsWithExtension(name, u".mp3") || endsWithExtension(name, u".wma"))) {
        return std::nullopt;
    }
    return fingerprintOf(fs_, inFolder(deviceRoot_, name));
}

bool SaveJob::checkCard(std::vector<Moving>& moving, bool& temporaryExists) {
    // Invariant 2: every check is made before the first track moves.
    const auto entries = fs_.listFolder(deviceRoot_);
    if (!entries) {
        return refuse({RefusalKind::CardUnreadable, {}, fs_.lastError()});
    }
    moving = findMovingTracks(*entries);
    if (moving.empty()) {
        return refuse({RefusalKind::NoListedTrackOnCard, report_.missing});
    }
    return checkNewNames(*entries, moving, temporaryExists) &&
           (!temporaryExists || checkTemporaryFolder());
}

std::vector<SaveJob::Moving> SaveJob::findMovingTracks(const std::vector<DirectoryEntry>& entries) {
    std::unordered_map<std::u16string, std::size_t> fileAt;  // exact name -> directory position
    std::unordered_map<std::u16string, std::size_t> folderAt;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].kind == EntryKind::File) {
            fileAt.emplace(entries[i].name, i);
        } else if (entries[i].kind == EntryKind::Folder) {
            folderAt.emplace(entries[i].name, i);
        }
    }
    std::vector<Moving> moving;
    for (std::size_t i = 0; i < plan_.size(); ++i) {
        if (plan_[i].repeated) {
            continue;  // the earlier row takes the file
        }
        const auto& at = plan_[i].folder ? folderAt : fileAt;
        const auto found = at.find(plan_[i].row.caption);
        // Invariant 12: a folder another volume is mounted on, or a link, does not move.
        if (found == at.end() || entries[found->second].hidden ||
            (plan_[i].folder &&
             fs_.pathKind(inFolder(deviceRoot_, plan_[i].row.caption)) != PathKind::Folder)) {
            report_.missing.push_back(plan_[i].row.caption);
            continue;
        }
        moving.push_back({i, found->second});
    }
    return moving;
}

bool SaveJob::checkNewNames(const std::vector<DirectoryEntry>& entries,
                            const std::vector<Moving>& moving, bool& temporaryExists) {
    std::unordered_map<std::u16string, EntryKind> movingNames;
    for (const Moving& track : moving) {
        movingNames.emplace(plan_[track.planIndex].row.caption,
                            plan_[track.planIndex].folder ? EntryKind::Folder : EntryKind::File);
    }
    // What stays in the root, and whether the temporary folder is there already. Names are
    // compared as the card compares them, over the whole of Unicode's letter cases.
    const std::u16string temporaryName = cardUpperCase(kTemporaryFolderName);
    std::unordered_set<std::u16string> staying;
    for (const auto& entry : entries) {
        std::u16string upper = cardUpperCase(entry.name);
        if (upper == temporaryName) {
            // Invariant 12: a link or mount point under the name would lead the moves off the card.
            if (entry.kind != EntryKind::Folder ||
                fs_.pathKind(inFolder(deviceRoot_, entry.name)) != PathKind::Folder) {
                return refuse({RefusalKind::TemporaryNameTaken, {entry.name}});
            }
            temporaryExists = true;
        } else if (const auto found = movingNames.find(entry.name);
                   found == movingNames.end() || found->second != entry.kind) {
            staying.insert(std::move(upper));
        }
    }
    std::vector<std::u16string> clashes;
    std::vector<std::u16string> newNames;
    std::unordered_set<std::u16string> taken;  // two new names the card would take for one
    for (const Moving& track : moving) {
        const std::u16string& newName = plan_[track.planIndex].newfile;
        newNames.push_back(newName);
        std::u16string upper = cardUpperCase(newName);
        if (staying.count(upper) != 0 || !taken.insert(std::move(upper)).second) {
            clashes.push_back(newName);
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
    return true;
}

bool SaveJob::checkTemporaryFolder() {
    // Only a lock file a job that died left may wait in it (the advisory lock is ours).
    const auto inside = fs_.listFolder(temporary_);
    if (!inside) {
        return refuse({RefusalKind::TemporaryFolderUnreadable, {}, fs_.lastError()});
    }
    if (journalPresent(fs_, temporary_)) {
        return refuse({RefusalKind::UnfinishedSave});
    }
    // Invariant 14: without a journal, the marker or a draft is what a finished job could not
    // delete: it means nothing and goes before this job writes its own.
    std::vector<std::u16string> names;
    for (const auto& entry : *inside) {
        if (!isBookkeepingFile(entry.name)) {
            names.push_back(entry.name);
        } else if (!isLockFile(entry.name)) {
            leftovers_.push_back(entry.name);
        }
    }
    if (names.empty()) {
        return true;
    }
    return refuse({RefusalKind::TemporaryFolderHoldsFiles, names});
}

bool SaveJob::refuseWrite(int error) {
    // A read-only card or a permission refused: the only errors the read-only text is for.
    if (const ErrorKind kind = fs_.errorKind(error);
        kind == ErrorKind::ReadOnly || kind == ErrorKind::AccessDenied) {
        return refuse({RefusalKind::ReadOnly, {}, error});
    }
    if (fs_.errorKind(error) == ErrorKind::NoSpace) {
        // A fixed-size root without a free entry tells the same code as a card without a free
        // cluster: the free room says which.
        const bool cardFull = fs_.freeBytes(deviceRoot_).value_or(1) == 0;
        return refuse({cardFull ? RefusalKind::CardFull : RefusalKind::RootFull, {}, error});
    }
    return refuse({RefusalKind::CannotWrite, {}, error});
}

bool SaveJob::makeTemporaryFolder(CardLock& lock, bool temporaryExists) {
    if (!temporaryExists) {
        if (!fs_.createFolder(temporary_)) {
            return refuseWrite(fs_.lastError());
        }
        madeFolder_ = true;
    }
    if (!lock.markTemporaryFolder()) {
        return refuseWrite(lock.error());
    }
    return true;
}

bool SaveJob::writeTheJournal(Journal& journal) {
    // Under the lock the folder held no journal: whatever one is there after a failed write is
    // this job's own, and may go. So may what a finished job left beside none.
    wroteJournal_ = true;
    for (const auto& name : leftovers_) {
        if (!fs_.deleteFile(inFolder(temporary_, name))) {
            return refuseWrite(fs_.lastError());
        }
    }
    // The ranks an undo puts back came from the root's listing: from a driver that lists its
    // memory newest first they are not the card's order, and the journal says so.
    const ListingProbe probe = probeListing(fs_, deviceRoot_, temporary_);
    if (!probe.ok) {
        return refuseWrite(probe.error);
    }
    journal.oldOrderListedNewestFirst = probe.newestFirst;
    if (const JournalStep written = writeJournal(fs_, temporary_, journal); !written) {
        return refuseWrite(written.error);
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
            return refuseWrite(room.error());
    }
    // Just before pass 1: the slots are free again for the tracks.
    if (!room.release()) {
        return fail(JobStep::PrepareFolder, room.error());
    }
    return true;
}

bool SaveJob::parkAll(const Journal& journal, std::vector<bool>& waiting) {
    // Pass 1 (invariant 5): every track waits in the temporary folder under a name no new name
    // can equal. Invariant 6: the marker only after the last of these moves.
    waiting.assign(journal.tracks.size(), false);
    for (std::size_t i = 0; i < journal.tracks.size(); ++i) {
        const JournalTrack& track = journal.tracks[i];
        if (moveTrack(fs_, deviceRoot_, temporary_, {scratchName(i), track.oldName},
                      TrackMove::Park)) {
            waiting[i] = true;
        } else if (fs_.errorKind(fs_.lastError()) == ErrorKind::NotFound) {
            report_.missing.push_back(track.oldName);  // gone since the list was read
        } else {
            return fail(JobStep::ParkTrack, fs_.lastError(),
                        TrackWhereabouts{track.oldName, track.newName, {}});
        }
        step();
    }
    if (const JournalStep marked = markNewNames(fs_, temporary_); !marked) {
        return fail(JobStep::MarkNewNames, marked.error);
    }
    return true;
}

bool SaveJob::placeAll(const Journal& journal, const std::vector<bool>& waiting,
                       const std::vector<std::size_t>& planIndex) {
    // Pass 2: in list order, each track is stamped where it waits (invariant 8) and moved to its
    // new name by the one placing routine (invariant 9).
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
            if (planned.folder) {
                return;  // invariant 8: only tracks are stamped
            }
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
        report_.outOfPlace.push_back(tracks[index].rootName);
    }
    report_.unlisted = placed.unlisted;
    report_.outcome = placed.inOrder             ? SaveOutcome::Verified
                      : placed.listingDistrusted ? SaveOutcome::ListingDistrusted
                                                 : SaveOutcome::OrderNotKept;
    return true;
}

// Invariants 10, 11 and 13: journal first, then the folder; the last push is looked at too.
// The save is finished when its journal is gone: what fails after that is a note, and the next
// job clears what is left.
bool SaveJob::finishUp(CardLock& lock) {
    const bool verified = report_.outcome == SaveOutcome::Verified;
    if (const JournalStep cleared = clearJournal(fs_, temporary_); !cleared) {
        if (journalPresent(fs_, temporary_)) {
            return fail(JobStep::ClearJournal, cleared.error);
        }
        report_.cleanupFailed = FailedStep{JobStep::ClearJournal, cleared.error, std::nullopt};
        lock.unmark();
        return verified;
    }
    lock.unmark();
    if (!fs_.removeFolder(temporary_)) {
        report_.cleanupFailed =
            FailedStep{JobStep::RemoveTemporaryFolder, fs_.lastError(), std::nullopt};
    } else if (!fs_.flushFolder(deviceRoot_)) {
        report_.cleanupFailed = FailedStep{JobStep::FlushRoot, fs_.lastError(), std::nullopt};
    }
    return verified;
}

bool SaveJob::refuse(Refusal refusal) {
    // Nothing of the card's may have changed: what the job itself made goes again.
    if (wroteJournal_) {
        (void)clearJournal(fs_, temporary_);  // the refusal keeps its own reason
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
