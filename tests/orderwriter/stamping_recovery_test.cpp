// A stamping save stopped at every point, then finished or undone: the tracks that a stamping
// changes in place (ID3 chunks cut out of RIFF/WAVE, RF64 and AIFF files named ".mp3", the tags
// at the end of an MP3) keep every byte of their audio and sizes that agree with it.

#include <gtest/gtest.h>

#include <cstdint>
#include <iostream>
#include <map>
#include <optional>

#include "orderwriter/Journal.h"
#include "orderwriter/Recovery.h"
#include "orderwriter/SaveJob.h"
#include "platform/Text.h"
#include "tests/support/FaultPlanFileSystem.h"
#include "tests/support/FileBytes.h"
#include "tests/support/MemoryFileSystem.h"

namespace cuiyu::test {
namespace {

const std::u16string kRoot = u"/card/";
const std::u16string kTemporary = u"/card/cytempfile";

std::string fixture(const std::string& name) {
    return readBytes(std::string(CUIYU_TEST_DATA_DIR) + "/" + name);
}

std::uint32_t little(const std::string& b, std::size_t at) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(b[at])) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 1])) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 2])) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 3])) << 24;
}

std::uint32_t big(const std::string& b, std::size_t at) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(b[at])) << 24 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 1])) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 2])) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 3]));
}

void putSize(std::string& b, std::size_t at, std::uint64_t value, bool bigEndian, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        const int shift = 8 * (bigEndian ? bytes - 1 - i : i);
        b[at + static_cast<std::size_t>(i)] = static_cast<char>(value >> shift);
    }
}

bool isAiff(const std::string& b) {
    return b.starts_with("FORM");
}

bool isRf64(const std::string& b) {
    return b.starts_with("RF64");
}

// The form's size as its header tells it (for RF64 from the ds64 chunk).
std::uint64_t formSize(const std::string& b) {
    if (isRf64(b) && little(b, 4) == 0xFFFFFFFF) {
        return static_cast<std::uint64_t>(little(b, 24)) << 32 | little(b, 20);
    }
    return isAiff(b) ? big(b, 4) : little(b, 4);
}

// A container with one more chunk at its end, its sizes grown to match: puts bytes behind the
// ID3 chunk of a file whose ID3 chunk came last.
std::string withChunkAppended(std::string b, const std::string& id, const std::string& data) {
    const std::uint64_t grown = formSize(b) + 8 + data.size();
    std::string chunk = id + std::string(4, '\0') + data;
    putSize(chunk, 4, data.size(), isAiff(b), 4);
    b += chunk;
    if (isRf64(b)) {
        putSize(b, 20, grown, false, 8);
    } else {
        putSize(b, 4, grown, isAiff(b), 4);
    }
    return b;
}

struct Chunk {
    std::string id;
    std::string bytes;  // header and data, the ds64 chunk without its RIFF size
};

// The chunks inside the form, as its sizes tell them, or nullopt when a size disagrees with the
// file (a chunk reaching past the form's end, the form past the file's).
std::optional<std::vector<Chunk>> chunksOf(const std::string& b) {
    const bool aiff = isAiff(b);
    const std::uint64_t end = 8 + formSize(b);
    if (end > b.size()) {
        return std::nullopt;
    }
    std::uint64_t dataSize64 = 0;
    std::vector<Chunk> chunks;
    std::size_t at = 12;
    while (at + 8 <= end) {
        const std::string id = b.substr(at, 4);
        std::uint64_t size = aiff ? big(b, at + 4) : little(b, at + 4);
        if (id == "ds64") {
            dataSize64 = static_cast<std::uint64_t>(little(b, at + 20)) << 32 | little(b, at + 16);
        } else if (id == "data" && size == 0xFFFFFFFF) {
            size = dataSize64;
        }
        const std::uint64_t next = at + 8 + size + (size & 1);
        if (next > end) {
            return std::nullopt;
        }
        std::string bytes = b.substr(at, static_cast<std::size_t>(8 + size));
        if (id == "ds64") {
            bytes.erase(8, 8);  // the RIFF size, which a cut rewrites
        }
        chunks.push_back({id, std::move(bytes)});
        at = static_cast<std::size_t>(next);
    }
    if (at != end) {
        return std::nullopt;
    }
    return chunks;
}

std::vector<Chunk> withoutId3(std::vector<Chunk> chunks) {
    std::erase_if(chunks, [](const Chunk& c) { return c.id == "id3 " || c.id == "ID3 "; });
    return chunks;
}

struct Track {
    std::u16string name;
    std::string bytes;
};

std::vector<Track> tracks() {
    const std::string aiff = fixture("id3v2/ffmpeg-id3-chunk.aiff");
    const std::string rf64 = fixture("id3v2/ffmpeg-rf64-id3-chunk.wav");
    return {
        {u"riff.mp3", fixture("id3v2/mutagen-id3-chunk-then-list.wav")},  // a chunk behind
        {u"rf64.mp3", withChunkAppended(rf64, "LIST", std::string(26, 'r'))},
        {u"aiff.mp3", withChunkAppended(aiff, "ANNO", std::string(30, 'a'))},
        {u"aifc.mp3", fixture("id3v2/ffmpeg-id3-chunk.aifc")},  // its ID3 chunk comes last
        {u"ape.mp3", fixture("apev2/mutagen-apev2-id3v1.mp3")},
    };
}

// Whether `now` holds the audio of `before` whole: for a container, every chunk but the ID3
// one, unchanged and in order, within sizes that agree with the file; behind the form only the
// ID3 chunk a stopped cut left there or a fresh ID3v1 tag. For an MP3, every byte before its
// tags at the end.
bool keepsTheAudioOf(const std::string& now, const std::string& before) {
    if (before.starts_with("RIFF") || isRf64(before) || isAiff(before)) {
        if (now.substr(0, 4) != before.substr(0, 4) || now.substr(8, 4) != before.substr(8, 4)) {
            return false;
        }
        const auto chunks = chunksOf(now);
        const auto original = chunksOf(before);
        if (!chunks || !original) {
            return false;
        }
        const auto same = [](const std::vector<Chunk>& a, const std::vector<Chunk>& b) {
            return a.size() == b.size() &&
                   std::equal(a.begin(), a.end(), b.begin(),
                              [](const Chunk& x, const Chunk& y) { return x.bytes == y.bytes; });
        };
        if (!same(withoutId3(*chunks), withoutId3(*original))) {
            return false;
        }
        const std::string behind = now.substr(static_cast<std::size_t>(8 + formSize(now)));
        const bool freshTag = behind.size() == 128 && behind.starts_with("TAG");
        const bool leftChunk = !behind.empty() && before.find(behind) != std::string::npos &&
                               (behind.starts_with("id3 ") || behind.starts_with("ID3 "));
        return behind.empty() || freshTag || leftChunk;
    }
    const std::size_t audioEnd = before.find("APETAGEX");
    return audioEnd != std::string::npos && now.compare(0, audioEnd, before, 0, audioEnd) == 0;
}

std::vector<TrackRow> rows() {
    std::vector<TrackRow> out;
    for (const Track& track : tracks()) {
        out.push_back({track.name, u"", u""});
    }
    return out;
}

void fill(MemoryFileSystem& fs) {
    fs.addFolder(kRoot);
    for (const Track& track : tracks()) {
        fs.addFile(kRoot + track.name, track.bytes);
    }
}

bool save(FileSystem& fs, bool keepNames = false) {
    SaveJob job(fs);
    job.setDeviceRoot(kRoot);
    job.setRows(rows());
    job.setClearTags(true);
    job.setKeepNames(keepNames);
    return job.start();
}

TEST(StampingRecovery, TheFixturesShowWhatTheyShould) {
    for (const Track& track : tracks()) {
        SCOPED_TRACE(toUtf8(track.name));
        EXPECT_TRUE(keepsTheAudioOf(track.bytes, track.bytes));
        if (track.name != u"ape.mp3") {
            ASSERT_TRUE(chunksOf(track.bytes).has_value());
            EXPECT_LT(withoutId3(*chunksOf(track.bytes)).size(), chunksOf(track.bytes)->size());
        }
    }
    // A size field that disagrees with the file, as the lost copy left it, is seen.
    std::string wrongSize = tracks()[0].bytes;
    putSize(wrongSize, 4, formSize(wrongSize) - 1064, false, 4);
    EXPECT_FALSE(keepsTheAudioOf(wrongSize, tracks()[0].bytes));
}

// For every point where a stamping save can be stopped (a call that fails, or the program
// killed after a call), recovery in either direction leaves every track's audio whole, once,
// and nothing behind in the temporary folder: names numbered or kept.
class EveryStampingStop : public ::testing::TestWithParam<bool> {};

TEST_P(EveryStampingStop, LeavesEveryTracksAudioWhole) {
    const bool keepNames = GetParam();
    MemoryFileSystem probe;
    fill(probe);
    FaultPlanFileSystem counting(probe);
    save(counting, keepNames);
    const int calls = counting.changes();
    int cases = 0;
    for (int k = 1; k <= calls; ++k) {
        for (const bool killed : {false, true}) {
            for (const RecoveryMode mode : {RecoveryMode::Finish, RecoveryMode::Undo}) {
                SCOPED_TRACE(std::string(killed ? "killed after call " : "call fails: ") +
                             std::to_string(k) +
                             (mode == RecoveryMode::Finish ? ", finish" : ", undo"));
                MemoryFileSystem card;
                fill(card);
                FaultPlanFileSystem faulty(card);
                (killed ? faulty.plan.crashAfter : faulty.plan.failAt) = k;
                save(faulty, keepNames);

                RecoveryJob recovery(card);
                recovery.setDeviceRoot(kRoot);
                recovery.setMode(mode);
                (void)recovery.start();
                ++cases;
                EXPECT_TRUE(recovery.report().ok) << toUtf8(recovery.report().message);
                EXPECT_FALSE(card.exists(kTemporary));

                std::map<std::u16string, int> found;
                for (const auto& name : card.order(kRoot)) {
                    const std::string now = card.bytes(kRoot + name);
                    for (const Track& track : tracks()) {
                        if (keepsTheAudioOf(now, track.bytes)) {
                            ++found[track.name];
                        }
                    }
                }
                for (const Track& track : tracks()) {
                    EXPECT_EQ(found[track.name], 1) << toUtf8(track.name) << " whole in the root";
                }
                if (::testing::Test::HasFailure()) {
                    for (const auto& line : faulty.log()) {
                        std::cout << "  " << line << "\n";
                    }
                    return;
                }
            }
        }
    }
    EXPECT_GT(cases, 100);
}

INSTANTIATE_TEST_SUITE_P(StampingRecovery, EveryStampingStop, ::testing::Bool(),
                         [](const auto& info) {
                             return std::string(info.param ? "NamesKept" : "Numbered");
                         });

// A rescue copy that was damaged after it was written cannot put its track back: recovery keeps
// it, names it, and leaves the temporary folder (and the journal) in place.
TEST(StampingRecovery, ADamagedRescueCopyIsKeptAndNamed) {
    MemoryFileSystem probe;
    fill(probe);
    FaultPlanFileSystem counting(probe);
    save(counting);
    for (int k = 1; k <= counting.changes(); ++k) {
        MemoryFileSystem card;
        fill(card);
        FaultPlanFileSystem killed(card);
        killed.plan.crashAfter = k;
        save(killed);
        std::u16string copy;
        for (const auto& name : card.order(kTemporary)) {
            if (isScratchLeftover(name)) {
                copy = name;
            }
        }
        const std::u16string track = kTemporary + u"/" + scratchNameOfLeftover(copy);
        if (copy.empty() || !card.exists(track) || card.bytes(track) == tracks()[0].bytes) {
            continue;  // no copy yet, or the track not changed yet
        }
        std::string damaged = card.bytes(kTemporary + u"/" + copy);
        damaged[10] ^= 0x01;
        card.deleteFile(kTemporary + u"/" + copy);
        card.addFile(kTemporary + u"/" + copy, damaged);

        RecoveryJob recovery(card);
        recovery.setDeviceRoot(kRoot);
        recovery.setMode(RecoveryMode::Undo);
        EXPECT_FALSE(recovery.start());
        EXPECT_EQ(recovery.report().keptCopies, std::vector<std::u16string>{copy});
        EXPECT_NE(recovery.report().message.find(copy), std::u16string::npos);
        EXPECT_EQ(card.bytes(kTemporary + u"/" + copy), damaged);
        EXPECT_TRUE(hasUnfinishedSave(kRoot, card));
        return;
    }
    FAIL() << "no stop left a rescue copy beside a changed track";
}

}  // namespace
}  // namespace cuiyu::test
