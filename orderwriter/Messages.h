#pragma once
// The one composer of the save's and the recovery's messages: typed outcomes (SaveOutcome.h)
// in, the user's Chinese text out. The front ends add only their hint on what to do next.

#include <string>
#include <vector>

#include "platform/FileSystem.h"
#include "tracklist/NameList.h"

namespace cuiyu {

// A save or recovery whose listing of the root ran newest first over tracks placed in order: the
// order on the card is only read back after the card is mounted again.
inline constexpr char16_t kListingDistrustedText[] =
    u"这台电脑读出的顺序不是卡上的顺序：请拔出内存卡再插入，重新读取核对";

// Which of the two saves runs, for its confirmation and its end: the names kept and only the
// order changed, or every name numbered by its position.
inline constexpr char16_t kKeepNamesModeText[] = u"保存方式：保留原文件名，只改变播放顺序。";
inline constexpr char16_t kNumberedModeText[] = u"保存方式：按新的顺序给文件名编号。";
inline const char16_t* saveModeText(bool keepNames) {
    return keepNames ? kKeepNamesModeText : kNumberedModeText;
}
// An undo of a save whose listing of the root ran newest first: the order it put back is the one
// that listing gave, not one read from the card.
inline constexpr char16_t kOldOrderUnknownText[] =
    u"保存前读出的顺序是系统按新建先后列出的，不一定是卡上原来的顺序：请拔出内存卡再插入，"
    u"重新读取核对";

struct SaveReport;
struct RecoveryReport;
struct Refusal;
struct FailedStep;
struct UnstampedTrack;

// "：" and the system's reason for an error code.
std::u16string reason(const FileSystem& fs, int code);

std::u16string refusalText(const Refusal& refusal, const FileSystem& fs);
std::u16string failedStepText(const FailedStep& failure, const FileSystem& fs);
std::u16string unstampedText(const std::vector<UnstampedTrack>& unstamped, const FileSystem& fs);

std::u16string saveMessage(const SaveReport& report, const FileSystem& fs);
// "曲目已全部改为新文件名", or without "全部" when rows were skipped: what a save that placed
// every track it found but kept no order did ("曲目都保留了原文件名" when it kept the names).
std::u16string renamedText(const SaveReport& report);
// The sections every save message ends with: the rows skipped, the tracks left unstamped.
std::u16string saveNotes(const SaveReport& report, const FileSystem& fs);
std::u16string recoveryMessage(const RecoveryReport& report, const FileSystem& fs);

}  // namespace cuiyu
