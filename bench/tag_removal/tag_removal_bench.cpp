// Removing a 10-byte ID3v2 tag from the front of a 20 MB file rewrites the whole file; this
// measures that against `cp` of the same file on the same file system, one after the other in
// one run, and prints the throughput ratio (target: at least 0.8). The removal puts its new file
// on the medium (fsync) before it takes the original's place, which `cp` does not do, so the ratio
// against `cp` followed by an fsync of the copy is printed as well.
//
//   tag_removal_bench [benchmark flags] [folder]   (default folder: the current one)

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "bench/RatioReporter.h"
#include "platform/Text.h"
#include "tags/id3v2/ID3v2Library.h"

using namespace cuiyu::id3v2;

extern char** environ;

namespace {

namespace fs = std::filesystem;
using cuiyu::bench::RatioReporter;

constexpr std::size_t kAudioSize = 20 * 1024 * 1024;

fs::path g_folder;

fs::path masterFile() {
    return g_folder / "cuiyu-bench-master.mp3";
}

void makeMaster() {
    std::vector<char> bytes(10 + kAudioSize);
    const char header[10] = {'I', 'D', '3', 4, 0, 0, 0, 0, 0, 0};  // a tag of size 0
    std::copy(header, header + 10, bytes.begin());
    std::mt19937 random(42);
    for (std::size_t i = 10; i < bytes.size(); ++i) {
        bytes[i] = static_cast<char>(random());
    }
    std::ofstream(masterFile(), std::ios::binary)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

bool runCp(const fs::path& from, const fs::path& to) {
    std::string source = from.string();
    std::string target = to.string();
    char cp[] = "cp";
    char* argv[] = {cp, source.data(), target.data(), nullptr};
    pid_t pid = 0;
    if (::posix_spawnp(&pid, "cp", nullptr, nullptr, argv, environ) != 0) {
        return false;
    }
    int status = 0;
    return ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool syncFile(const fs::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY);
    const bool synced = fd >= 0 && ::fsync(fd) == 0;
    if (fd >= 0) {
        ::close(fd);
    }
    return synced;
}

void BM_ID3v2RemoveTag(benchmark::State& state) {
    const fs::path work = g_folder / "cuiyu-bench-work.mp3";
    const std::u16string name = cuiyu::fromUtf8(work.string());
    for (auto _ : state) {
        state.PauseTiming();
        fs::copy_file(masterFile(), work, fs::copy_options::overwrite_existing);
        syncFile(work);  // so that writing back the fresh copy does not fall into the timing
        state.ResumeTiming();
        if (ID3v2RemoveTag(name) != ID3V2LIBRARY_SUCCESS) {
            state.SkipWithError("removal failed");
            break;
        }
    }
    fs::remove(work);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kAudioSize));
}

// `cp` followed by an fsync of the copy: the same durability the removal gives its new file.
void BM_CpAndFsync(benchmark::State& state) {
    const fs::path copy = g_folder / "cuiyu-bench-copy.mp3";
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove(copy);
        state.ResumeTiming();
        if (!runCp(masterFile(), copy) || !syncFile(copy)) {
            state.SkipWithError("cp or fsync failed");
            break;
        }
    }
    fs::remove(copy);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * (kAudioSize + 10)));
}

void BM_Cp(benchmark::State& state) {
    const fs::path copy = g_folder / "cuiyu-bench-copy.mp3";
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove(copy);
        state.ResumeTiming();
        if (!runCp(masterFile(), copy)) {
            state.SkipWithError("cp failed");
            break;
        }
    }
    fs::remove(copy);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * (kAudioSize + 10)));
}

BENCHMARK(BM_ID3v2RemoveTag)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);
BENCHMARK(BM_Cp)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);
BENCHMARK(BM_CpAndFsync)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);

// A run's bytes per second, when it counted them.
std::optional<double> throughput(const RatioReporter& reporter, const std::string& function) {
    const auto* run = reporter.function(function);
    if (run == nullptr) {
        return std::nullopt;
    }
    const auto bytes = run->counters.find("bytes_per_second");
    if (bytes == run->counters.end()) {
        return std::nullopt;
    }
    return bytes->second.value;
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    g_folder = argc > 1 ? fs::path(argv[1]) : fs::current_path();
    makeMaster();
    syncFile(masterFile());
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    fs::remove(masterFile());
    const auto removal = throughput(reporter, "BM_ID3v2RemoveTag");
    const auto cp = throughput(reporter, "BM_Cp");
    if (!removal || !cp) {
        std::printf("ratio not available\n");
        return 1;
    }
    std::printf("folder: %s\nID3v2RemoveTag throughput / cp throughput = %.2f (target >= 0.80)\n",
                g_folder.string().c_str(), *removal / *cp);
    if (const auto synced = throughput(reporter, "BM_CpAndFsync")) {
        std::printf("ID3v2RemoveTag throughput / (cp + fsync) throughput = %.2f\n",
                    *removal / *synced);
    }
    return 0;
}
