// G.711 block expansion per law and path, 16 Ki codes (64 KiB out, in
// cache) and 4 Mi codes (16 MiB out), beside memcpy of the same output
// size. Counter speed_vs_memcpy: memcpy's time over the expansion's.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "audio/g711.h"
#include "audio/g711_paths.h"
#include "bench_files.h"
#include "paired_timing.h"

namespace adlib_bench {
namespace {

// Each code becomes four output bytes, so a range of 16384 codes fills 65536 bytes. All buffers
// are built before RunPaired, which keeps their allocation out of both timings.
void ExpandBeside(benchmark::State& state, adlib::BlockExpander expand) {
    const auto n = static_cast<std::int32_t>(state.range(0));
    const std::vector<std::uint8_t> codes = SpeechLikeCodes(static_cast<std::size_t>(n));
    const std::size_t outBytes = 4 * static_cast<std::size_t>(n);
    // The non-zero fill writes every byte, so the pages are already touched when timing starts.
    std::vector<unsigned char> out(outBytes, 1);
    std::vector<unsigned char> copySource(outBytes, 2);
    RunPaired(
        state, "speed_vs_memcpy",
        [&] {
            expand(codes.data(), n, out.data());
            // Makes the compiler treat the output as read; otherwise it could drop stores nobody
            // uses.
            benchmark::ClobberMemory();
        },
        [&] {
            std::memcpy(out.data(), copySource.data(), outBytes);
            benchmark::ClobberMemory();
        });
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * outBytes));
}

// Times memcpy alone with the library's ordinary loop timing, so it is registered without
// UseManualTime.
void Memcpy(benchmark::State& state) {
    const std::size_t outBytes = 4 * static_cast<std::size_t>(state.range(0));
    std::vector<unsigned char> out(outBytes, 1);
    std::vector<unsigned char> source(outBytes, 2);
    for (auto _ : state) {
        std::memcpy(out.data(), source.data(), outBytes);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * outBytes));
}

constexpr std::int64_t kInCache = 16 * 1024;
constexpr std::int64_t kLarge = 4 * 1024 * 1024;

// Registration happens at run time because the list of paths depends on the processor; only the
// first `count` entries of `paths` are used.
int RegisterExpansionBenchmarks() {
    adlib::ExpansionPath paths[adlib::kMaxExpansionPaths];
    const int count = adlib::ListExpansionPaths(adlib::ReadProcessorFeatures(), paths);
    struct Named {
        std::string name;
        adlib::BlockExpander expand;
    };
    std::vector<Named> expanders;
    for (int i = 0; i < count; ++i) {
        expanders.push_back({std::string("Expand/mu-law/") + paths[i].name, paths[i].muLaw});
        expanders.push_back({std::string("Expand/A-law/") + paths[i].name, paths[i].aLaw});
    }
    // What the library itself runs on this processor.
    expanders.push_back({"Expand/mu-law/chosen", adlib::ExpandMuLawBlock});
    expanders.push_back({"Expand/A-law/chosen", adlib::ExpandALawBlock});
    for (const Named& e : expanders) {
        // Copied so that the lambda holds the pointer itself: `expanders` is gone by the time the
        // benchmarks run.
        const adlib::BlockExpander expand = e.expand;
        // RunPaired reports through SetIterationTime, hence UseManualTime; without it memcpy's
        // share would count as expansion time.
        benchmark::RegisterBenchmark(e.name.c_str(), [expand](benchmark::State& s) { ExpandBeside(s, expand); })
            ->Arg(kInCache)
            ->Arg(kLarge)
            ->UseManualTime();
    }
    benchmark::RegisterBenchmark("Expand/memcpy-same-output", Memcpy)->Arg(kInCache)->Arg(kLarge);
    return 0;
}

// Initialising this constant is what runs the registration, before main begins; the returned 0
// only serves as its value.
const int registered = RegisterExpansionBenchmarks();

}  // namespace
}  // namespace adlib_bench
