#include "tracklist/Listing.h"

#include "platform/Text.h"

namespace cuiyu {

ListingResult filelists(const std::u16string& pstr, TrackList& list, std::int32_t& localfilenum,
                        TrackTagReader& tags, FileSystem& fs) {
    list.clear();
    ListingResult result;
    const auto names = fs.findFiles(pstr);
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
            TrackTags read = tags.readMp3(pstr + name);
            list.append({name, std::move(read.title), std::move(read.artist)});
            ++result.rows;
        }
        if (contains(lower, u".wma")) {
            TrackTags read = tags.readWma(pstr + name);
            list.append({name, std::move(read.title), std::move(read.artist)});
            ++result.rows;
        }
        if (contains(lower, u".wav")) {
            list.append({name, {}, {}});
            ++result.rows;
        }
    }
    localfilenum = result.rows;
    return result;
}

}  // namespace cuiyu
