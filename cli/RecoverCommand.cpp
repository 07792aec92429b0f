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
    const std::string question = "这张卡上有一次没有完成的保存（" +
                                 std::to_string(found.journaledTracks) +
                                 "首曲目）。\n"
                                 "  f  完成保存：曲目按新的顺序改为新文件名\n"
                                 "  u  撤销保存：曲目恢复原来的文件名和顺序\n"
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

int recoverCommand(const std::string& folder, RecoverChoice choice, Console& console) {
    const auto root = deviceRoot("recover", folder, console);
    if (!root) {
        return kExitFailure;
    }
    RecoveryJob job;
    job.setDeviceRoot(*root);
    const RecoveryFinding found = job.inspect();
    if (found.unfinishedSave) {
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
        printError("recover", job.report().message, console);
        return kExitFailure;
    }
    console.out << toUtf8(job.report().message) << '\n';
    return job.report().outOfPlace.empty() ? kExitOk : kExitOrderNotKept;
}

}  // namespace cuiyu::cli
