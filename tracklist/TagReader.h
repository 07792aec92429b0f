#pragma once
// How the listing and the keyword arrangement read a track's title and artist. The window owns
// the tag objects ID3v1Tag and WMATag for its whole life (the save job stamps through tag objects
// of its own); SharedTagReader only borrows them, so a front end makes one whenever it lists.
// Tests put a reader of their own in its place.

#include <memory>
#include <string>

#include "platform/FileSystem.h"

namespace cuiyu::id3v1 {
class TID3v1Tag;
}
namespace cuiyu::wma {
class TWMATag;
}

namespace cuiyu {

struct TrackTags {
    std::u16string title;
    std::u16string artist;  // the author of a WMA file
};

class TrackTagReader {
  public:
    virtual ~TrackTagReader() = default;
    // Title and Artist of the ID3v1 tag after loading `path`; empty texts when it has none.
    virtual TrackTags readMp3(const std::u16string& path) = 0;
    // readMp3 for the file `name` of a folder the listing holds open; `path` is its whole path.
    virtual TrackTags readMp3In(OpenFolder& folder, const std::u16string& name,
                                const std::u16string& path) {
        (void)folder;
        (void)name;
        return readMp3(path);
    }
    // The "Title" and "Author" attributes after loading `path`; empty texts when missing.
    virtual TrackTags readWma(const std::u16string& path) = 0;
};

// Reads through the shared objects: LoadFromFile, then the fields (MP3) or
// ReadFrameByNameAsText("Title") and ("Author") (WMA). Load results are not looked at: a file
// whose tag cannot be read shows what the object then holds, which the loads leave empty.
class SharedTagReader final : public TrackTagReader {
  public:
    SharedTagReader(id3v1::TID3v1Tag& id3v1Tag, wma::TWMATag& wmaTag,
                    FileSystem& fs = nativeFileSystem());
    TrackTags readMp3(const std::u16string& path) override;
    TrackTags readMp3In(OpenFolder& folder, const std::u16string& name,
                        const std::u16string& path) override;
    TrackTags readWma(const std::u16string& path) override;

  private:
    id3v1::TID3v1Tag& id3v1Tag_;
    wma::TWMATag& wmaTag_;
    FileSystem& fs_;
};

// For a front end without shared objects of its own (the command-line tool): owns one
// TID3v1Tag and one TWMATag and reads through them as SharedTagReader does.
class OwnTagReader final : public TrackTagReader {
  public:
    explicit OwnTagReader(FileSystem& fs = nativeFileSystem());
    ~OwnTagReader() override;
    OwnTagReader(const OwnTagReader&) = delete;
    OwnTagReader& operator=(const OwnTagReader&) = delete;
    TrackTags readMp3(const std::u16string& path) override;
    TrackTags readMp3In(OpenFolder& folder, const std::u16string& name,
                        const std::u16string& path) override;
    TrackTags readWma(const std::u16string& path) override;

  private:
    struct Objects;
    std::unique_ptr<Objects> objects_;
};

}  // namespace cuiyu
