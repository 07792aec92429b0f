#include "tracklist/Listing.h"

#include "platform/Text.h"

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
        const std::u16string lower = asciiLower(name);
        if (contains(lower, u".mp3")) {
            TrackTags read = tags.readMp3(deviceRoot + name);
            list.append({name, std::move(read.title), std::move(read.artist)});
            ++result.rows;
        }
        if (contains(lower, u".wma")) {
            TrackTags read = tags.readWma(deviceRoot + name);
            list.append({name, std::move(read.title), std::move(read.artist)});
            ++result.rows;
        }
        if (contains(lower, u".wav")) {
            list.append({name, {}, {}});
            ++result.rows;
        }
    }
    return result;
}

}  // namespace cuiyu
