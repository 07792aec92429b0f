#include "orderwriter/TagStamping.h"

#include <algorithm>
#include <iterator>

#include "platform/LocalTime.h"
#include "platform/Text.h"
#include "tags/apev2/APEv2Library.h"
#include "tags/id3v1/ID3v1Library.h"
#include "tags/id3v2/ID3v2Library.h"
#include "tags/wma/WMATagLibrary.h"

namespace cuiyu {

namespace {

// The editor reports no failure to open a file; a file that does not begin with the ASF header
// object is none it could read or write.
bool beginsAsAsf(FileSystem& fs, const std::u16string& path) {
    static constexpr unsigned char kHeaderObject[16] = {0x30, 0x26, 0xB2, 0x75, 0x8E, 0x66,
                                                        0xCF, 0x11, 0xA6, 0xD9, 0x00, 0xAA,
                                                        0x00, 0x62, 0xCE, 0x6C};
    const auto stream = fs.openFile(path, OpenMode::Read);
    unsigned char start[16] = {};
    return stream && stream->readExact(start, sizeof start) &&
           std::equal(std::begin(start), std::end(start), std::begin(kHeaderObject));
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
    const std::u16string name = asciiLower(row.caption);
    const bool mp3 = contains(name, u".mp3");
    const bool wma = contains(name, u".wma");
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
