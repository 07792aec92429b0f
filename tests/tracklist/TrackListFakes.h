#pragma once
// Stand-ins for the track list tests: a tag reader with set answers that records what was read,
// and a file system whose folder search gives a set list of names (the rest is the real one).

#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/FileSystem.h"
#include "platform/Text.h"
#include "tests/support/ForwardingFileSystem.h"
#include "tracklist/TagReader.h"
#include "tracklist/TrackList.h"

namespace cuiyu {

inline void PrintTo(const TrackRow& row, std::ostream* out) {
    *out << '{' << toUtf8(row.caption) << " | " << toUtf8(row.title) << " | " << toUtf8(row.artist)
         << '}';
}

}  // namespace cuiyu

namespace cuiyu::test {

class FakeTagReader final : public TrackTagReader {
  public:
    struct Read {
        std::string kind;  // "mp3" or "wma"
        std::u16string path;
        friend bool operator==(const Read&, const Read&) = default;
    };

    // Unknown paths read as empty texts, as a load of a file without a tag leaves them.
    std::map<std::u16string, TrackTags> mp3;
    std::map<std::u16string, TrackTags> wma;
    std::vector<Read> reads;

    TrackTags readMp3(const std::u16string& path) override {
        reads.push_back({"mp3", path});
        const auto found = mp3.find(path);
        return found != mp3.end() ? found->second : TrackTags{};
    }
    TrackTags readWma(const std::u16string& path) override {
        reads.push_back({"wma", path});
        const auto found = wma.find(path);
        return found != wma.end() ? found->second : TrackTags{};
    }
};

class ListedFileSystem final : public ForwardingFileSystem {
  public:
    std::optional<std::vector<std::u16string>> names;
    std::vector<std::u16string> searchedFolders;

    std::optional<std::vector<std::u16string>> findFiles(const std::u16string& folder) override {
        searchedFolders.push_back(folder);
        return names;
    }
};

inline std::vector<std::u16string> captions(const TrackList& list) {
    std::vector<std::u16string> out;
    for (const auto& row : list.rows()) {
        out.push_back(row.caption);
    }
    return out;
}

inline TrackList listOf(const std::vector<TrackRow>& rows) {
    TrackList list;
    for (const auto& row : rows) {
        list.append(row);
    }
    return list;
}

}  // namespace cuiyu::test
