#include "tracklist/Listing.h"

#include "tracklist/TrackName.h"

namespace cuiyu {

ListingResult filelists(const std::u16string& deviceRoot, TrackList& list, TrackTagReader& tags,
                        FileSystem& fs) {
    list.clear();
    ListingResult result;
    const auto names = fs.findFiles(deviceRoot);
    if (!names) {
        return result;
    }
    result.searchFoundEntries = true;
    for (const auto& name : *names) {
        if (name == u"." || name == u"..") {
            continue;
        }
        if (isMp3Name(name)) {
            TrackTags read = tags.readMp3(deviceRoot + name);
            list.append({name, std::move(read.title), std::move(read.artist)});
            ++result.rows;
        }
        if (isWmaName(name)) {
            TrackTags read = tags.readWma(deviceRoot + name);
            list.append({name, std::move(read.title), std::move(read.artist)});
            ++result.rows;
        }
        if (isWavName(name)) {
            list.append({name, {}, {}});
            ++result.rows;
        }
    }
    return result;
}

}  // namespace cuiyu
