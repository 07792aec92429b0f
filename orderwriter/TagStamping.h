#pragma once
// The tag stamping of a save with "清除MP3标签内容" ticked: an MP3 file loses every APEv2, ID3v1
// and ID3v2 tag and gets one fresh ID3v1 tag with its new title and the product's words; a WMA
// file gets the new title, author and album and keeps its other attributes. A track whose
// artist already reads "翠羽电媒" was stamped by an earlier save and is left as it is.
//
// The stamper owns its tag objects, so a save never shares them with the window's listings.

#include <memory>
#include <string>

#include "platform/FileSystem.h"
#include "tracklist/TrackList.h"

namespace cuiyu::id3v1 {
class TID3v1Tag;
}
namespace cuiyu::wma {
class TWMATag;
}

namespace cuiyu {

inline constexpr char16_t kStampArtist[] = u"翠羽电媒";
inline constexpr char16_t kStampAlbum[] = u"翠羽整理";
inline constexpr char16_t kStampComment[] = u"翠羽电媒订购电话4000-123-456";
inline constexpr char16_t kStampGenre[] = u"24";

enum class StampOutcome {
    AlreadyStamped,  // the row's artist reads "翠羽电媒": nothing done
    NotATaggedKind,  // a name whose last extension is neither ".mp3" nor ".wma": nothing done
    Missing,         // no file at the path: nothing done, nothing made
    Stamped,         // every step succeeded
    WmaUnreadable,   // a ".wma" file without an ASF header, or whose attributes could not be read
    Failed,          // a step failed: `step` and `error` tell which and why
};

// The stamping steps, for the report of a track whose tags were not rewritten.
enum class StampStep { None, RemoveApev2, RemoveId3v1, RemoveId3v2, WriteId3v1, ReadWma, WriteWma };

struct StampResult {
    StampOutcome outcome = StampOutcome::Stamped;
    StampStep step = StampStep::None;
    int error = 0;  // the file system's code right after the failed step (0: none told)
    bool stamped() const {
        return outcome != StampOutcome::Failed && outcome != StampOutcome::WmaUnreadable;
    }
};

// The current local year as four digits.
std::u16string currentYearText();

class TagStamper {
  public:
    explicit TagStamper(FileSystem& fs = nativeFileSystem());
    ~TagStamper();
    TagStamper(const TagStamper&) = delete;
    TagStamper& operator=(const TagStamper&) = delete;

    void setYear(std::u16string year) { year_ = std::move(year); }

    // Stamps the file at `path`, which holds the track of `row` (the file's kind is told by the
    // last extension of the row's caption, since the path may be a waiting name).
    StampResult stamp(const std::u16string& path, const TrackRow& row,
                      const std::u16string& newtitle);

  private:
    StampResult stampMp3(const std::u16string& path, const std::u16string& newtitle);
    StampResult stampWma(const std::u16string& path, const std::u16string& newtitle);
    // Forgets the code of any earlier failure, so that a step that fails without a code of its
    // own (a damaged tag, a short file) is told with none rather than a stale one.
    void startStep();

    FileSystem& fs_;
    std::u16string year_;
    std::unique_ptr<id3v1::TID3v1Tag> id3v1_;
    std::unique_ptr<wma::TWMATag> wma_;
};

}  // namespace cuiyu
