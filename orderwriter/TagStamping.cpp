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

using apev2::APEV2LIBRARY_ERROR_NO_TAG_FOUND;
using apev2::APEV2LIBRARY_SUCCESS;
using apev2::RemoveAPEv2FromFile;
using id3v1::ID3V1LIBRARY_ERROR_OPENING_FILE;
using id3v1::ID3V1LIBRARY_SUCCESS;
using id3v1::ID3v1RemoveTag;
using id3v1::TID3v1Tag;
using id3v2::ID3V2LIBRARY_ERROR_EMPTY_TAG;
using id3v2::ID3V2LIBRARY_ERROR_NO_TAG_FOUND;
using id3v2::ID3V2LIBRARY_SUCCESS;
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

StampResult TagStamper::stamp(const std::u16string& path, const TrackRow& row,
                              const std::u16string& newtitle) {
    if (row.artist == kStampArtist) {
        return {StampOutcome::AlreadyStamped};
    }
    const bool mp3 = endsWithExtension(row.caption, u".mp3");
    const bool wma = endsWithExtension(row.caption, u".wma");
    if (!mp3 && !wma) {
        return {StampOutcome::NotATaggedKind};
    }
    // The ID3v1 save would make a file that holds only the tag.
    if (!fs_.fileExists(path)) {
        return {StampOutcome::Missing};
    }
    return mp3 ? stampMp3(path, newtitle) : stampWma(path, newtitle);
}

void TagStamper::startStep() {
    fs_.setLastError(0);
}

StampResult TagStamper::stampMp3(const std::u16string& path, const std::u16string& newtitle) {
    const auto failed = [this](StampStep step) {
        return StampResult{StampOutcome::Failed, step, fs_.lastError()};
    };
    // "No tag" is no failure; the ID3v1 unit tells it by its general code, so that one is
    // judged by the save below, which puts the tag in place of an old one.
    startStep();
    const int ape = RemoveAPEv2FromFile(path, fs_);
    if (ape != APEV2LIBRARY_SUCCESS && ape != APEV2LIBRARY_ERROR_NO_TAG_FOUND) {
        return failed(StampStep::RemoveApev2);
    }
    startStep();
    if (ID3v1RemoveTag(path, fs_) == ID3V1LIBRARY_ERROR_OPENING_FILE) {
        return failed(StampStep::RemoveId3v1);
    }
    startStep();
    const int id3v2 = ID3v2RemoveTag(path, fs_);
    if (id3v2 != ID3V2LIBRARY_SUCCESS && id3v2 != ID3V2LIBRARY_ERROR_EMPTY_TAG &&
        id3v2 != ID3V2LIBRARY_ERROR_NO_TAG_FOUND) {
        return failed(StampStep::RemoveId3v2);
    }
    TID3v1Tag& tag = *id3v1_;
    tag.Clear();
    tag.Title = newtitle;
    tag.Artist = kStampArtist;
    tag.Album = kStampAlbum;
    tag.Year = year_;
    tag.Comment = kStampComment;
    tag.Track = 0;
    tag.Genre = kStampGenre;
    startStep();
    if (tag.SaveToFile(path, false, fs_) != ID3V1LIBRARY_SUCCESS) {
        return failed(StampStep::WriteId3v1);
    }
    return {StampOutcome::Stamped};
}

StampResult TagStamper::stampWma(const std::u16string& path, const std::u16string& newtitle) {
    // The file's own attributes first, so that a save keeps all but the three it sets.
    TWMATag& tag = *wma_;
    tag.Clear();
    startStep();
    if (!beginsAsAsf(fs_, path) || tag.LoadFromFile(path) != WMATAGLIBRARY_SUCCESS) {
        return {StampOutcome::WmaUnreadable, StampStep::ReadWma, fs_.lastError()};
    }
    tag.SetTextFrameText(g_wszWMAuthor, kStampArtist);
    tag.SetTextFrameText(g_wszWMTitle, newtitle);
    tag.SetTextFrameText(g_wszWMAlbumTitle, kStampAlbum);
    startStep();
    if (tag.SaveToFile(path) != WMATAGLIBRARY_SUCCESS) {
        return {StampOutcome::Failed, StampStep::WriteWma, fs_.lastError()};
    }
    return {StampOutcome::Stamped};
}

}  // namespace cuiyu
