#include "cli/CommandLine.h"

#include <functional>
#include <map>
#include <ostream>

#include "platform/Text.h"
#include "tracklist/DriveDetection.h"

#ifndef CUIYU_VERSION
#define CUIYU_VERSION "0"
#endif

namespace cuiyu::cli {

namespace {

constexpr const char* kUsage =
    "用法: cuiyu-order <命令> [参数]\n"
    "Usage: cuiyu-order <command> [arguments]\n"
    "\n"
    "Commands:\n"
    "  drives            print the roots of the removable drives, one per line\n"
    "  --version         print the version\n"
    "  --help            print this text\n";

using Command = std::function<int(const std::vector<std::string>&, std::ostream&, std::ostream&)>;

int drives(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    if (!args.empty()) {
        err << "cuiyu-order drives: takes no arguments\n" << kUsage;
        return kExitUsage;
    }
    for (const auto& root : removableDriveRoots()) {
        out << toUtf8(root) << '\n';
    }
    return kExitOk;
}

const std::map<std::string, Command>& commands() {
    static const std::map<std::string, Command> table = {
        {"drives", drives},
    };
    return table;
}

}  // namespace

int run(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err) {
    if (arguments.empty()) {
        err << kUsage;
        return kExitUsage;
    }
    const std::string& name = arguments.front();
    if (name == "--help" || name == "-h") {
        out << kUsage;
        return kExitOk;
    }
    if (name == "--version") {
        out << "cuiyu-order " << CUIYU_VERSION << '\n';
        return kExitOk;
    }
    const auto found = commands().find(name);
    if (found == commands().end()) {
        err << "cuiyu-order: unknown command '" << name << "'\n" << kUsage;
        return kExitUsage;
    }
    return found->second({arguments.begin() + 1, arguments.end()}, out, err);
}

}  // namespace cuiyu::cli
