/*
 * Settles with the user how an interrupted save is to end, and words the hint for a journal that
 * cannot be used. Nothing here touches the card: the caller passes the chosen mode to the recovery
 * job, or returns the code set here when there is none.
 */
#include "cli/RecoveryQuestion.h"

#include "cli/Card.h"
#include "cli/Commands.h"
#include "platform/Text.h"

namespace cuiyu::cli {

std::optional<RecoveryMode> askRecoveryMode(const RecoveryFinding& found,
                                            const std::u16string& folder, Console& console,
                                            int& code) {
    const std::u16string where = folder.empty() ? u"这张卡上" : u"文件夹 " + folder + u" ";
    // Checked before asking, so a script gets kExitUsage and the names of the flags that answer in
    // advance.
    if (!console.inputIsTerminal) {
        printError("recover",
                   where +
                       u"有一次没有完成的保存。没有终端可以选择，请加上 --finish（完成保存）"
                       u"或 --undo（撤销保存）。",
                   console);
        code = kExitUsage;
        return std::nullopt;
    }
    const std::string question =
        toUtf8(where) + "有一次没有完成的保存（" + std::to_string(found.journaledTracks) +
        (folder.empty() ? "首曲目）。\n" : "个条目）。\n") +
        (found.keptNames ? "  f  完成保存：曲目按新的顺序排列，文件名不变\n"
                         : "  f  完成保存：曲目按新的顺序改为新文件名\n") +
        (found.oldOrderUnknown
             ? "  u  撤销保存：曲目恢复原来的文件名，按保存前读出的顺序放回（那次读出的顺序是"
               "系统按新建先后列出的，不一定是卡上原来的顺序）\n"
             : "  u  撤销保存：曲目恢复原来的文件名和顺序\n") +
        "请选择 [f/u] ";
    // A wrong letter, an empty line and the end of the input all become ' ' and cancel; neither
    // mode is a default.
    switch (ask(console, question, "fu").value_or(' ')) {
        case 'f':
            return RecoveryMode::Finish;
        case 'u':
            return RecoveryMode::Undo;
        default:
            printError("recover",
                       folder.empty() ? u"已取消，内存卡上没有任何改动。"
                                      : u"已取消，这个文件夹没有任何改动。",
                       console);
            code = kExitFailure;
            return std::nullopt;
    }
}

std::u16string withScratchNamesHint(const RecoveryReport& report) {
    std::u16string message = report.message;
    // The hint is added for these two refusals alone, as other refusals are not about the
    // journal's content.
    if (report.refusal && (report.refusal->kind == RefusalKind::JournalDamaged ||
                           report.refusal->kind == RefusalKind::JournalDisagrees)) {
        message += u"\n要把这些文件以临时文件名移回根目录，请加上 --keep-scratch-names。";
    }
    return message;
}

}  // namespace cuiyu::cli
