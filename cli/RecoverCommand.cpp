// recover: finishes or undoes a save that was cut short, and puts stray files back.

#include <ostream>

#include "cli/Card.h"
#include "cli/Commands.h"
#include "cli/Console.h"
#include "orderwriter/Recovery.h"
#include "platform/Text.h"

namespace cuiyu::cli {

namespace {

// The mode the user picks at the terminal; nullopt (the reason told) when nobody can pick one.
std::optional<RecoveryMode> askMode(const RecoveryFinding& found, Console& console, int& code) {
    if (!console.inputIsTerminal) {
        printError("recover",
                   u"这张卡上有一次没有完成的保存。没有终端可以选择，请加上 --finish（完成保存）"
                   u"或 --undo（撤销保存）。",
                   console);
        code = kExitUsage;
        return std::nullopt;
    }
    const std::string question =
        "这张卡上有一次没有完成的保存（" + std::to_string(found.journaledTracks) + "首曲目）。\n" +
        (found.keptNames ? "  f  完成保存：曲目按新的顺序排列，文件名不变\n"
                         : "  f  完成保存：曲目按新的顺序改为新文件名\n") +
        (found.oldOrderUnknown
             ? "  u  撤销保存：曲目恢复原来的文件名，按保存前读出的顺序放回（那次读出的顺序是"
               "系统按新建先后列出的，不一定是卡上原来的顺序）\n"
             : "  u  撤销保存：曲目恢复原来的文件名和顺序\n") +
        "请选择 [f/u] ";
    switch (ask(console, question, "fu").value_or(' ')) {
        case 'f':
            return RecoveryMode::Finish;
        case 'u':
            return RecoveryMode::Undo;
        default:
            printError("recover", u"已取消，内存卡上没有任何改动。", console);
            code = kExitFailure;
            return std::nullopt;
    }
}

}  // namespace

int recoverCommand(const std::string& folder, RecoverChoice choice, bool keepScratchNames,
                   Console& console) {
    const auto root = deviceRoot("recover", folder, console);
    if (!root) {
        return kExitFailure;
    }
    RecoveryJob job;
    job.setDeviceRoot(*root);
    job.setKeepScratchNames(keepScratchNames);
    const RecoveryFinding found = job.inspect();
    if (found.unfinishedSave && !found.anotherJobRunning) {
        std::optional<RecoveryMode> mode;
        int code = kExitOk;
        if (choice == RecoverChoice::Ask) {
            mode = askMode(found, console, code);
        } else {
            mode = choice == RecoverChoice::Finish ? RecoveryMode::Finish : RecoveryMode::Undo;
        }
        if (!mode) {
            return code;
        }
        job.setMode(*mode);
    }
    if (!job.start()) {
        std::u16string message = job.report().message;
        if (const auto& refusal = job.report().refusal;
            refusal && (refusal->kind == RefusalKind::JournalDamaged ||
                        refusal->kind == RefusalKind::JournalDisagrees)) {
            message += u"\n要把这些文件以临时文件名移回根目录，请加上 --keep-scratch-names。";
        }
        printError("recover", message, console);
        return kExitFailure;
    }
    const RecoveryReport& report = job.report();
    console.out << toUtf8(report.message) << '\n';
    if (report.listingDistrusted) {
        return kExitListingDistrusted;
    }
    if (!report.outOfPlace.empty() || !report.unlisted.empty()) {
        return kExitOrderNotKept;
    }
    // The journal named tracks the card no longer has: done, but not everything it held.
    return report.notFound.empty() ? kExitOk : kExitTracksLeftOut;
}

}  // namespace cuiyu::cli
