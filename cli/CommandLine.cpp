#include "cli/CommandLine.h"

#include <functional>
#include <map>
#include <optional>
#include <ostream>

#include "platform/Text.h"
#include "tracklist/DriveDetection.h"
#include "tracklist/Listing.h"
#include "tracklist/OrderListExport.h"
#include "tracklist/TagReader.h"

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
    "  drives              print the roots of the removable drives, one per line\n"
    "  list ROOT [--json]  print the tracks of the folder ROOT (a card's root) in the order the\n"
    "                      player plays them, one per line: position (from 1), file name,\n"
    "                      title, artist, separated by TABs; with --json one JSON array of\n"
    "                      objects with the keys file, title and artist\n"
    "  export ROOT         write the order list 翠羽电媒曲目顺序表.txt of ROOT's tracks into\n"
    "                      ROOT (system code page, replacing an earlier one); print its path\n"
    "  --version           print the version\n"
    "  --help              print this text\n"
    "\n"
    "Exit status: 0 done, 1 failed (ROOT is not an existing folder, a file cannot be written),\n"
    "2 wrong arguments.\n";

using Command = std::function<int(const std::vector<std::string>&, std::ostream&, std::ostream&)>;

int usageError(const std::string& command, const std::string& what, std::ostream& err) {
    err << "cuiyu-order " << command << ": " << what << '\n' << kUsage;
    return kExitUsage;
}

int drives(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    if (!args.empty()) {
        return usageError("drives", "takes no arguments", err);
    }
    for (const auto& root : removableDriveRoots()) {
        out << toUtf8(root) << '\n';
    }
    return kExitOk;
}

// The folder as a device root, by the rule the read button applies to a typed folder.
std::optional<std::u16string> deviceRoot(const std::string& command, const std::string& folder,
                                         std::ostream& err) {
    const DeviceRootChoice choice = deviceRootFromFolder(fromUtf8(folder));
    if (!choice.ok) {
        err << "cuiyu-order " << command << ": " << toUtf8(choice.message) << '\n';
        return std::nullopt;
    }
    return choice.deviceRoot;
}

TrackList listTracks(const std::u16string& root) {
    TrackList list;
    OwnTagReader tags;
    filelists(root, list, tags);
    return list;
}

// A TAB-separated field stays on its line and in its column.
std::string tsvField(const std::u16string& text) {
    std::string field = toUtf8(text);
    for (char& c : field) {
        if (c == '\t' || c == '\n' || c == '\r') {
            c = ' ';
        }
    }
    return field;
}

std::string jsonString(const std::u16string& text) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string quoted = "\"";
    for (const char c : toUtf8(text)) {
        const auto byte = static_cast<unsigned char>(c);
        switch (c) {
            case '"':
                quoted += "\\\"";
                break;
            case '\\':
                quoted += "\\\\";
                break;
            case '\n':
                quoted += "\\n";
                break;
            case '\r':
                quoted += "\\r";
                break;
            case '\t':
                quoted += "\\t";
                break;
            default:
                if (byte < 0x20 || byte == 0x7F) {
                    quoted += "\\u00";
                    quoted += kHex[byte >> 4];
                    quoted += kHex[byte & 0xF];
                } else {
                    quoted += c;
                }
        }
    }
    quoted += '"';
    return quoted;
}

int list(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    bool json = false;
    std::vector<std::string> folders;
    for (const auto& arg : args) {
        if (arg == "--json") {
            json = true;
        } else if (arg.rfind("--", 0) == 0) {
            return usageError("list", "unknown option '" + arg + "'", err);
        } else {
            folders.push_back(arg);
        }
    }
    if (folders.size() != 1) {
        return usageError("list", "takes one folder ROOT", err);
    }
    const auto root = deviceRoot("list", folders.front(), err);
    if (!root) {
        return kExitFailure;
    }
    const TrackList tracks = listTracks(*root);
    if (json) {
        out << '[';
        const char* separator = "";
        for (const auto& row : tracks.rows()) {
            out << separator << "{\"file\":" << jsonString(row.caption)
                << ",\"title\":" << jsonString(row.title)
                << ",\"artist\":" << jsonString(row.artist) << '}';
            separator = ",";
        }
        out << "]\n";
        return kExitOk;
    }
    std::size_t position = 0;
    for (const auto& row : tracks.rows()) {
        out << ++position << '\t' << tsvField(row.caption) << '\t' << tsvField(row.title) << '\t'
            << tsvField(row.artist) << '\n';
    }
    return kExitOk;
}

int exportOrderList(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    if (args.size() != 1 || args.front().rfind("--", 0) == 0) {
        return usageError("export", "takes one folder ROOT", err);
    }
    const auto root = deviceRoot("export", args.front(), err);
    if (!root) {
        return kExitFailure;
    }
    OrderListExportJob job;
    job.setDeviceRoot(*root);
    if (!job.start(listTracks(*root))) {
        err << "cuiyu-order export: " << toUtf8(job.errorText()) << '\n';
        return kExitFailure;
    }
    out << toUtf8(job.path()) << '\n';
    return kExitOk;
}

const std::map<std::string, Command>& commands() {
    static const std::map<std::string, Command> table = {
        {"drives", drives},
        {"list", list},
        {"export", exportOrderList},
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
