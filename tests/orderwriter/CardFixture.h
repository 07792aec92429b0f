#pragma once
// A card in memory for the save and recovery tests: tracks whose bytes carry a marker of their
// own (found again wherever a save left them, under any name, tags rewritten or not), and
// entries that stay in the root between them.

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "orderwriter/Journal.h"
#include "orderwriter/SaveJob.h"
#include "platform/Text.h"
#include "tests/support/FaultPlanFileSystem.h"
#include "tests/support/MemoryFileSystem.h"
#include "tracklist/TrackList.h"

namespace cuiyu::test {

inline const std::u16string kRoot = u"/card/";
inline const std::u16string kTemporary = u"/card/cytempfile";

// A small MP3 body: an ID3v2 tag, frames standing for audio with the marker, an ID3v1 tag.
inline std::string mp3Bytes(const std::string& marker) {
    std::string bytes("ID3\x03\x00\x00\x00\x00\x00\x0a", 10);
    bytes += std::string("TIT2\x00\x00\x00\x00\x00\x00", 10);  // the tag's ten body bytes
    bytes += std::string("\xff\xfb\x90\x00", 4);
    bytes += "<audio " + marker + ">";
    bytes += std::string(64, '\x55');
    std::string tag(128, '\0');
    tag.replace(0, 3, "TAG");
    tag.replace(3, 5, "Title");
    tag.replace(33, 6, "Artist");
    bytes += tag;
    return bytes;
}

inline std::string plainBytes(const std::string& marker) {
    return "RIFF<audio " + marker + ">" + std::string(32, '\x11');
}

struct CardTrack {
    std::u16string name;
    std::string marker;
};

class Card {
  public:
    explicit Card(Placement rule = Placement::FirstFit) : fs(rule) { fs.addFolder(kRoot); }

    MemoryFileSystem fs;
    std::vector<CardTrack> tracks;  // in the order they were written to the card

    void addTrack(const std::u16string& name) {
        const std::string marker = "#" + std::to_string(tracks.size()) + "#";
        const bool mp3 = asciiLower(name).find(u".mp3") != std::u16string::npos;
        fs.addFile(kRoot + name, mp3 ? mp3Bytes(marker) : plainBytes(marker));
        tracks.push_back({name, marker});
    }
    void addOther(const std::u16string& name, EntryOptions options = {}) {
        fs.addFile(kRoot + name, "other " + toUtf8(name), options);
    }
    void addFolder(const std::u16string& name) { fs.addFolder(kRoot + name); }

    // Rows for the tracks, in the given order of track indexes.
    std::vector<TrackRow> rows(const std::vector<std::size_t>& order) const {
        std::vector<TrackRow> out;
        for (const std::size_t i : order) {
            out.push_back({tracks[i].name, u"", u""});
        }
        return out;
    }

    // Where each track's marker is now: the path of the one file holding it, or nullopt when no
    // file or more than one does.
    std::vector<std::optional<std::u16string>> whereabouts() const {
        std::vector<std::optional<std::u16string>> where(tracks.size());
        std::vector<int> seen(tracks.size(), 0);
        for (const std::u16string& folder : {kRoot, kTemporary + u"/"}) {
            if (!fs.exists(folder)) {
                continue;
            }
            for (const auto& name : fs.order(folder)) {
                if (folder != kRoot && isScratchLeftover(name)) {
                    continue;  // a copy a tag rewrite was making when it stopped
                }
                const std::u16string path = folder + name;
                std::string bytes;
                try {
                    bytes = fs.bytes(path);
                } catch (const std::logic_error&) {
                    continue;  // a folder
                }
                for (std::size_t i = 0; i < tracks.size(); ++i) {
                    if (bytes.find("<audio " + tracks[i].marker + ">") != std::string::npos) {
                        where[i] = path;
                        ++seen[i];
                    }
                }
            }
        }
        for (std::size_t i = 0; i < tracks.size(); ++i) {
            if (seen[i] != 1) {
                where[i].reset();
            }
        }
        return where;
    }

    // The root's track file names (files holding a marker), in directory order.
    std::vector<std::u16string> rootTrackOrder() const {
        std::vector<std::u16string> names;
        for (const auto& where : rootWhereabouts()) {
            names.push_back(where);
        }
        return names;
    }

  private:
    std::vector<std::u16string> rootWhereabouts() const {
        std::vector<std::u16string> names;
        for (const auto& name : fs.order(kRoot)) {
            std::string bytes;
            try {
                bytes = fs.bytes(kRoot + name);
            } catch (const std::logic_error&) {
                continue;
            }
            if (bytes.find("<audio #") != std::string::npos) {
                names.push_back(name);
            }
        }
        return names;
    }
};

// While a journal stands, the card is in a state the save's notes allow: each track in one of
// the places invariant 5 names, by the name invariant 6's marker says is in use, and every
// placeholder in the root an empty file (invariant 7).
inline void expectAllowedState(Card& card, const std::string& when) {
    const auto journal =
        card.fs.exists(kTemporary) ? readJournal(card.fs, kTemporary) : std::nullopt;
    if (!journal) {
        return;
    }
    const bool marked = card.fs.exists(kTemporary + u"/" + kNewNamesMarkerName);
    const auto where = card.whereabouts();
    for (std::size_t i = 0; i < journal->tracks.size(); ++i) {
        const JournalTrack& track = journal->tracks[i];
        std::optional<std::u16string> found;
        for (std::size_t t = 0; t < card.tracks.size(); ++t) {
            if (card.tracks[t].name == track.oldName) {
                found = where[t];
            }
        }
        ASSERT_TRUE(found.has_value()) << when << ": " << toUtf8(track.oldName) << " lost";
        const bool allowed = *found == kTemporary + u"/" + scratchName(i) ||
                             *found == kRoot + (marked ? track.newName : track.oldName);
        EXPECT_TRUE(allowed) << when << ": " << toUtf8(track.oldName) << " at " << toUtf8(*found)
                             << (marked ? " with" : " without") << " the marker";
    }
    for (const auto& name : card.fs.order(kRoot)) {
        if (isPlaceholderName(name)) {
            EXPECT_TRUE(card.fs.bytes(kRoot + name).empty()) << when << ": " << toUtf8(name);
        }
    }
}

// Every track's bytes are in exactly one file of the root or the temporary folder.
inline void expectEveryTrackOnce(const Card& card, const std::string& when) {
    const auto found = card.whereabouts();
    for (std::size_t i = 0; i < found.size(); ++i) {
        EXPECT_TRUE(found[i].has_value()) << when << ": " << toUtf8(card.tracks[i].name) << " lost";
    }
}

// The audio of an MP3 worked out from its bytes alone: without an ID3v2 tag at the start, and
// without what follows the first APEv2 preamble or an ID3v1 tag at the end.
inline std::string audioOf(std::string bytes) {
    if (bytes.starts_with("ID3") && bytes.size() >= 10) {
        const auto b = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]) & 0x7f; };
        bytes.erase(0, 10 + ((b(6) << 21) | (b(7) << 14) | (b(8) << 7) | b(9)));
    }
    if (const std::size_t ape = bytes.find("APETAGEX"); ape != std::string::npos) {
        bytes.resize(ape);
    } else if (bytes.size() >= 128 && bytes.compare(bytes.size() - 128, 3, "TAG") == 0) {
        bytes.resize(bytes.size() - 128);
    }
    return bytes;
}

// The new names of the rows in list order (what the root must hold after a save).
inline std::vector<std::u16string> newNames(const std::vector<TrackRow>& rows,
                                            bool keepNames = false) {
    std::vector<std::u16string> names;
    for (const auto& track : planSave(rows, keepNames)) {
        if (!track.repeated) {
            names.push_back(track.newfile);
        }
    }
    return names;
}

// A save of `rows` stopped after its k-th card-changing call, as a pulled card or a killed
// program leaves it: a mid-save card made by the save itself, not by hand. True when the save
// ended all the same (k beyond its last call).
inline bool saveStoppedAfter(Card& card, const std::vector<TrackRow>& rows, int k,
                             bool clearTags = false) {
    FaultPlanFileSystem stopping(card.fs);
    stopping.plan.crashAfter = k;
    SaveJob job(stopping);
    job.setDeviceRoot(kRoot);
    job.setRows(rows);
    job.setClearTags(clearTags);
    job.setYear(u"2026");
    return job.start();
}

// The first k at which a save of `rows` stopped after k card-changing calls leaves a card that
// `wanted` accepts; the card made by `fill` is that card afterwards. 0 when no k does.
template <typename Fill, typename Wanted>
int stopSaveWhere(Card& card, Fill fill, const std::vector<std::size_t>& order, Wanted wanted,
                  bool clearTags = false) {
    for (int k = 1; k < 1000; ++k) {
        Card attempt;
        fill(attempt);
        if (saveStoppedAfter(attempt, attempt.rows(order), k, clearTags)) {
            return 0;  // the save ended before its k-th call
        }
        if (wanted(attempt)) {
            fill(card);
            saveStoppedAfter(card, card.rows(order), k, clearTags);
            return k;
        }
    }
    return 0;
}

}  // namespace cuiyu::test
