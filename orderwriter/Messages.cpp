/*
 * Turns the typed outcomes of a save or a recovery into Chinese text. Small helpers build the
 * clauses: stepText and stampStepText say what went wrong, reason adds the system's explanation,
 * and failedStepText closes them into a sentence. saveMessage and recoveryMessage pick a headline
 * from the report and append paragraphs through addSection, so the order of their checks is the
 * order the user reads. The FileSystem is passed along to put error codes into words.
 */
#include "orderwriter/Messages.h"

#include "orderwriter/CardLayout.h"
#include "orderwriter/Recovery.h"
#include "orderwriter/SaveJob.h"
#include "platform/Text.h"

namespace cuiyu {

namespace {

// Kept as a string object so that + can join it to the literals around it.
const std::u16string kTemporary = kTemporaryFolderName;

std::u16string number(std::size_t value) {
    return toText(static_cast<long long>(value));
}

// Gives a clause without a reason or a full stop; failedStepText adds both. A new step needs its
// wording here, or it falls through to the bare text at the end.
std::u16string stepText(const FailedStep& failure) {
    const std::u16string oldName = failure.track ? failure.track->oldName : u"";
    const std::u16string newName = failure.track ? failure.track->newName : u"";
    switch (failure.step) {
        case JobStep::PrepareFolder:
        case JobStep::WriteJournal:
        case JobStep::MarkNewNames:
            return u"写入临时文件夹" + kTemporary + u"时出错";
        case JobStep::ParkTrack:
            return u"把曲目 " + oldName + u" 移入临时文件夹" + kTemporary + u"时出错";
        case JobStep::PlaceTrack: {
            // A kept name is the one the track had: no new name to tell.
            std::u16string text = oldName == newName ? u"把曲目 " + oldName + u" 移回根目录时出错"
                                                     : u"把曲目 " + oldName + u" 以新文件名 " +
                                                           newName + u" 移回根目录时出错";
            // placingFailure fills waitingAs with the scratch name when the placing move failed
            // and leaves it empty when the repair failed. The user needs that name to find the
            // file, since it differs from the track's own.
            if (failure.track && !failure.track->waitingAs.empty()) {
                text += u"（它仍在临时文件夹" + kTemporary + u"中，名为" +
                        failure.track->waitingAs + u"）";
            }
            return text;
        }
        case JobStep::RepairOrder:
            return failure.track ? u"整理曲目顺序时移动曲目 " + newName + u" 出错"
                                 : u"整理曲目顺序时出错";
        case JobStep::FlushRoot:
            return u"把根目录的改动写到内存卡上时出错";
        case JobStep::ClearJournal:
            return u"删除保存日志时出错";
        case JobStep::RemoveTemporaryFolder:
            return u"删除临时文件夹" + kTemporary + u"时出错";
    }
    return u"出错";
}

// The result stands in brackets behind a track's name in unstampedText, so it is a short phrase
// without punctuation. None has no step to name and shares the general wording at the end.
std::u16string stampStepText(StampStep step) {
    switch (step) {
        case StampStep::RemoveApev2:
            return u"清除APEv2标签失败";
        case StampStep::RemoveId3v1:
            return u"清除ID3v1标签失败";
        case StampStep::RemoveId3v2:
            return u"清除ID3v2标签失败";
        case StampStep::WriteId3v1:
            return u"写入ID3v1标签失败";
        case StampStep::ReadWma:
            return u"不是可以读取的WMA文件";
        case StampStep::WriteWma:
            return u"写入WMA属性失败";
        case StampStep::None:
            break;
    }
    return u"标签没有写入";
}

// The blank line goes between sections, never ahead of the first: "A" and then "B" give "A\n\nB".
// The section itself is not checked, so callers pass one that has text.
void addSection(std::u16string& text, const std::u16string& section) {
    if (!text.empty()) {
        text += u"\n\n";
    }
    text += section;
}

}  // namespace

// The colon belongs to the reason, so a caller can append the result and then "。" without a test:
// code 0 gives "无法读取内存卡。", another code "无法读取内存卡：", the system's text and "。".
std::u16string reason(const FileSystem& fs, int code) {
    // A failure without a system code has no reason to tell ("Success" would mislead).
    return code == 0 ? std::u16string() : u"：" + fs.errorText(code);
}

// The kind decides which other fields of the refusal are read: names, error, byteLimit or
// slotsNeeded. Several texts promise that nothing on the card was changed, so a refusal of such a
// kind must be raised before any track is touched.
std::u16string refusalText(const Refusal& refusal, const FileSystem& fs) {
    switch (refusal.kind) {
        case RefusalKind::NoDeviceRoot:
            return u"还没有选择内存卡，请先读取该磁盘曲目列表。";
        case RefusalKind::EmptyList:
            return u"曲目列表是空的，没有可保存的曲目。";
        case RefusalKind::NoListedTrackOnCard:
            return u"列表中的曲目在内存卡上都没有找到：" + nameList(refusal.names);
        case RefusalKind::CardUnreadable:
            return u"无法读取内存卡" + reason(fs, refusal.error) + u"。";
        case RefusalKind::AnotherJobRunning:
            // The conversion gives + a string to start from; it cannot join the bare constant to a
            // literal.
            return std::u16string(kAnotherSaveRunningText) +
                   u"：这张卡上的另一个保存（或恢复）还没有结束，请等它结束后再试。"
                   u"内存卡上没有任何改动。";
        case RefusalKind::TemporaryNameTaken:
            // front() on an empty vector is undefined, so the usual folder name stands in when no
            // name was given.
            return u"内存卡根目录中有一个名为" +
                   (refusal.names.empty() ? kTemporary : refusal.names.front()) +
                   u"的文件（或链接），保存需要用这个名字建立临时文件夹。请先改掉它的名字。";
        case RefusalKind::TemporaryFolderUnreadable:
            return u"无法读取临时文件夹" + kTemporary + reason(fs, refusal.error) + u"。";
        case RefusalKind::TemporaryFolderHoldsFiles:
            return u"临时文件夹" + kTemporary + u"中还有别的文件，请先把它们恢复到根目录：" +
                   nameList(refusal.names);
        case RefusalKind::UnfinishedSave:
            return u"这张卡上有一次没有完成的保存，请先恢复它，再保存新的顺序。";
        case RefusalKind::NameClash:
            return u"内存卡根目录中已有与新文件名相同的文件或文件夹，保存会与它们冲突。"
                   u"请先改名或移走：" +
                   nameList(refusal.names);
        case RefusalKind::NameTooLong: {
            std::u16string limit = u"超过255个字符";
            // A byteLimit of 0 means there is no byte limit to tell, and the text stays with the
            // 255 characters. With 255 it reads "超过255个字符（或这个文件系统允许的255个字节）".
            if (refusal.byteLimit > 0) {
                limit += u"（或这个文件系统允许的" + number(refusal.byteLimit) + u"个字节）";
            }
            return u"文件名太长：以下新文件名" + limit +
                   u"，内存卡不能保存，请先改短。内存卡上没有任何改动。" + nameList(refusal.names);
        }
        case RefusalKind::RootFull:
            // Two situations share this kind. A positive slotsNeeded means the longer new names do
            // not fit, and the user learns how many entries are wanted; otherwise the temporary
            // folder or the journal could not be made, and the system's reason is told instead.
            if (refusal.slotsNeeded > 0) {
                return u"内存卡根目录已满：新文件名比原来的长，根目录还需要约" +
                       number(refusal.slotsNeeded) +
                       u"个目录项的位置，却已经放不下。请删除或移走根目录中不用的文件后再保存。"
                       u"内存卡上没有任何改动。";
            }
            return u"内存卡根目录已满：无法建立临时文件夹" + kTemporary + u"或保存日志" +
                   reason(fs, refusal.error) +
                   u"。请删除不用的文件后再保存。内存卡上没有任何改动。";
        case RefusalKind::CardFull:
            return u"内存卡已满：没有空间建立临时文件夹" + kTemporary + u"或保存日志" +
                   reason(fs, refusal.error) +
                   u"。请删除不用的文件、腾出一些空间后再保存。内存卡上没有任何改动。";
        case RefusalKind::ReadOnly:
            return std::u16string(kTemporaryFolderFailedText) + u"\n" + fs.errorText(refusal.error);
        case RefusalKind::CannotWrite:
            return u"无法在内存卡上准备保存" + reason(fs, refusal.error) +
                   u"。内存卡上没有任何改动。";
        // The two journal refusals differ in what can still be relied on. Here the journal itself
        // cannot be used to recover names and order; in JournalDisagrees it can be read, but the
        // waiting files do not match what it recorded.
        case RefusalKind::JournalDamaged:
            return u"保存日志已损坏：临时文件夹" + kTemporary + u"中的保存日志" +
                   std::u16string(kJournalFileName) +
                   u"不完整或被改动过，无法据此找回曲目的文件名和顺序，所以没有做任何改动，"
                   u"日志也保留着。以下文件在临时文件夹中等待：" +
                   nameList(refusal.names);
        case RefusalKind::JournalDisagrees:
            return u"保存日志与临时文件夹" + kTemporary +
                   u"中的文件对不上：以下文件日志没有记下，或者它们的大小、内容与日志记下的不同，"
                   u"无法确定它们是哪首曲目，所以没有做任何改动，日志也保留着：" +
                   nameList(refusal.names);
    }
    return {};
}

// Ends with its own full stop, and saveNotes and saveMessage continue right behind it.
// ClearJournal with error 0 gives "删除保存日志时出错。".
std::u16string failedStepText(const FailedStep& failure, const FileSystem& fs) {
    return stepText(failure) + reason(fs, failure.error) + u"。";
}

std::u16string unstampedText(const std::vector<UnstampedTrack>& unstamped, const FileSystem& fs) {
    // The list is built from a count and a function, because each row holds more than a name: the
    // track, then the failed step and its reason in brackets.
    return u"以下曲目的标签没有重写：" + nameList(unstamped.size(), [&](std::size_t i) {
               const StampResult& result = unstamped[i].result;
               return displayText(unstamped[i].name) + u"（" + stampStepText(result.step) +
                      reason(fs, result.error) + u"）";
           });
}

std::u16string saveMessage(const SaveReport& report, const FileSystem& fs) {
    std::u16string text;
    // Refused and Failed return at once, without the notes. The other outcomes set a headline and
    // break, so that the unlisted files and the notes can follow it.
    switch (report.outcome) {
        case SaveOutcome::Refused:
            return report.refusal ? refusalText(*report.refusal, fs) : std::u16string();
        case SaveOutcome::Failed:
            return u"保存没有完成：" +
                   (report.failure ? failedStepText(*report.failure, fs) : std::u16string()) +
                   u"\n所有曲目都还在内存卡上。";
        case SaveOutcome::Verified:
            text = kSaveDoneText;
            break;
        case SaveOutcome::ListingDistrusted:
            text = renamedText(report) + u"，并已按列表顺序放回根目录。\n" +
                   kListingDistrustedText + u"。";
            break;
        case SaveOutcome::OrderNotKept:
            if (!report.outOfPlace.empty()) {
                text = renamedText(report) +
                       u"，但这张卡的文件夹不能保持列表的播放顺序，以下曲目的位置与列表不同：" +
                       nameList(report.outOfPlace);
            } else {
                // Ends with a colon because the tracks themselves are not out of place here; the
                // section on unlisted files below tells what is wrong.
                text = renamedText(report) + u"，但播放顺序不对：";
            }
            if (!report.unlisted.empty()) {
                addSection(text,
                           u"以下文件不在列表中，却排在曲目之间，播放时会夹在曲目中间"
                           u"（请读取后重新保存）：" +
                               nameList(report.unlisted));
            }
            break;
    }
    // The test matters because addSection would put a blank line after the headline even for empty
    // notes.
    if (const std::u16string notes = saveNotes(report, fs); !notes.empty()) {
        addSection(text, notes);
    }
    return text;
}

// Returns a clause without a full stop, since saveMessage goes on with "，并已" or "，但". Missing
// tracks change "all" into "those found", so the text does not claim more than was done.
std::u16string renamedText(const SaveReport& report) {
    if (report.keptNames) {
        return report.missing.empty() ? u"曲目都保留了原文件名" : u"找到的曲目都保留了原文件名";
    }
    return report.missing.empty() ? u"曲目已全部改为新文件名" : u"找到的曲目已改为新文件名";
}

std::u16string saveNotes(const SaveReport& report, const FileSystem& fs) {
    std::u16string text;
    if (!report.missing.empty()) {
        addSection(text, u"以下曲目在内存卡上没有找到，已跳过：" + nameList(report.missing));
    }
    if (report.cleanupFailed) {
        // The failed step's sentence is set in the middle: it follows "但之后" and brings the full
        // stop that the next sentence needs.
        addSection(text, u"曲目已经放好，但之后" + failedStepText(*report.cleanupFailed, fs) +
                             u"下次保存或恢复这张卡时会再清理。");
    }
    if (!report.unstamped.empty()) {
        std::u16string section = unstampedText(report.unstamped, fs);
        // Only a verified save may say that the order was checked. The section begins with "以下曲目",
        // so the prefix joins on grammatically.
        if (report.outcome == SaveOutcome::Verified) {
            section = u"曲目顺序已经核对无误，但" + section;
        }
        addSection(text, section);
    }
    return text;
}

std::u16string recoveryMessage(const RecoveryReport& report, const FileSystem& fs) {
    // A refusal is the whole message. Otherwise at most one headline is chosen, and the sections
    // below are added independently of it, also after a failure.
    if (report.refusal) {
        return refusalText(*report.refusal, fs);
    }
    std::u16string text;
    if (report.failure) {
        text =
            u"恢复没有完成：" + failedStepText(*report.failure, fs) + u"\n所有曲目都还在内存卡上。";
    } else if (report.tracksPlaced > 0 && report.ok) {
        // Complete success. A finished save is worded by whether the names were kept, an undone
        // one by whether the old order is known; the promise of the original order is made only
        // when it is.
        text = report.mode == RecoveryMode::Finish
                   ? (report.keptNames
                          ? u"上次没有完成的保存已经完成，曲目已按列表顺序排好，文件名不变。"
                          : u"上次没有完成的保存已经完成，曲目已按列表顺序改为新文件名。")
               : report.oldOrderUnknown
                   ? u"上次没有完成的保存已经撤销，曲目已恢复原来的文件名，并按保存前读出的顺序"
                     u"放回根目录。"
                   : u"上次没有完成的保存已经撤销，曲目已恢复原来的文件名和顺序。";
    } else if (report.tracksPlaced > 0) {
        // Some tracks were placed, yet the recovery is not ok and no step failed, as when names
        // were already taken. With 3 placed, the text says that 3 are back and that the journal
        // stays for another try. The string conversion is needed because both arms of the choice
        // are plain literals.
        text = (report.mode == RecoveryMode::Finish ? u"上次没有完成的保存还没有全部完成"
                                                    : u"上次没有完成的保存还没有全部撤销") +
               std::u16string(u"：已有") + number(static_cast<std::size_t>(report.tracksPlaced)) +
               u"首曲目放回根目录，其余的文件见下。保存日志保留在" + kTemporary +
               u"中，处理好这些文件后可以再恢复一次。";
    }
    // Both texts ask the user to take the card out, insert it again and reread it, so one is
    // enough; the one about the old order wins.
    if (report.oldOrderUnknown) {
        addSection(text, kOldOrderUnknownText + std::u16string(u"。"));
    } else if (report.listingDistrusted) {
        addSection(text, kListingDistrustedText + std::u16string(u"。"));
    }
    if (report.strayFilesMoved > 0) {
        addSection(text, u"已把临时文件夹" + kTemporary + u"中的" +
                             number(static_cast<std::size_t>(report.strayFilesMoved)) +
                             u"个文件移回根目录。");
    }
    if (report.scratchNamesKept > 0) {
        // scratchName(0) serves as a sample of what such names look like, not as the name of a
        // particular file.
        std::u16string section = u"已按您的要求把临时文件夹中的" +
                                 number(static_cast<std::size_t>(report.scratchNamesKept)) +
                                 u"个文件以临时文件名（如" + scratchName(0) + u"）移回根目录。";
        // Told only beside the scratch names, because the damaged journal is where the user can
        // still look up what those files were called.
        if (report.damagedJournalInRoot) {
            section += u"损坏的保存日志也放在根目录（" + std::u16string(kJournalFileName) +
                       u"），其中仍可看到曲目原来的文件名。";
        }
        addSection(text, section);
    }
    if (!report.notMoved.empty()) {
        addSection(text, u"以下文件没能移回根目录（可能已有同名文件），它们仍在" + kTemporary +
                             u"文件夹中：" + nameList(report.notMoved));
    }
    if (!report.stillWaiting.empty()) {
        addSection(text, u"以下文件仍在临时文件夹" + kTemporary + u"中，保存日志因此保留着：" +
                             nameList(report.stillWaiting));
    }
    if (!report.keptCopies.empty()) {
        addSection(text, u"以下文件可能存有曲目的数据，已保留在" + kTemporary +
                             u"文件夹中，请不要删除：" + nameList(report.keptCopies));
    }
    if (!report.notFound.empty()) {
        addSection(text, u"以下曲目在内存卡上没有找到：" + nameList(report.notFound));
    }
    if (!report.outOfPlace.empty()) {
        addSection(text, u"这张卡的文件夹不能保持播放顺序，以下曲目的位置不对：" +
                             nameList(report.outOfPlace));
    }
    if (!report.unlisted.empty()) {
        addSection(text,
                   u"以下文件不是这次保存的曲目，却排在曲目之间：" + nameList(report.unlisted));
    }
    // Has to stay last: the text is empty only when no headline and no section applied. A recovery
    // that placed no track but moved 2 stray files reports those files instead.
    if (text.empty()) {
        text = kNothingToRecoverText;
    }
    return text;
}

}  // namespace cuiyu
