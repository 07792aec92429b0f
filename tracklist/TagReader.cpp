#include "tracklist/TagReader.h"

#include <utility>

#include "tags/id3v1/ID3v1Library.h"
#include "tags/wma/WMATagLibrary.h"

namespace cuiyu {

using id3v1::TID3v1Tag;
using wma::TWMATag;

namespace {

// Each load empties the object before it reads, so a file without a tag shows empty texts and
// nothing of the file before it.
TrackTags fieldsOf(const TID3v1Tag& tag) {
    return {tag.Title, tag.Artist};
}

// An object of the reader's own, which nobody else reads, gives its texts up.
TrackTags fieldsTakenFrom(TID3v1Tag& tag) {
    return {std::move(tag.Title), std::move(tag.Artist)};
}

TrackTags readWmaThrough(TWMATag& tag, const std::u16string& path) {
    tag.LoadFromFile(path);
    return {tag.ReadFrameByNameAsText(u"Title"), tag.ReadFrameByNameAsText(u"Author")};
}

}  // namespace

SharedTagReader::SharedTagReader(TID3v1Tag& id3v1Tag, TWMATag& wmaTag, FileSystem& fs)
    : id3v1Tag_(id3v1Tag), wmaTag_(wmaTag), fs_(fs) {}

TrackTags SharedTagReader::readMp3(const std::u16string& path) {
    id3v1Tag_.LoadFromFile(path, fs_);
    return fieldsOf(id3v1Tag_);
}

TrackTags SharedTagReader::readMp3In(OpenFolder& folder, const std::u16string& name,
                                     const std::u16string& path) {
    id3v1Tag_.LoadFromFile(folder, name, path, fs_);
    return fieldsOf(id3v1Tag_);
}

TrackTags SharedTagReader::readWma(const std::u16string& path) {
    return readWmaThrough(wmaTag_, path);
}

struct OwnTagReader::Objects {
    explicit Objects(FileSystem& fs) : fs(fs), wma(fs) {}
    FileSystem& fs;
    TID3v1Tag id3v1;
    TWMATag wma;
};

OwnTagReader::OwnTagReader(FileSystem& fs) : objects_(std::make_unique<Objects>(fs)) {}

OwnTagReader::~OwnTagReader() = default;

TrackTags OwnTagReader::readMp3(const std::u16string& path) {
    objects_->id3v1.LoadFromFile(path, objects_->fs);
    return fieldsTakenFrom(objects_->id3v1);
}

TrackTags OwnTagReader::readMp3In(OpenFolder& folder, const std::u16string& name,
                                  const std::u16string& path) {
    objects_->id3v1.LoadFromFile(folder, name, path, objects_->fs);
    return fieldsTakenFrom(objects_->id3v1);
}

TrackTags OwnTagReader::readWma(const std::u16string& path) {
    return readWmaThrough(objects_->wma, path);
}

}  // namespace cuiyu
