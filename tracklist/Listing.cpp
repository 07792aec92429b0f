#include "tracklist/Listing.h"

#include "tracklist/TrackName.h"

namespace cuiyu {

namespace {

class TrackListSink final : public ListingSink {
  public:
    explicit TrackListSink(TrackList& list) : list_(list) {}
    // Room for them all at once, so that the appends never move the rows already there.
    void expectNames(std::size_t count) override { list_.reserve(count); }
    void addRow(TrackRow row) override { list_.append(std::move(row)); }

  private:
    TrackList& list_;
};

}  // namespace

ListingResult filelists(const std::u16string& deviceRoot, TrackList& list, TrackTagReader& tags,
                        FileSystem& fs) {
    list.clear();
    TrackListSink sink(list);
    return filelists(deviceRoot, sink, tags, fs);
}

ListingResult filelists(const std::u16string& deviceRoot, ListingSink& sink, TrackTagReader& tags,
                        FileSystem& fs) {
    ListingResult result;
    auto names = fs.findFiles(deviceRoot);
    if (!names) {
        return result;
    }
    result.searchFoundEntries = true;
    sink.expectNames(names->size());
    // Held open for the tags' reads, each of which then names only its track.
    const std::unique_ptr<OpenFolder> folder = fs.openFolder(deviceRoot);
    // The root, then each track's name after it: one string for every track's path.
    std::u16string path = deviceRoot;
    const std::size_t rootLength = path.size();
    const auto pathOf = [&](const std::u16string& name) -> const std::u16string& {
        path.resize(rootLength);
        path += name;
        return path;
    };
    for (auto& name : *names) {
        if (name == u"." || name == u"..") {
            continue;
        }
        const auto [mp3, wma, wav] = audioKindsOfName(name);
        // A name with one audio extension hands itself to its row; one with more gives a row for
        // each, so each takes a copy.
        const bool single = mp3 + wma + wav == 1;
        const auto caption = [&] {
            return single ? std::u16string(std::move(name)) : std::u16string(name);
        };
        if (mp3) {
            TrackTags read =
                folder ? tags.readMp3In(*folder, name, pathOf(name)) : tags.readMp3(pathOf(name));
            sink.addRow({caption(), std::move(read.title), std::move(read.artist)});
            ++result.rows;
        }
        if (wma) {
            TrackTags read = tags.readWma(pathOf(name));
            sink.addRow({caption(), std::move(read.title), std::move(read.artist)});
            ++result.rows;
        }
        if (wav) {
            sink.addRow({caption(), {}, {}});
            ++result.rows;
        }
    }
    return result;
}

}  // namespace cuiyu
