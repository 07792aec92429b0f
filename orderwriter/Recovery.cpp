#include "orderwriter/Recovery.h"

#include <algorithm>
#include <cerrno>
#include <numeric>

#include "orderwriter/CardPaths.h"
#include "orderwriter/DirectoryOrder.h"
#include "orderwriter/Journal.h"
#include "orderwriter/Messages.h"
#include "orderwriter/SaveJob.h"
#include "platform/Text.h"
#include "tags/id3v2/ID3v2Library.h"

namespace cuiyu {

namespace {

bool isEmptyFile(FileSystem& fs, const std::u16string& path) {
    const auto stream = fs.openFile(path, OpenMode::Read);
    return stream && stream->size() == 0;
}

}  // namespace

bool hasUnfinishedSave(const std::u16string& deviceRoot, FileSystem& fs) {
    return journalExists(fs, temporaryFolder(deviceRoot));
}

RecoveryFinding RecoveryJob::inspect() {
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
        if (isJournalFile(entry.name)) {
            continue;
        }
        if (journal && (isScratchName(entry.name) || isScratchLeftover(entry.name))) {
            continue;  // a journaled track waiting, or the remains of its tag rewrite
        }
        finding.strayFiles.push_back(entry.name);
    }
    return finding;
}

bool RecoveryJob::start() {
    report_ = RecoveryReport{};
    const std::u16string temporary = temporaryFolder(deviceRoot_);
    const RecoveryFinding finding = inspect();
    if (finding.temporaryFolderUnreadable) {
        report_.message = u"无法读取临时文件夹cytempfile" + reason(fs_, fs_.lastError()) + u"。";
        return false;
    }
    if (finding.nothingToDo()) {
        if (fs_.folderExists(temporary)) {
            // What a save that ended (or never began) may leave: its marker, a draft, the folder.
            clearJournal(fs_, temporary);
            fs_.removeFolder(temporary);
        }
        report_.ok = true;
        report_.message = kNothingToRecoverText;
        return true;
    }
    if (finding.unfinishedSave) {
        const auto journal = readJournal(fs_, temporary);
        if (!journal || !placeJournaledTracks(*journal)) {
            composeMessage();
            return false;
        }
    }
    moveStrayFilesBack(finding.strayFiles);

    if (report_.notMoved.empty() && report_.keptCopies.empty()) {
        report_.ok = clearJournal(fs_, temporary) && fs_.removeFolder(temporary);
    }
    fs_.flushFolder(deviceRoot_);
    composeMessage();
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
        const std::u16string inRoot =
            inFolder(deviceRoot_, rootHasNewNames ? track.newName : track.oldName);
        if (!fs_.fileExists(inRoot)) {
            report_.notFound.push_back(track.oldName);
            continue;
        }
        if (!fs_.moveFile(inRoot, waiting)) {
            report_.message = u"无法移动 " + track.newName + reason(fs_, fs_.lastError()) + u"。";
            return false;
        }
        found[i] = true;
    }

    // What an interrupted save left beside the tracks: placeholders in the root and the remains
    // of a tag rewrite. A rewrite replaces its track in one step, so its remains may go; a chunk
    // cut changes the track in place, and its rescue copy puts the track back as it was.
    if (const auto rootEntries = fs_.listFolder(deviceRoot_)) {
        for (const auto& entry : *rootEntries) {
            const std::u16string path = inFolder(deviceRoot_, entry.name);
            if (entry.kind == EntryKind::File && isPlaceholderName(entry.name) &&
                isEmptyFile(fs_, path)) {
                fs_.deleteFile(path);
            }
        }
    }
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
        report_.message = u"无法写入内存卡" + reason(fs_, fs_.lastError()) + u"。";
        return false;
    }

    std::vector<std::size_t> order(count);
    std::iota(order.begin(), order.end(), std::size_t{0});
    if (!finish) {
        std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
            return journal.tracks[a].oldRank < journal.tracks[b].oldRank;
        });
    }
    std::vector<OrderedTrack> placed;
    for (const std::size_t i : order) {
        if (!found[i]) {
            continue;
        }
        const JournalTrack& track = journal.tracks[i];
        const std::u16string& target = finish ? track.newName : track.oldName;
        if (fs_.moveFile(inFolder(temporary, scratchName(i)), inFolder(deviceRoot_, target))) {
            placed.push_back({target, scratchName(i)});
            ++report_.tracksPlaced;
        } else if (fs_.lastError() == EEXIST) {
            report_.notMoved.push_back(target);  // another file took its name meanwhile
        } else {
            report_.message = u"无法移动 " + target + reason(fs_, fs_.lastError()) + u"。";
            return false;
        }
    }
    fs_.flushFolder(deviceRoot_);

    const RepairResult repaired = OrderRepair(fs_, deviceRoot_, temporary).run(placed);
    if (repaired.failed) {
        report_.message = u"整理曲目顺序时出错" + reason(fs_, repaired.errorCode) + u"。";
        return false;
    }
    for (const std::size_t index : repaired.outOfPlace) {
        report_.outOfPlace.push_back(placed[index].name);
    }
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

void RecoveryJob::moveStrayFilesBack(const std::vector<std::u16string>& names) {
    const std::u16string temporary = temporaryFolder(deviceRoot_);
    for (const auto& name : names) {
        if (fs_.moveFile(inFolder(temporary, name), inFolder(deviceRoot_, name))) {
            ++report_.strayFilesMoved;
        } else {
            report_.notMoved.push_back(name);  // never over an existing file
        }
    }
}

void RecoveryJob::composeMessage() {
    std::u16string text = report_.message;
    if (text.empty() && report_.tracksPlaced > 0) {
        text = mode_ == RecoveryMode::Finish
                   ? u"上次没有完成的保存已经完成，曲目已按列表顺序改为新文件名。"
                   : u"上次没有完成的保存已经撤销，曲目已恢复原来的文件名和顺序。";
    }
    if (report_.strayFilesMoved > 0) {
        if (!text.empty()) {
            text += u"\n\n";
        }
        text += u"已把临时文件夹cytempfile中的" + toText(report_.strayFilesMoved) +
                u"个文件移回根目录。";
    }
    if (!report_.notMoved.empty()) {
        text += u"\n\n以下文件没能移回根目录（可能已有同名文件），它们仍在cytempfile文件夹中：" +
                nameList(report_.notMoved);
    }
    if (!report_.keptCopies.empty()) {
        text += u"\n\n以下文件可能存有曲目的数据，已保留在cytempfile文件夹中，请不要删除：" +
                nameList(report_.keptCopies);
    }
    if (!report_.notFound.empty()) {
        text += u"\n\n以下曲目在内存卡上没有找到：" + nameList(report_.notFound);
    }
    if (!report_.outOfPlace.empty()) {
        text += u"\n\n这张卡的文件夹不能保持播放顺序，以下曲目的位置不对：" +
                nameList(report_.outOfPlace);
    }
    if (text.empty()) {
        text = kNothingToRecoverText;
    }
    report_.message = std::move(text);
}

}  // namespace cuiyu
