#include "tracklist/TagReader.h"

#include "tags/id3v1/ID3v1Library.h"
#include "tags/wma/WMATagLibrary.h"

namespace cuiyu {

using id3v1::TID3v1Tag;
using wma::TWMATag;

namespace {

// Each load empties the object before it reads, so a file without a tag shows empty texts and
// nothing of the file before it.
TrackTags readMp3Through(TID3v1Tag& tag, const std::u16string& path, FileSystem& fs) {
    tag.LoadFromFile(path, fs);
    return {tag.Title, tag.Artist};
}

TrackTags readWmaThrough(TWMATag& tag, const std::u16string& path) {
    tag.LoadFromFile(path);
    return {tag.ReadFrameByNameAsText(u"Title"), tag.ReadFrameByNameAsText(u"Author")};
}

}  // namespace

SharedTagReader::SharedTagReader(TID3v1Tag& id3v1Tag, TWMATag& wmaTag, FileSystem& fs)
    : id3v1Tag_(id3v1Tag), wmaTag_(wmaTag), fs_(fs) {}

TrackTags SharedTagReader::readMp3(const std::u16string& path) {
    return readMp3Through(id3v1Tag_, path, fs_);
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
    return readMp3Through(objects_->id3v1, path, objects_->fs);
}

TrackTags OwnTagReader::readWma(const std::u16string& path) {
    return readWmaThrough(objects_->wma, path);
}

}  // namespace cuiyu
