// The list's sorts over a card of 2,000 tracks with Chinese names and sequence numbers: the
// pinyin sort (with and without opening the collation) against the column click's sort, with the
// ratios printed at the end. The window sorts on its own thread: a large card's pinyin sort
// should stay within a few milliseconds, whatever its ratio to the plain one.
//
//   sort_bench [benchmark flags]

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

#include "bench/RatioReporter.h"
#include "tracklist/PinyinSort.h"
#include "tracklist/TrackList.h"

namespace {

using cuiyu::bench::RatioReporter;

// Bird names from a few syllables, numbered as a saved card's are, in no particular order.
cuiyu::TrackList cardOf(int tracks) {
    const std::u16string syllables[] = {u"竹鸡",     u"画眉", u"八哥",        u"白头鹎", u"斑鸠",
                                        u"红嘴蓝鹊", u"鹧鸪", u"Zebra finch", u"野鸡",   u"毛鸡"};
    cuiyu::TrackList list;
    unsigned seed = 12345;
    for (int i = 0; i < tracks; ++i) {
        seed = seed * 1103515245u + 12345u;
        const std::u16string& a = syllables[(seed >> 8) % 10];
        const std::u16string& b = syllables[(seed >> 16) % 10];
        std::string number = std::to_string(i + 1);
        number.insert(0, 4 - number.size(), '0');
        const std::u16string prefix(number.begin(), number.end());
        list.append({prefix + a + b + u".mp3", a + b, b});
    }
    return list;
}

void BM_ColumnSort(benchmark::State& state) {
    const cuiyu::TrackList card = cardOf(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        cuiyu::TrackList list = card;
        list.sortByColumn(0, true);
        benchmark::DoNotOptimize(list);
    }
}

void BM_PinyinSort(benchmark::State& state) {
    const cuiyu::TrackList card = cardOf(static_cast<int>(state.range(0)));
    const cuiyu::PinyinCollationOpening opening = cuiyu::openPinyinCollation();
    if (!opening.collation) {
        state.SkipWithError("no pinyin collation");
        return;
    }
    for (auto _ : state) {
        cuiyu::TrackList list = card;
        cuiyu::sortByPinyin(list, *opening.collation, 0, true);
        benchmark::DoNotOptimize(list);
    }
}

// What a menu entry does: the collation opened afresh for each sort.
void BM_PinyinSortOpening(benchmark::State& state) {
    const cuiyu::TrackList card = cardOf(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        cuiyu::TrackList list = card;
        benchmark::DoNotOptimize(cuiyu::sortByPinyin(list, 0, true));
    }
}

BENCHMARK(BM_ColumnSort)->Arg(2000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PinyinSort)->Arg(2000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PinyinSortOpening)->Arg(2000)->Unit(benchmark::kMillisecond);

void printRatio(const RatioReporter& reporter, const std::string& ours, const std::string& base) {
    const auto* a = reporter.run(ours);
    const auto* b = reporter.run(base);
    if (a == nullptr || b == nullptr) {
        std::printf("%s / %s: not available\n", ours.c_str(), base.c_str());
        return;
    }
    std::printf("%s / %s = %.2f CPU\n", ours.c_str(), base.c_str(),
                a->GetAdjustedCPUTime() / b->GetAdjustedCPUTime());
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    printRatio(reporter, "BM_PinyinSort/2000", "BM_ColumnSort/2000");
    printRatio(reporter, "BM_PinyinSortOpening/2000", "BM_ColumnSort/2000");
    return 0;
}
