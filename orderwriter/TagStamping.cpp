#include "orderwriter/TagStamping.h"

#include <cstdint>

#include "platform/LocalTime.h"
#include "platform/Text.h"
#include "tags/apev2/APEv2Library.h"
#include "tags/id3v1/ID3v1Library.h"
#include "tags/id3v2/ID3v2Library.h"
#include "tags/wma/AsfHeaderCheck.h"
#include "tags/wma/WMATagLibrary.h"
#include "tracklist/TrackName.h"

namespace cuiyu {

using apev2::RemoveAPEv2FromFile;
using id3v1::ID3v1RemoveTag;
using id3v1::TID3v1Tag;
using id3v2::ID3v2RemoveTag;
using wma::g_wszWMAlbumTitle;
using wma::g_wszWMAuthor;
using wma::g_wszWMTitle;
using wma::TWMATag;
using wma::WMATAGLIBRARY_SUCCESS;

namespace {

// The editor reports no failure to open a file; a file that does not begin with an ASF header
// object is none it could read or write.
bool beginsAsAsf(FileSystem& fs, const std::u16string& path) {
    const auto stream = fs.openFile(path, OpenMode::Read);
    std::uint8_t start[wma::kAsfHeaderStart] = {};
    return stream && stream->readExact(start, sizeof start) &&
           wma::AsfHeaderSize(start, sizeof start) != 0;
}

}  // namespace

std::u16string currentYearText() {
    return toText(currentLocalYear());
}

TagStamper::TagStamper(FileSystem& fs)
    : fs_(fs),
      year_(currentYearText()),
      id3v1_(std::make_unique<TID3v1Tag>()),
      wma_(std::make_unique<TWMATag>(fs)) {}

TagStamper::~TagStamper() = default;

StampOutcome TagStamper::stamp(const std::u16string& path, const TrackRow& row,
                               const std::u16string& newtitle) {
    if (row.artist == kStampArtist) {
        return StampOutcome::AlreadyStamped;
    }
    const bool mp3 = isMp3Name(row.caption);
    const bool wma = isWmaName(row.caption);
    if (!mp3 && !wma) {
        return StampOutcome::NotATaggedKind;
    }
    // The ID3v1 save would make a file that holds only the tag.
    if (!fs_.fileExists(path)) {
        return StampOutcome::Missing;
    }
    StampOutcome outcome = StampOutcome::Stamped;
    if (mp3) {
        RemoveAPEv2FromFile(path, fs_);
        ID3v1RemoveTag(path, fs_);
        ID3v2RemoveTag(path, fs_);
        TID3v1Tag& tag = *id3v1_;
        tag.Clear();
        tag.Title = newtitle;
        tag.Artist = kStampArtist;
        tag.Album = kStampAlbum;
        tag.Year = year_;
        tag.Comment = kStampComment;
        tag.Track = 0;
        tag.Genre = kStampGenre;
        tag.SaveToFile(path, false, fs_);
    }
    if (wma) {
        // The file's own attributes first, so that a save keeps all but the three it sets.
        TWMATag& tag = *wma_;
        tag.Clear();
        if (!beginsAsAsf(fs_, path) || tag.LoadFromFile(path) != WMATAGLIBRARY_SUCCESS) {
            return mp3 ? outcome : StampOutcome::WmaUnreadable;
        }
        tag.SetTextFrameText(g_wszWMAuthor, kStampArtist);
        tag.SetTextFrameText(g_wszWMTitle, newtitle);
        tag.SetTextFrameText(g_wszWMAlbumTitle, kStampAlbum);
        tag.SaveToFile(path);
    }
    return outcome;
}

}  // namespace cuiyu
