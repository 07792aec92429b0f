#include "orderwriter/SaveJob.h"

#include <algorithm>
#include <cerrno>
#include <unordered_map>
#include <unordered_set>

#include "orderwriter/CardPaths.h"
#include "orderwriter/DirectoryOrder.h"
#include "orderwriter/Journal.h"
#include "orderwriter/Messages.h"
#include "orderwriter/Recovery.h"
#include "orderwriter/TagStamping.h"
#include "platform/Text.h"

namespace cuiyu {

namespace {

// FAT's limit for a long name, in UTF-16 units.
constexpr std::size_t kLongestName = 255;

}  // namespace

std::u16string temporaryFolder(const std::u16string& deviceRoot) {
    return inFolder(deviceRoot, kTemporaryFolderName);
}

bool SaveJob::start() {
    report_ = SaveReport{};
    const std::vector<PlannedTrack> plan = planSave(rows_);
    Journal journal;
    std::vector<std::size_t> planIndex;  // plan index of each journaled track
    if (!prepare(plan, journal, planIndex)) {
        report_.outcome = SaveOutcome::Refused;
        return false;
    }
    const std::u16string temporary = temporaryFolder(deviceRoot_);
    const bool createdFolder = !fs_.folderExists(temporary);
    if (createdFolder && !fs_.createFolder(temporary)) {
        refuse(std::u16string(kTemporaryFolderFailedText) + u"\n" + fs_.errorText(fs_.lastError()));
        return false;
    }
    if (!writeJournal(fs_, temporary, journal)) {
        // Nothing moved: a journal that got written all the same must not be finished later.
        const int error = fs_.lastError();
        finishJournal(temporary);
        refuse(std::u16string(kTemporaryFolderFailedText) + u"\n" + fs_.errorText(error));
        return false;
    }

    const std::size_t count = journal.tracks.size();
    const int total = static_cast<int>(2 * count);
    int done = 0;
    const auto step = [&] {
        ++done;
        if (progress_) {
            progress_(done, total);
        }
    };

    // Pass 1: every track waits in the temporary folder under a name no new name can equal.
    std::vector<bool> waiting(count, false);
    for (std::size_t i = 0; i < count; ++i) {
        const JournalTrack& track = journal.tracks[i];
        if (fs_.moveFile(inFolder(deviceRoot_, track.oldName),
                         inFolder(temporary, scratchName(i)))) {
            waiting[i] = true;
        } else if (fs_.lastError() == ENOENT) {
            report_.missing.push_back(track.oldName);  // gone since the list was read
        } else {
            return fail(u"移出曲目 " + track.oldName, fs_.lastError());
        }
        step();
    }
    if (!markNewNames(fs_, temporary)) {
        return fail(u"写入内存卡", fs_.lastError());
    }

    // Pass 2: in list order, each track is stamped where it waits and moved to its new name.
    TagStamper stamper(fs_);
    if (!year_.empty()) {
        stamper.setYear(year_);
    }
    std::vector<OrderedTrack> placed;
    for (std::size_t i = 0; i < count; ++i) {
        if (waiting[i]) {
            const JournalTrack& track = journal.tracks[i];
            const std::u16string waitingPath = inFolder(temporary, scratchName(i));
            if (clearTags_) {
                const PlannedTrack& planned = plan[planIndex[i]];
                stamper.stamp(waitingPath, planned.row, planned.newtitle);
            }
            if (!fs_.moveFile(waitingPath, inFolder(deviceRoot_, track.newName))) {
                return fail(u"移回曲目 " + track.newName, fs_.lastError());
            }
            placed.push_back({track.newName, scratchName(i)});
        }
        step();
    }
    fs_.flushFolder(deviceRoot_);

    OrderRepair repair(fs_, deviceRoot_, temporary);
    const RepairResult repaired = repair.run(placed);
    report_.repairMoves = repaired.moves;
    report_.placeholders = repaired.placeholders;
    if (repaired.failed) {
        const std::u16string& name =
            repaired.failedTrack < placed.size() ? placed[repaired.failedTrack].name : deviceRoot_;
        return fail(u"整理曲目顺序 " + name, repaired.errorCode);
    }
    if (!finishJournal(temporary)) {
        return fail(u"删除保存日志", fs_.lastError());
    }
    fs_.flushFolder(deviceRoot_);

    for (const std::size_t index : repaired.outOfPlace) {
        report_.outOfPlace.push_back(placed[index].name);
    }
    const std::u16string missingNote = skippedNote(report_.missing);
    if (repaired.inOrder) {
        report_.outcome = SaveOutcome::Verified;
        report_.message = kSaveDoneText + missingNote;
        return true;
    }
    report_.outcome = SaveOutcome::OrderNotKept;
    // "全部" only when no row was skipped.
    report_.message = std::u16string(report_.missing.empty() ? u"曲目已全部改为新文件名"
                                                             : u"找到的曲目已改为新文件名") +
                      u"，但这张卡的文件夹不能保持列表的播放顺序，以下曲目的位置与列表不同：" +
                      nameList(report_.outOfPlace) + missingNote;
    return false;
}

bool SaveJob::prepare(const std::vector<PlannedTrack>& plan, Journal& journal,
                      std::vector<std::size_t>& planIndex) {
    if (deviceRoot_.empty()) {
        report_.message = u"还没有选择内存卡，请先读取该磁盘曲目列表。";
        return false;
    }
    if (rows_.empty()) {
        report_.message = u"曲目列表是空的，没有可保存的曲目。";
        return false;
    }
    const auto entries = fs_.listFolder(deviceRoot_);
    if (!entries) {
        report_.message = u"无法读取内存卡" + reason(fs_, fs_.lastError());
        return false;
    }
    const std::u16string temporaryName = asciiLower(kTemporaryFolderName);
    std::unordered_map<std::u16string, std::size_t> fileAt;  // exact name -> directory position
    for (std::size_t i = 0; i < entries->size(); ++i) {
        if ((*entries)[i].kind == EntryKind::File) {
            fileAt.emplace((*entries)[i].name, i);
        }
    }

    // The tracks that move, and what stays in the root.
    struct Moving {
        std::size_t planIndex;
        std::size_t position;
    };
    std::vector<Moving> moving;
    std::unordered_set<std::u16string> movingNames;
    for (std::size_t i = 0; i < plan.size(); ++i) {
        if (plan[i].repeated) {
            continue;  // the earlier row takes the file
        }
        const auto found = fileAt.find(plan[i].row.caption);
        if (found == fileAt.end() || (*entries)[found->second].hidden) {
            report_.missing.push_back(plan[i].row.caption);
            continue;
        }
        moving.push_back({i, found->second});
        movingNames.insert(plan[i].row.caption);
    }
    if (moving.empty()) {
        report_.message = u"列表中的曲目在内存卡上都没有找到：" + nameList(report_.missing);
        return false;
    }

    std::unordered_set<std::u16string> staying;
    bool temporaryExists = false;
    for (const auto& entry : *entries) {
        const std::u16string lower = asciiLower(entry.name);
        if (lower == temporaryName) {
            if (entry.kind != EntryKind::Folder) {
                report_.message =
                    u"内存卡根目录中有一个名为cytempfile的文件，保存需要用这个名字建立临时文件夹。"
                    u"请先改掉它的名字。";
                return false;
            }
            temporaryExists = true;
        } else if (entry.kind != EntryKind::File || movingNames.count(entry.name) == 0) {
            staying.insert(lower);
        }
    }
    std::vector<std::u16string> clashes;
    std::vector<std::u16string> tooLong;
    for (const Moving& track : moving) {
        const std::u16string& newfile = plan[track.planIndex].newfile;
        if (newfile.size() > kLongestName) {
            tooLong.push_back(newfile);
        }
        if (staying.count(asciiLower(newfile)) != 0) {
            clashes.push_back(newfile);
        }
    }
    if (!clashes.empty()) {
        report_.message =
            u"内存卡根目录中已有与新文件名相同的文件或文件夹，保存会与它们冲突。请先改名或移走：" +
            nameList(clashes);
        return false;
    }
    if (!tooLong.empty()) {
        report_.message =
            u"以下新文件名超过255个字符，内存卡不能保存，请先改短：" + nameList(tooLong);
        return false;
    }
    if (temporaryExists) {
        const std::u16string temporary = temporaryFolder(deviceRoot_);
        const auto inside = fs_.listFolder(temporary);
        if (!inside) {
            report_.message = u"无法读取临时文件夹cytempfile" + reason(fs_, fs_.lastError());
            return false;
        }
        if (!inside->empty()) {
            if (hasUnfinishedSave(deviceRoot_, fs_)) {
                report_.message = u"这张卡上有一次没有完成的保存，请先恢复它，再保存新的顺序。";
            } else {
                std::vector<std::u16string> names;
                for (const auto& entry : *inside) {
                    names.push_back(entry.name);
                }
                report_.message = u"临时文件夹cytempfile中还有别的文件，请先把它们恢复到根目录：" +
                                  nameList(names);
            }
            return false;
        }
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
    journal.clearTags = clearTags_;
    for (std::size_t i = 0; i < moving.size(); ++i) {
        const PlannedTrack& track = plan[moving[i].planIndex];
        journal.tracks.push_back({track.position, rank[i], track.row.caption, track.newfile});
        planIndex.push_back(moving[i].planIndex);
    }
    return true;
}

void SaveJob::refuse(std::u16string message) {
    report_.outcome = SaveOutcome::Refused;
    report_.message = std::move(message);
}

bool SaveJob::fail(const std::u16string& what, int error) {
    report_.outcome = SaveOutcome::Failed;
    report_.message =
        u"保存没有完成：" + what + u" 时出错" + reason(fs_, error) +
        u"。\n所有曲目都还在内存卡上。请检查内存卡后重新读取，程序会帮您完成或撤销这次保存。";
    return false;
}

bool SaveJob::finishJournal(const std::u16string& temporary) {
    if (!clearJournal(fs_, temporary)) {
        return false;
    }
    fs_.removeFolder(temporary);
    return true;
}

}  // namespace cuiyu
