#pragma once
// Applying an order list to a card: the lines of an order list (the export's own file, or one file
// name a line) arrange the list, in the window and for `cuiyu-order save --order` given an
// export. Unlike the command-line tool's strict order for a plain file of names, this one
// forgives: a card prepared like another rarely holds exactly the same names, so lines that
// match nothing and tracks that no line names are reported, and the unnamed tracks follow the
// named ones in their present order.
//
//   OrderListImportJob job(fs);
//   job.setPath(chosenFile);
//   if (!job.start(list)) showError(job.errorText());
//   else if (!job.result().complete()) showInformation(job.result().message);

#include <string>
#include <string_view>
#include <vector>

#include "platform/FileSystem.h"
#include "tracklist/OrderFromNames.h"
#include "tracklist/TrackList.h"

namespace cuiyu {

// The names of an order list file, one a line, with their line numbers. Text with a byte-order
// mark or that is valid UTF-8 is read as UTF-8, anything else in `codePage` (the export writes
// the system code page). The export's header line and its rule of hyphens are passed over, as
// are blank lines; a CR before a line end is dropped and blanks around a name are trimmed.
std::vector<NamedLine> orderListLines(std::string_view bytes, int codePage);
// Whether the bytes are the export's own file, read as orderListLines reads them: its header is
// the first line that is neither blank nor a rule.
bool isOrderListExport(std::string_view bytes, int codePage);

// A caption with its leading sequence number set aside: "01竹鸡.mp3" gives "竹鸡.mp3". A name
// of digits alone keeps them.
std::u16string withoutSequenceNumber(std::u16string_view caption);

struct OrderListArrangement {
    std::vector<TrackRow> rows;           // every row once: the named ones first, in line order
    std::vector<NamedLine> unmatched;     // lines that name no track (or one taken already)
    std::vector<std::u16string> unnamed;  // tracks no line names, in list order
    std::u16string message;               // Chinese; empty when every line and track matched

    bool complete() const { return unmatched.empty() && unnamed.empty(); }
};

// A line takes a track by its exact name; the lines left over then take tracks by their names
// with the leading sequence numbers set aside on both sides, so that a saved card's export
// ("03竹鸡.mp3") names the next card's "竹鸡.mp3" or "07竹鸡.mp3". Each track is taken once;
// among tracks of the same name the first in list order goes first.
OrderListArrangement arrangeByOrderList(const std::vector<TrackRow>& rows,
                                        const std::vector<NamedLine>& lines);

// Reads the file and arranges the list by it (no row selected afterwards). The list stays as
// it was when the file cannot be read.
class OrderListImportJob {
  public:
    explicit OrderListImportJob(FileSystem& fs = nativeFileSystem()) : fs_(fs) {}

    void setPath(std::u16string path) { path_ = std::move(path); }
    // Defaults to the system code page.
    void setCodePage(int codePage) { codePage_ = codePage; }

    // False when the file cannot be read or names no track at all; errorText() tells why.
    [[nodiscard]] bool start(TrackList& list);
    // As start, with the file's bytes read already (a pipe its caller read to its end); the path
    // only names the file in the error text.
    [[nodiscard]] bool apply(std::string_view bytes, TrackList& list);

    const OrderListArrangement& result() const { return result_; }
    const std::u16string& errorText() const { return errorText_; }

  private:
    FileSystem& fs_;
    std::u16string path_;
    int codePage_ = 0;
    OrderListArrangement result_;
    std::u16string errorText_;
};

}  // namespace cuiyu
