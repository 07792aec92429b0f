/*
 * Turns an argument list into one call of a command function and hands back that function's exit
 * code. Each run builds a fresh parser whose options are bound by reference to the fields of a
 * local Parsed, so parsing fills those fields and the dispatch after it reads them. The relations
 * declared between options are part of the contract: the commands count on conflicting or
 * incomplete combinations having been turned away here. Help, version and parse errors end inside
 * run, before a command starts, as kExitOk or kExitUsage.
 */
#include "cli/CommandLine.h"

#include <CLI/CLI.hpp>
#include <sstream>

#include "cli/Commands.h"

#ifndef CUIYU_VERSION
// Fallback for a build that passes no version. It is appended to a std::string, so a build that
// sets it must define it as a quoted string.
#define CUIYU_VERSION "0"
#endif

namespace cuiyu::cli {

namespace {

constexpr const char* kDescription =
    "翠羽电媒曲目排序（命令行版）：排列电媒内存卡上曲目的播放顺序。\n"
    "Cuiyu Sorter on the command line: puts the tracks on a bird-call player's memory card into\n"
    "the order the player plays them in.";

// The codes and their ranking repeat ExitCode and worstExitCode in prose; a change to either has
// to be made here too.
constexpr const char* kFooter =
    "用法 / Usage:\n"
    "  cuiyu-order drives\n"
    "  cuiyu-order list ROOT [--json]\n"
    "  cuiyu-order export ROOT\n"
    "  cuiyu-order save ROOT [--order FILE | --keywords TEXT | --sort "
    "file|title|artist[:asc|:desc]\n"
    "                        [--natural] [--pinyin]] [--keep-names] [--clear-tags] [--dry-run]\n"
    "                        [--yes] [--recursive [--json]] [--folders first|last]\n"
    "  cuiyu-order recover ROOT [--finish | --undo] [--keep-scratch-names] [--recursive [--json]]\n"
    "  cuiyu-order COMMAND --help\n"
    "\n"
    "退出状态 / Exit status:\n"
    "  0  完成 / done (save: the new order was read back from the card and is right)\n"
    "  1  出错，原因写在标准错误上 / failed, the reason is on standard error\n"
    "  2  参数错误，或需要回答问题却没有终端 / wrong arguments, or a question without a terminal\n"
    "  3  save：文件都已改名，但卡的文件夹没能保持列表顺序 / save: every file has its new name,\n"
    "     but the card's folder does not keep the list order, or files the list does not hold\n"
    "     stand between the tracks (the tracks are named)\n"
    "  4  完成且顺序正确，但有曲目没有处理 / done and the order is right, but tracks were left\n"
    "     out (named on standard error): save --clear-tags, tracks whose tags were not\n"
    "     rewritten; recover, tracks the save log names that are not on the card\n"
    "  5  save、recover：文件都已改名并按列表顺序写入，但这台电脑读出的顺序不是卡上的顺序：\n"
    "     请拔出内存卡再插入，重新读取核对 / save, recover: every file has its new name and\n"
    "     was written in order, but this computer lists the card's folder newest first, so the\n"
    "     order could not be read back: unplug the card, plug it in again and list it;\n"
    "     recover --undo also when the old order it put back was read from such a listing\n"
    "     before the save (撤销时原来的顺序也是这样读出的)\n"
    "  --recursive：每个文件夹各自保存，返回最严重的一个 / each folder is its own save, and the\n"
    "     worst folder's code is returned: 1 before 3 before 5 before 4 before 0";

// Every option the parser fills in.
struct Parsed {
    // Bound by list, export and recover alike, which works because one command runs per parse.
    // save fills save.root instead, as its options travel as one struct.
    std::string root;
    // Shared by list and recover --recursive; save has its own save.json.
    bool json = false;
    SaveOptions save;
    // With both this and undo false, run passes RecoverChoice::Ask.
    bool finish = false;
    bool undo = false;
    bool keepScratchNames = false;
    bool recursive = false;
};

// The option keeps a reference to root and writes it during parsing, so the string must outlive
// the parse. ROOT is required: leaving it out is a parse error, hence kExitUsage.
CLI::App* addRootCommand(CLI::App& app, const char* name, const char* description,
                         std::string& root) {
    CLI::App* command = app.add_subcommand(name, description);
    command
        ->add_option("ROOT", root,
                     "内存卡的根目录（或任一文件夹）\nthe card's root folder (or any folder)")
        ->required();
    return command;
}

// The three order options fill std::optional fields, so one that is not given stays empty. With
// all three empty, arrange leaves the rows as listed. The command is returned so that run can ask
// whether it was parsed.
CLI::App* defineSave(CLI::App& app, SaveOptions& save) {
    CLI::App* command = addRootCommand(
        app, "save",
        "把曲目顺序写到卡上，再列出新的曲目表\nwrite an order onto the card, then list it.\n"
        "Without an order option the current order is kept and the tracks are renumbered;\n"
        "with --keep-names every track keeps its name and only the order changes.",
        save.root);
    const char* group = "排列方式（至多一种） / Order (one at most)";
    // The file is opened in arrange, not here: a path that cannot be read ends as kExitFailure,
    // not as the kExitUsage of a parse error.
    CLI::Option* order =
        command
            ->add_option(
                "--order", save.orderFile,
                "按文件中的顺序：UTF-8 文本，每行一个文件名，每首曲目恰好一次；"
                "或导出的曲目顺序表（首行为其标题），如窗口的“按顺序表排列…”\n"
                "the order of a UTF-8 file or pipe (such as <(...) or /dev/stdin), one file name a "
                "line, each track once; or an order list that export wrote (its header line "
                "first), applied as the window applies it: names match exactly or without their "
                "leading numbers, unnamed tracks follow")
            ->type_name("FILE")
            ->group(group);
    CLI::Option* keywords =
        command
            ->add_option("--keywords", save.keywords,
                         "按关键词分组，如 \"竹鸡，毛鸡，野鸡\"\ngrouped by keywords, as the "
                         "window's keyword arrangement does")
            ->type_name("TEXT")
            ->group(group);
    // The text is checked here but stored as typed; arrange and arrangeFolders parse it again.
    // "title:desc" passes and later gives column 1, descending. "title:" is refused, because the
    // empty text after the colon is neither asc nor desc.
    CLI::Option* sort =
        command
            ->add_option("--sort", save.sort,
                         "按一列排序，默认升序\nsorted on a column, ascending unless :desc")
            ->type_name("file|title|artist[:asc|:desc]")
            ->check(CLI::Validator(
                [](std::string& text) {
                    // For the parser an empty string means accepted; any other text becomes the
                    // error message.
                    return parseSortKey(text) ? std::string()
                                              : "expected file, title or artist, with :asc or "
                                                ":desc: " +
                                                    text;
                },
                ""))
            ->group(group);
    // An exclusion works in both directions, so these three calls cover every pair of the three
    // order options.
    order->excludes(keywords);
    order->excludes(sort);
    keywords->excludes(sort);
    // Needs --sort because arrange looks at this flag in its sort branch alone; without the rule
    // it would be silently ignored.
    command
        ->add_flag("--natural", save.natural,
                   "数字按数值比较（1, 2, 10）\nruns of digits compare by value (1, 2, 10)")
        ->needs(sort)
        ->group(group);
    // May be combined with --natural: arrange tests pinyin first, so with both flags the pinyin
    // sort runs.
    command
        ->add_flag("--pinyin", save.pinyin,
                   "按拼音排序：汉字按拼音，字母不分大小写，数字按数值；文件名不看开头的序号\n"
                   "pinyin order: Chinese by pinyin, letters whatever their case, digit runs by "
                   "value (so --natural adds nothing); file names without their leading number")
        ->needs(sort)
        ->group(group);
    command->add_flag("--keep-names", save.keepNames,
                      "保留原文件名，只改变播放顺序\nkeep every track's name and change only the "
                      "order (no position numbers)");
    // Also changes the listing after the save: placedTracksTags then returns nothing, so the tags
    // are read back from the card instead of being reused from before.
    command->add_flag("--clear-tags", save.clearTags,
                      "清除MP3标签内容，写入新标题\nclear the MP3 tags and write the new titles "
                      "(WMA: title, author, album); with --keep-names the title is the file "
                      "name without its extension");
    // In saveCommand the plan is printed before the confirmation, so this needs neither a terminal
    // nor --yes. The checks and the arranging come earlier and can still end it with their own
    // codes.
    command->add_flag("--dry-run", save.dryRun,
                      "只列出计划（位置、原文件名、新文件名），不做改动\nprint the plan "
                      "(position, old name, new name) and change nothing");
    command->add_flag("--yes", save.yes,
                      "不经确认就保存\nsave without asking (needed without a terminal)");
    CLI::Option* recursive = command->add_flag(
        "--recursive", save.recursive,
        "ROOT 下的每个文件夹都按同一规则排序，各自保存\norder every folder under ROOT by the same "
        "rule, each folder its own save (not with --order)");
    recursive->excludes(order);
    // No default is stored, since saveCommand must tell "not given" (sub-folders stay where they
    // stand) from "first". It compares with "last" and takes any other value as first, so the
    // membership check is what keeps a typo from passing as first.
    command
        ->add_option("--folders", save.folders,
                     "子文件夹按名称（数字按数值）排在曲目之前或之后，默认 first\nsub-folders, "
                     "sorted by name in natural order in the direction of --sort, before or "
                     "after the tracks (with --recursive: first unless told)")
        ->type_name("first|last")
        ->check(CLI::IsMember({"first", "last"}));
    command
        ->add_flag("--json", save.json,
                   "每个文件夹的结果输出为一个 JSON 数组\nthe report per folder as one JSON array")
        ->needs(recursive);
    return command;
}

// Returns nothing, unlike defineSave: run reaches recover by ruling out the other commands.
void defineRecover(CLI::App& app, Parsed& parsed) {
    CLI::App* command = addRootCommand(
        app, "recover",
        "完成或撤销一次中断的保存，并把临时文件夹中的文件移回\nfinish or undo a save that was "
        "cut short, and move files left in the temporary folder back into the root",
        parsed.root);
    CLI::Option* finish = command->add_flag(
        "--finish", parsed.finish, "完成保存（新的顺序和文件名）\nfinish it: new names, new order");
    CLI::Option* undo = command->add_flag(
        "--undo", parsed.undo, "撤销保存（原来的文件名和顺序）\nundo it: old names, old order");
    // run tests finish before undo, so without this rule giving both would finish the save and
    // drop the undo unnoticed.
    finish->excludes(undo);
    CLI::Option* recursive =
        command->add_flag("--recursive", parsed.recursive,
                          "ROOT 下的每个文件夹\nevery folder under ROOT, each folder's own "
                          "save log (--finish or --undo applies to all)");
    // Needs --recursive because recoverCommand, which handles a single folder, has no JSON output
    // to switch on.
    command
        ->add_flag("--json", parsed.json,
                   "每个文件夹的结果输出为一个 JSON 数组\nthe report per folder as one JSON array")
        ->needs(recursive);
    // withScratchNamesHint and the messages of askRecoveryMode quote these flags literally;
    // renaming one means changing those texts.
    command->add_flag("--keep-scratch-names", parsed.keepScratchNames,
                      "保存日志已损坏时，把临时文件夹中等待的文件以临时文件名（CY000001.TRK…）"
                      "移回根目录\nwhen the save log is damaged: move the waiting files back "
                      "into the root under their scratch names (without this nothing changes)");
}

// Called by the parser's exit for real errors, not for help or version. get_subcommands() without
// an argument gives the commands met so far, so a mistake after "save" points to "cuiyu-order save
// --help", and an unknown command to "cuiyu-order --help".
std::string failureMessage(const CLI::App* app, const CLI::Error& error) {
    std::string command = "cuiyu-order";
    for (const CLI::App* sub : app->get_subcommands()) {
        command += " " + sub->get_name();
    }
    return command + ": " + error.what() + "\n运行 " + command +
           " --help 查看用法 / run it with --help for the usage.\n";
}

}  // namespace

int run(const std::vector<std::string>& arguments, Console& console) {
    CLI::App app(kDescription, "cuiyu-order");
    // Set before the subcommands are added, because each copies the footer when it is created;
    // "save --help" then shows it too.
    app.footer(kFooter);
    app.set_version_flag("--version", std::string("cuiyu-order ") + CUIYU_VERSION,
                         "显示版本\nprint the version");
    app.set_help_flag("-h,--help", "显示帮助\nprint this help");
    // Exactly one command. The shared fields of Parsed and the untested last branch below both
    // depend on this.
    app.require_subcommand(1);
    app.failure_message(failureMessage);

    Parsed parsed;
    CLI::App* drives =
        app.add_subcommand("drives",
                           "列出可移动磁盘的根目录，每行一个\nprint the roots of the "
                           "removable drives, one a line");
    CLI::App* list = addRootCommand(
        app, "list",
        "按播放顺序列出曲目：位置、文件名、标题、艺术家，以 TAB 分隔\nprint the tracks in the "
        "order the player plays them: position, file name, title, artist, TAB-separated",
        parsed.root);
    list->add_flag("--json", parsed.json,
                   "输出一个 JSON 数组（键 file、title、artist）\none JSON array of objects with "
                   "the keys file, title, artist");
    CLI::App* exportList = addRootCommand(
        app, "export",
        "把曲目顺序表 翠羽电媒曲目顺序表.txt 写入 ROOT 并显示其路径\nwrite the order list into "
        "ROOT (system code page, replacing an earlier one) and print its path",
        parsed.root);
    CLI::App* save = defineSave(app, parsed.save);
    defineRecover(app, parsed);
    // The empty filter selects every defined command, where a call without an argument would give
    // the parsed ones, none yet. The loop therefore has to follow the last definition.
    for (CLI::App* command : app.get_subcommands({})) {
        command->set_help_flag("-h,--help", "显示帮助\nprint this help");
    }

    try {
        // This overload of parse takes its arguments from the back of the vector: {"list", "ROOT"}
        // must go in as {"ROOT", "list"}.
        std::vector<std::string> reversed(arguments.rbegin(), arguments.rend());
        app.parse(reversed);
    } catch (const CLI::ParseError& error) {
        // Help and version arrive as exceptions too; exit prints them on out and returns 0, and
        // prints errors on err. The library's own error codes are folded into kExitUsage, so they
        // don't leak into the documented range.
        const int code = app.exit(error, console.out, console.err);
        return code == 0 ? kExitOk : kExitUsage;
    }

    if (drives->parsed()) {
        return drivesCommand(console);
    }
    if (list->parsed()) {
        return listCommand(parsed.root, parsed.json, console);
    }
    if (exportList->parsed()) {
        return exportCommand(parsed.root, console);
    }
    if (save->parsed()) {
        return saveCommand(parsed.save, console);
    }
    // No test for recover is needed: one command was required and the other four have returned.
    const RecoverChoice choice = parsed.finish ? RecoverChoice::Finish
                                 : parsed.undo ? RecoverChoice::Undo
                                               : RecoverChoice::Ask;
    if (parsed.recursive) {
        return recoverCardCommand(parsed.root, choice, parsed.keepScratchNames, parsed.json,
                                  console);
    }
    return recoverCommand(parsed.root, choice, parsed.keepScratchNames, console);
}

// The empty stream and the two false flags make a question end with kExitUsage instead of waiting:
// a save then needs --yes or --dry-run, and an unfinished save needs --finish or --undo.
int run(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err) {
    std::istringstream noInput;
    Console console{noInput, out, err, false, false};
    return run(arguments, console);
}

}  // namespace cuiyu::cli
