#include "cli/Card.h"

#include <algorithm>
#include <charconv>
#include <nlohmann/json.hpp>
#include <ostream>

#include "orderwriter/CardLock.h"
#include "orderwriter/Messages.h"
#include "orderwriter/Recovery.h"
#include "platform/Text.h"
#include "tracklist/DriveDetection.h"
#include "tracklist/Listing.h"
#include "tracklist/TagReader.h"

namespace cuiyu::cli {

void appendTsvField(std::string& out, std::u16string_view text) {
    // TAB, LF and CR are the same code in UTF-16 and UTF-8.
    const auto breaksTheTable = [](char32_t c) { return c == U'\t' || c == U'\n' || c == U'\r'; };
    const std::size_t start = out.size();
    appendUtf8(out, text);
    // Most fields hold none: their few UTF-16 units are looked at rather than all the bytes.
    if (std::any_of(text.begin(), text.end(), breaksTheTable)) {
        std::replace_if(out.begin() + static_cast<std::ptrdiff_t>(start), out.end(), breaksTheTable,
                        ' ');
    }
}

std::string tsvField(const std::u16string& text) {
    std::string field;
    appendTsvField(field, text);
    return field;
}

std::optional<std::u16string> deviceRoot(std::string_view command, const std::string& folder,
                                         Console& console) {
    const DeviceRootChoice choice = deviceRootFromFolder(pathFromBytes(folder));
    if (!choice.ok) {
        printError(command, choice.message, console);
        return std::nullopt;
    }
    return choice.deviceRoot;
}

bool noUnfinishedSave(std::string_view command, const std::u16string& root,
                      const std::string& folder, Console& console) {
    // A running save's journal is no unfinished save to recover.
    if (cardInUse(nativeFileSystem(), root)) {
        printError(command, refusalText({RefusalKind::AnotherJobRunning}, nativeFileSystem()),
                   console);
        return false;
    }
    if (!hasUnfinishedSave(root)) {
        return true;
    }
    printError(command,
               u"这张卡上有一次没有完成的保存，请先运行 cuiyu-order recover " + fromUtf8(folder) +
                   u" 完成或撤销它。",
               console);
    return false;
}

namespace {

// After a listing: true, the reason told, when it found no entry because the folder could not be
// read at all (too many open files, the card gone), not because it holds none.
bool listingFailed(const ListingResult& listed, std::string_view command, Console& console) {
    if (listed.searchFoundEntries) {
        return false;
    }
    FileSystem& fs = nativeFileSystem();
    const int code = fs.lastError();
    if (fs.errorKind(code) == ErrorKind::NotFound) {
        return false;
    }
    printError(command, refusalText({RefusalKind::CardUnreadable, {}, code}, fs), console);
    return true;
}

}  // namespace

std::optional<TrackList> listTracks(std::string_view command, const std::u16string& root,
                                    Console& console) {
    TrackList list;
    OwnTagReader tags;
    if (listingFailed(filelists(root, list, tags), command, console)) {
        return std::nullopt;
    }
    return list;
}

namespace {

// Prints rows as they come, so that a listing holds none of them: TAB-separated lines written in
// large pieces (a stream insertion per field costs more than reading a tag), or one JSON array
// written an object at a time.
class ListingPrinter final : public ListingSink {
  public:
    ListingPrinter(bool json, std::ostream& out) : json_(json), out_(out) {
        table_.reserve(kPiece + 1024);
        if (json_) {
            table_ += '[';
        }
    }
    ListingPrinter(const ListingPrinter&) = delete;
    ListingPrinter& operator=(const ListingPrinter&) = delete;

    void addRow(TrackRow row) override {
        ++position_;
        if (json_) {
            appendJson(row);
        } else {
            appendTsv(row);
        }
        if (table_.size() >= kPiece) {
            write();
        }
    }

    void finish() {
        table_ += json_ ? "]\n" : "";
        write();
    }

  private:
    // Large enough that a write costs little per row, small enough that its pages are few.
    static constexpr std::size_t kPiece = 16 * 1024;

    void appendTsv(const TrackRow& row) {
        char number[24];
        const auto written = std::to_chars(number, number + sizeof number, position_);
        table_.append(number, written.ptr);
        for (const std::u16string* field : {&row.caption, &row.title, &row.artist}) {
            table_ += '\t';
            appendTsvField(table_, *field);
        }
        table_ += '\n';
    }

    void appendJson(const TrackRow& row) {
        if (position_ > 1) {
            table_ += ',';
        }
        const nlohmann::ordered_json object = {{"file", toUtf8(row.caption)},
                                               {"title", toUtf8(row.title)},
                                               {"artist", toUtf8(row.artist)}};
        table_ += object.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    }

    void write() {
        out_.write(table_.data(), static_cast<std::streamsize>(table_.size()));
        table_.clear();
    }

    const bool json_;
    std::ostream& out_;
    std::string table_;
    std::size_t position_ = 0;
};

// Answers for the files it knows, by name, and hands every other file on to the card's reader.
// A name with one audio extension makes one row, from the one reader its extension calls, so a
// known name's tags are those that reader gave.
class KnownTagReader final : public TrackTagReader {
  public:
    KnownTagReader(const KnownTags& known, std::size_t rootLength, TrackTagReader& card)
        : known_(known), rootLength_(rootLength), card_(card) {}

    TrackTags readMp3(const std::u16string& path) override {
        const TrackTags* found = find(nameOf(path));
        return found != nullptr ? *found : card_.readMp3(path);
    }
    TrackTags readMp3In(OpenFolder& folder, const std::u16string& name,
                        const std::u16string& path) override {
        const TrackTags* found = find(name);
        return found != nullptr ? *found : card_.readMp3In(folder, name, path);
    }
    TrackTags readWma(const std::u16string& path) override {
        const TrackTags* found = find(nameOf(path));
        return found != nullptr ? *found : card_.readWma(path);
    }

  private:
    // The listing names each file as the root followed by its name.
    std::u16string nameOf(const std::u16string& path) const {
        return path.substr(std::min(rootLength_, path.size()));
    }
    const TrackTags* find(const std::u16string& name) const {
        if (known_.empty()) {
            return nullptr;
        }
        const auto found = known_.find(name);
        return found != known_.end() ? &found->second : nullptr;
    }

    const KnownTags& known_;
    const std::size_t rootLength_;
    TrackTagReader& card_;
};

}  // namespace

bool printTracks(std::string_view command, const std::u16string& root, bool json,
                 Console& console) {
    return printTracks(command, root, json, KnownTags{}, console);
}

bool printTracks(std::string_view command, const std::u16string& root, bool json,
                 const KnownTags& known, Console& console) {
    ListingPrinter printer(json, console.out);
    OwnTagReader card;
    KnownTagReader tags(known, root.size(), card);
    if (listingFailed(filelists(root, printer, tags), command, console)) {
        return false;  // no row came, and the printer has written nothing yet
    }
    printer.finish();
    return true;
}

void printError(std::string_view command, std::u16string_view message, Console& console) {
    console.err << "cuiyu-order " << command << ": " << toUtf8(message) << '\n';
}

}  // namespace cuiyu::cli
