// The save of a whole card (save --recursive: 50 folders of 40 MP3 files under one root)
// against the same 50 folders saved one by one, with the ratios printed at the end (target: the
// whole card at most 1.2 times the sum of the single saves). The whole card does more: its root
// is a save of its own too, placing the 50 folder entries. Twice: through the command line on a
// folder (default /dev/shm, a tmpfs), listing and tags included, and through the core alone on
// the in-memory FAT model of the tests, where the order holds and the job's own work shows.
//
//   card_save_bench [benchmark flags] [folder]

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "bench/RatioReporter.h"
#include "cli/CommandLine.h"
#include "orderwriter/CardSave.h"
#include "orderwriter/SaveJob.h"
#include "platform/CodePage.h"
#include "platform/Text.h"
#include "tests/support/MemoryFileSystem.h"
#include "tracklist/Listing.h"
#include "tracklist/TagReader.h"

namespace {

namespace fs = std::filesystem;
using cuiyu::bench::RatioReporter;

constexpr int kFolders = 50;
constexpr int kTracks = 40;

fs::path g_folder;

std::string folderName(int i) {
    return "鸟鸣" + std::to_string(i);
}

std::string trackBytes(int folder, int track) {
    std::string tag = "TAG";
    const auto field = [&tag](const std::string& text, std::size_t size) {
        tag += text.substr(0, size) + std::string(size - std::min(size, text.size()), '\0');
    };
    field(cuiyu::ansiEncode(u"竹鸡叫声" + cuiyu::toText(folder * kTracks + track)), 30);
    field(cuiyu::ansiEncode(u"山野录音"), 30);
    field("", 30);
    field("2024", 4);
    field("", 30);
    tag += '\x0C';
    return std::string(4096, '\x55') + tag;
}

fs::path card() {
    return g_folder / "cuiyu-bench-whole-card";
}

// The card, each folder saved once already, so that every later save gives every file the name
// it has.
void makeCard() {
    fs::remove_all(card());
    for (int f = 0; f < kFolders; ++f) {
        const fs::path folder = card() / folderName(f);
        fs::create_directories(folder);
        for (int t = 0; t < kTracks; ++t) {
            std::ofstream(folder / ("竹鸡" + std::to_string(t) + ".mp3"), std::ios::binary)
                << trackBytes(f, t);
        }
    }
    std::ostringstream out, err;
    (void)cuiyu::cli::run({"save", card().string(), "--recursive", "--yes"}, out, err);
}

bool savedWell(int code) {
    return code == cuiyu::cli::kExitOk || code == cuiyu::cli::kExitOrderNotKept;
}

void BM_WholeCard(benchmark::State& state) {
    for (auto _ : state) {
        std::ostringstream out, err;
        if (!savedWell(
                cuiyu::cli::run({"save", card().string(), "--recursive", "--yes"}, out, err))) {
            state.SkipWithError(err.str().c_str());
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * kFolders * kTracks);
}

void BM_FolderByFolder(benchmark::State& state) {
    for (auto _ : state) {
        for (int f = 0; f < kFolders; ++f) {
            std::ostringstream out, err;
            if (!savedWell(cuiyu::cli::run({"save", (card() / folderName(f)).string(), "--yes"},
                                           out, err))) {
                state.SkipWithError(err.str().c_str());
                return;
            }
        }
    }
    state.SetItemsProcessed(state.iterations() * kFolders * kTracks);
}

// The same through the core on the FAT model: rows read outside the timing in both.
const std::u16string kModelRoot = u"/card/";

void fillModel(cuiyu::test::MemoryFileSystem& fs) {
    for (int f = 0; f < kFolders; ++f) {
        for (int t = 0; t < kTracks; ++t) {
            fs.addFile(
                kModelRoot + cuiyu::fromUtf8(folderName(f)) + u"/竹鸡" + cuiyu::toText(t) + u".mp3",
                "audio");
        }
    }
}

std::vector<cuiyu::TrackRow> rowsOf(cuiyu::test::MemoryFileSystem& fs,
                                    const std::u16string& folder) {
    cuiyu::TrackList list;
    cuiyu::OwnTagReader tags(fs);
    cuiyu::filelists(folder, list, tags, fs);
    return list.rows();
}

void BM_WholeCardOnFatModel(benchmark::State& state) {
    cuiyu::test::MemoryFileSystem fs;
    fillModel(fs);
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<cuiyu::FolderToSave> folders;
        for (const auto& folder : cuiyu::cardFolders(fs, kModelRoot).folders) {
            folders.push_back({folder.path, rowsOf(fs, folder.path), folder.subFolders});
        }
        cuiyu::CardSave save(fs);
        save.setFolders(std::move(folders));
        state.ResumeTiming();
        if (!save.start()) {
            state.SkipWithError("the whole card was not verified");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * kFolders * kTracks);
}

void BM_FolderByFolderOnFatModel(benchmark::State& state) {
    cuiyu::test::MemoryFileSystem fs;
    fillModel(fs);
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<cuiyu::SaveJob> jobs;
        for (int f = 0; f < kFolders; ++f) {
            const std::u16string folder = kModelRoot + cuiyu::fromUtf8(folderName(f)) + u"/";
            cuiyu::SaveJob job(fs);
            job.setDeviceRoot(folder);
            job.setRows(rowsOf(fs, folder));
            jobs.push_back(std::move(job));
        }
        state.ResumeTiming();
        for (auto& job : jobs) {
            if (!job.start()) {
                state.SkipWithError(cuiyu::toUtf8(job.report().message).c_str());
                return;
            }
        }
    }
    state.SetItemsProcessed(state.iterations() * kFolders * kTracks);
}

BENCHMARK(BM_WholeCardOnFatModel)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FolderByFolderOnFatModel)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WholeCard)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FolderByFolder)->Unit(benchmark::kMillisecond);

void printRatio(const RatioReporter& reporter, const std::string& ours, const std::string& sum) {
    const auto* a = reporter.run(ours);
    const auto* b = reporter.run(sum);
    if (a == nullptr || b == nullptr) {
        std::printf("%s / %s: not available\n", ours.c_str(), sum.c_str());
        return;
    }
    std::printf("%s / %s = %.2f real, %.2f CPU (target <= 1.2)\n", ours.c_str(), sum.c_str(),
                a->GetAdjustedRealTime() / b->GetAdjustedRealTime(),
                a->GetAdjustedCPUTime() / b->GetAdjustedCPUTime());
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    g_folder = argc > 1 ? fs::path(argv[1]) : fs::path("/dev/shm");
    makeCard();
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    fs::remove_all(card());
    std::printf("folder: %s; %d folders of %d tracks\n", g_folder.string().c_str(), kFolders,
                kTracks);
    printRatio(reporter, "BM_WholeCardOnFatModel", "BM_FolderByFolderOnFatModel");
    printRatio(reporter, "BM_WholeCard", "BM_FolderByFolder");
    return 0;
}
