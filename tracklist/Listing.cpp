#include "tracklist/Listing.h"

#include "tracklist/TrackName.h"

namespace cuiyu {

ListingResult filelists(const std::u16string& deviceRoot, TrackList& list, TrackTagReader& tags,
                        FileSystem& fs) {
    list.clear();
    ListingResult result;
    auto names = fs.findFiles(deviceRoot);
    if (!names) {
        return result;
    }
    result.searchFoundEntries = true;
    list.reserve(names->size());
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
        const bool mp3 = isMp3Name(name);
        const bool wma = isWmaName(name);
        const bool wav = isWavName(name);
        // A name with one audio extension hands itself to its row; one with more gives a row for
        // each, so each takes a copy.
        const bool single = mp3 + wma + wav == 1;
        const auto caption = [&] {
            return single ? std::u16string(std::move(name)) : std::u16string(name);
        };
        if (mp3) {
            TrackTags read = tags.readMp3(pathOf(name));
            list.append({caption(), std::move(read.title), std::move(read.artist)});
            ++result.rows;
        }
        if (wma) {
            TrackTags read = tags.readWma(pathOf(name));
            list.append({caption(), std::move(read.title), std::move(read.artist)});
            ++result.rows;
        }
        if (wav) {
            list.append({caption(), {}, {}});
            ++result.rows;
        }
    }
    return result;
}

}  // namespace cuiyu
