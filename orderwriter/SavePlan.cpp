/*
 * Turns rows into plan entries one for one, then splices the sub-folders in as a block; as the
 * numbers are fixed before the splice, folders never shift a track's position.
 */
#include "orderwriter/SavePlan.h"

#include <iterator>
#include <set>

#include "orderwriter/SequenceNames.h"
#include "tracklist/TrackName.h"

namespace cuiyu {

std::vector<PlannedTrack> planSave(const std::vector<TrackRow>& rows, bool keepNames) {
    std::vector<PlannedTrack> plan;
    plan.reserve(rows.size());
    // Taken from the whole list, repeated rows included, so that all numbers get one width: 12
    // rows give 2.
    const std::int32_t width = digitWidth(rows.size());
    std::set<std::u16string> taken;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        PlannedTrack track;
        track.position = i + 1;
        track.row = rows[i];
        if (keepNames) {
            track.newfile = rows[i].caption;
            track.newtitle = captionStem(rows[i].caption);
        } else {
            SequenceName names = sequenceName(rows[i], track.position, width);
            track.newfile = std::move(names.newfile);
            track.newtitle = std::move(names.newtitle);
        }
        // insert() reports false for a caption already in the set; the match is exact, so captions
        // differing only in case both count as new.
        track.repeated = !taken.insert(rows[i].caption).second;
        plan.push_back(std::move(track));
    }
    return plan;
}

std::vector<PlannedTrack> withFolders(std::vector<PlannedTrack> plan,
                                      const std::vector<std::u16string>& folders,
                                      FolderPlacement placement) {
    std::vector<PlannedTrack> entries;
    for (const auto& name : folders) {
        PlannedTrack folder;
        folder.row.caption = name;
        folder.newfile = name;
        folder.folder = true;
        entries.push_back(std::move(folder));
    }
    // One range insert keeps the folders' given order at either end; inserting them singly at
    // begin() would reverse it.
    const auto at = placement == FolderPlacement::First ? plan.begin() : plan.end();
    plan.insert(at, std::make_move_iterator(entries.begin()),
                std::make_move_iterator(entries.end()));
    return plan;
}

}  // namespace cuiyu
