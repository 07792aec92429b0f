// cuiyu-order's two costly commands against the least a program could do for the same result,
// one after the other in one run, with the ratios printed at the end:
//   list of 1,000 and 10,000 MP3 files against reading the folder and each file's last 128 bytes
//   (target: at most 1.5 times as long);
//   the save job over 1,000 files against the bare loop of its renames, into the temporary folder
//   and back (target: at most 1.3 times as long), on the in-memory FAT model of the tests (slot
//   directories, a Linux driver's placement), where the order holds and the job's own work shows,
//   and on the folder, where tmpfs keeps no order, so that the job's repair tries its utmost;
//   the journal's fingerprints of 1,000 tracks of 256 KiB against their reads alone (64 KiB from
//   each end of each track).
//
//   cuiyu_order_bench [benchmark flags] [folder]   (default: /dev/shm, a tmpfs)

#include <benchmark/benchmark.h>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "bench/RatioReporter.h"
#include "cli/CommandLine.h"
#include "orderwriter/SaveJob.h"
#include "orderwriter/TrackFingerprint.h"
#include "platform/CodePage.h"
#include "platform/Text.h"
#include "tests/support/MemoryFileSystem.h"
#include "tracklist/Listing.h"
#include "tracklist/TagReader.h"

namespace {

namespace fs = std::filesystem;
using cuiyu::bench::RatioReporter;

fs::path g_folder;

fs::path cardFolder(int files) {
    return g_folder / ("cuiyu-bench-card-" + std::to_string(files));
}

void makeCard(int files);
std::set<int> g_cardsMade;

// The card of that many files, made on first use (outside any timing), so that a filtered run
// on a slow volume makes only the cards it needs.
fs::path cardOf(int files) {
    if (g_cardsMade.insert(files).second) {
        makeCard(files);
    }
    return cardFolder(files);
}

// `files` MP3 files of 4 KiB audio each with an ID3v1 tag whose title and artist are Chinese.
void makeCard(int files) {
    const fs::path card = cardFolder(files);
    fs::remove_all(card);
    fs::create_directories(card);
    const std::string audio(4096, '\x55');
    for (int i = 0; i < files; ++i) {
        std::string tag = "TAG";
        const auto field = [&tag](const std::string& text, std::size_t size) {
            tag += text.substr(0, size) + std::string(size - std::min(size, text.size()), '\0');
        };
        field(cuiyu::ansiEncode(u"竹鸡叫声" + cuiyu::toText(i)), 30);
        field(cuiyu::ansiEncode(u"山野录音"), 30);
        field("", 30);
        field("2024", 4);
        field("", 30);
        tag += '\x0C';
        std::ofstream(card / ("竹鸡" + std::to_string(i) + ".mp3"), std::ios::binary)
            << audio << tag;
    }
}

void BM_List(benchmark::State& state) {
    const std::string card = cardOf(static_cast<int>(state.range(0))).string();
    for (auto _ : state) {
        std::ostringstream out, err;
        if (cuiyu::cli::run({"list", card}, out, err) != 0) {
            state.SkipWithError("list failed");
            break;
        }
        benchmark::DoNotOptimize(out.str().size());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// The least a listing must do: read the folder, and each file's last 128 bytes.
void BM_ReadFolderAndTails(benchmark::State& state) {
    const std::string card = cardOf(static_cast<int>(state.range(0))).string() + "/";
    for (auto _ : state) {
        DIR* dir = ::opendir(card.c_str());
        std::size_t bytes = 0;
        while (const dirent* entry = ::readdir(dir)) {
            if (entry->d_name[0] == '.') {
                continue;
            }
            const int fd = ::open((card + entry->d_name).c_str(), O_RDONLY | O_CLOEXEC);
            struct stat st {};
            char tail[128];
            if (fd >= 0 && ::fstat(fd, &st) == 0 && st.st_size >= 128) {
                bytes += static_cast<std::size_t>(::pread(fd, tail, sizeof tail, st.st_size - 128));
            }
            ::close(fd);
        }
        ::closedir(dir);
        benchmark::DoNotOptimize(bytes);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// Each save gives the files the names they already have (the sequence number replaces the
// leading one), so the card stays the same from one iteration to the next.
void BM_SaveJob(benchmark::State& state) {
    const std::u16string root =
        cuiyu::fromUtf8(cardOf(static_cast<int>(state.range(0))).string() + "/");
    for (auto _ : state) {
        state.PauseTiming();
        cuiyu::TrackList list;
        cuiyu::OwnTagReader tags;
        cuiyu::filelists(root, list, tags);
        cuiyu::SaveJob job;
        job.setDeviceRoot(root);
        job.setRows(list.rows());
        state.ResumeTiming();
        if (!job.start() && job.report().outcome != cuiyu::SaveOutcome::OrderNotKept) {
            state.SkipWithError(cuiyu::toUtf8(job.report().message).c_str());
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// The renames a save cannot do without: every file into the temporary folder and back.
void BM_RenameLoop(benchmark::State& state) {
    const fs::path card = cardOf(static_cast<int>(state.range(0)));
    const std::string root = card.string() + "/";
    const std::string temporary = root + "cytempfile/";
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<std::string> names;
        DIR* dir = ::opendir(root.c_str());
        while (const dirent* entry = ::readdir(dir)) {
            if (entry->d_name[0] != '.' && entry->d_type == DT_REG) {
                names.emplace_back(entry->d_name);
            }
        }
        ::closedir(dir);
        state.ResumeTiming();
        ::mkdir(temporary.c_str(), 0777);
        for (const auto& name : names) {
            ::rename((root + name).c_str(), (temporary + name).c_str());
        }
        for (const auto& name : names) {
            ::rename((temporary + name).c_str(), (root + name).c_str());
        }
        ::rmdir(temporary.c_str());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// 1,000 tracks of 256 KiB each (made on first use): longer than both fingerprint spans together.
fs::path longTrackCard() {
    const fs::path card = g_folder / "cuiyu-bench-long-tracks";
    if (!fs::exists(card)) {
        fs::create_directories(card);
        std::string audio(256 * 1024, '\0');
        for (std::size_t i = 0; i < audio.size(); ++i) {
            audio[i] = static_cast<char>(i * 131 + i / 4096);
        }
        for (int i = 0; i < 1000; ++i) {
            audio[static_cast<std::size_t>(i)] ^= '\x5A';  // no two tracks alike
            std::ofstream(card / ("竹鸡" + std::to_string(i) + ".mp3"), std::ios::binary) << audio;
        }
    }
    return card;
}

// What the save's journal records of each track: size and the checksums of 64 KiB at each end.
void BM_Fingerprints(benchmark::State& state) {
    const fs::path card = longTrackCard();
    std::vector<std::u16string> paths;
    for (const auto& entry : fs::directory_iterator(card)) {
        paths.push_back(cuiyu::fromUtf8(entry.path().string()));
    }
    cuiyu::FileSystem& files = cuiyu::nativeFileSystem();
    for (auto _ : state) {
        std::uint32_t mixed = 0;
        for (const auto& path : paths) {
            mixed ^= cuiyu::fingerprintOf(files, path).value_or(cuiyu::TrackFingerprint{}).head;
        }
        benchmark::DoNotOptimize(mixed);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(paths.size()));
}

// Their reads alone: each track opened, 64 KiB read from its start and from its end.
void BM_HeadAndTailReads(benchmark::State& state) {
    const fs::path card = longTrackCard();
    std::vector<std::string> paths;
    for (const auto& entry : fs::directory_iterator(card)) {
        paths.push_back(entry.path().string());
    }
    std::vector<char> buffer(64 * 1024);
    for (auto _ : state) {
        std::size_t bytes = 0;
        for (const auto& path : paths) {
            const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
            struct stat st {};
            if (fd >= 0 && ::fstat(fd, &st) == 0) {
                const auto span = static_cast<std::size_t>(
                    std::min<off_t>(st.st_size, static_cast<off_t>(buffer.size())));
                bytes += static_cast<std::size_t>(::pread(fd, buffer.data(), span, 0));
                bytes += static_cast<std::size_t>(
                    ::pread(fd, buffer.data(), span, st.st_size - static_cast<off_t>(span)));
            }
            ::close(fd);
        }
        benchmark::DoNotOptimize(bytes);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(paths.size()));
}

// The same two on the in-memory FAT model.
const std::u16string kModelRoot = u"/card/";

void fillModel(cuiyu::test::MemoryFileSystem& fs, int files) {
    for (int i = 0; i < files; ++i) {
        fs.addFile(kModelRoot + u"竹鸡" + cuiyu::toText(i) + u".mp3", "audio");
    }
}

void BM_SaveJobOnFatModel(benchmark::State& state) {
    cuiyu::test::MemoryFileSystem fs;
    fillModel(fs, static_cast<int>(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        cuiyu::TrackList list;
        cuiyu::OwnTagReader tags(fs);
        cuiyu::filelists(kModelRoot, list, tags, fs);
        cuiyu::SaveJob job(fs);
        job.setDeviceRoot(kModelRoot);
        job.setRows(list.rows());
        state.ResumeTiming();
        if (!job.start()) {
            state.SkipWithError(cuiyu::toUtf8(job.report().message).c_str());
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_RenameLoopOnFatModel(benchmark::State& state) {
    cuiyu::test::MemoryFileSystem fs;
    fillModel(fs, static_cast<int>(state.range(0)));
    const std::u16string temporary = kModelRoot + u"cytempfile/";
    for (auto _ : state) {
        state.PauseTiming();
        const std::vector<std::u16string> names =
            fs.findFiles(kModelRoot).value_or(std::vector<std::u16string>{});
        state.ResumeTiming();
        fs.createFolder(temporary);
        for (const auto& name : names) {
            fs.moveFile(kModelRoot + name, temporary + name);
        }
        for (const auto& name : names) {
            fs.moveFile(temporary + name, kModelRoot + name);
        }
        fs.removeFolder(temporary);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

BENCHMARK(BM_List)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadFolderAndTails)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveJobOnFatModel)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenameLoopOnFatModel)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveJob)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenameLoop)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Fingerprints)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HeadAndTailReads)->Unit(benchmark::kMillisecond);

// Both ratios: on a machine that others share the real times wander; the CPU times (system time
// included, which is most of these commands) hold better.
void printRatio(const RatioReporter& reporter, const std::string& ours, const std::string& least,
                const char* target) {
    const auto* a = reporter.run(ours);
    const auto* b = reporter.run(least);
    if (a == nullptr || b == nullptr) {
        std::printf("%s / %s: not available\n", ours.c_str(), least.c_str());
        return;
    }
    std::printf("%s / %s = %.2f real, %.2f CPU (target <= %s)\n", ours.c_str(), least.c_str(),
                a->GetAdjustedRealTime() / b->GetAdjustedRealTime(),
                a->GetAdjustedCPUTime() / b->GetAdjustedCPUTime(), target);
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    g_folder = argc > 1 ? fs::path(argv[1]) : fs::path("/dev/shm");
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (const int files : g_cardsMade) {
        fs::remove_all(cardFolder(files));
    }
    fs::remove_all(g_folder / "cuiyu-bench-long-tracks");
    std::printf("folder: %s\n", g_folder.string().c_str());
    printRatio(reporter, "BM_List/1000", "BM_ReadFolderAndTails/1000", "1.5");
    printRatio(reporter, "BM_List/10000", "BM_ReadFolderAndTails/10000", "1.5");
    printRatio(reporter, "BM_SaveJobOnFatModel/1000", "BM_RenameLoopOnFatModel/1000", "1.3");
    printRatio(reporter, "BM_SaveJob/1000", "BM_RenameLoop/1000", "1.3; tmpfs keeps no order");
    printRatio(reporter, "BM_Fingerprints", "BM_HeadAndTailReads",
               "none: the checksums over the reads");
    return 0;
}
