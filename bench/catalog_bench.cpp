// Catalogue lookups over 65535 records by index, by ID and by name, each
// hitting the last record and missing, beside a loop that only reads the
// first name byte of every record. Counter speed_vs_first_byte_loop: the
// loop's time over the lookup's.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <stdexcept>
#include <vector>

#include "adlib.h"
#include "bench_files.h"
#include "paired_timing.h"

namespace adlib_bench {
namespace {

constexpr std::size_t kRecordBytes = 290;
constexpr std::size_t kNameOffset = 2;

// The yardstick: the least a scan of every record can do.
void FirstByteLoop() {
    const std::vector<std::uint8_t>& image = LoadBenchCatalogue();
    const std::uint8_t* records = image.data() + 2;
    unsigned sum = 0;
    for (std::size_t i = 0; i < kCatalogueRecords; ++i) sum += records[i * kRecordBytes + kNameOffset];
    benchmark::DoNotOptimize(sum);
}

template <typename Lookup>
void LookupBesideLoop(benchmark::State& state, std::int32_t expectFound, Lookup lookup) {
    LoadBenchCatalogue();
    AudioItemRecord item{};
    RunPaired(
        state, "speed_vs_first_byte_loop",
        [&] {
            if (lookup(&item) != expectFound) throw std::runtime_error("lookup gave the wrong answer");
            benchmark::DoNotOptimize(item);
        },
        FirstByteLoop);
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kCatalogueRecords);
}

void BM_ByIndexLast(benchmark::State& state) {
    LoadBenchCatalogue();
    AudioItemRecord item{};
    for (auto _ : state) {
        benchmark::DoNotOptimize(ADLIB_GetAudioItem(kCatalogueRecords - 1, &item));
        benchmark::DoNotOptimize(item);
    }
}
void BM_ByIdLast(benchmark::State& state) {
    LookupBesideLoop(state, 1, [](AudioItemRecord* item) { return ADLIB_GetAudioItemByID(65534, item); });
}
void BM_ByIdMiss(benchmark::State& state) {
    LookupBesideLoop(state, 0, [](AudioItemRecord* item) { return ADLIB_GetAudioItemByID(65535, item); });
}
void BM_ByNameLast(benchmark::State& state) {
    LookupBesideLoop(state, 1, [](AudioItemRecord* item) { return ADLIB_GetAudioItemByName("ITEM_65534", item); });
}
// A miss that differs from every name in its first byte, and one that
// shares the six-byte "item_" prefix with every name.
void BM_ByNameMiss(benchmark::State& state) {
    LookupBesideLoop(state, 0, [](AudioItemRecord* item) { return ADLIB_GetAudioItemByName("missing", item); });
}
void BM_ByNameMissSharedPrefix(benchmark::State& state) {
    LookupBesideLoop(state, 0, [](AudioItemRecord* item) { return ADLIB_GetAudioItemByName("item_99999", item); });
}
void BM_FirstByteLoop(benchmark::State& state) {
    LoadBenchCatalogue();
    for (auto _ : state) FirstByteLoop();
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kCatalogueRecords);
}

BENCHMARK(BM_ByIndexLast)->Name("Catalogue/by-index/last");
BENCHMARK(BM_ByIdLast)->Name("Catalogue/by-id/last")->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ByIdMiss)->Name("Catalogue/by-id/miss")->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ByNameLast)->Name("Catalogue/by-name/last")->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ByNameMiss)->Name("Catalogue/by-name/miss")->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ByNameMissSharedPrefix)->Name("Catalogue/by-name/miss-shared-prefix")->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FirstByteLoop)->Name("Catalogue/first-name-byte-loop")->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace adlib_bench
