// Times an operation together with the yardstick it is judged against, both
// in every iteration, so that the two meet the same caches and clock speed.
// The benchmark's own time is that of `ours`; the counter `name` is the
// yardstick's time divided by ours: 1.0 is as fast, 0.5 half as fast.
#ifndef ADLIB_BENCH_PAIRED_TIMING_H
#define ADLIB_BENCH_PAIRED_TIMING_H

#include <benchmark/benchmark.h>

#include <chrono>

namespace adlib_bench {

template <typename Ours, typename Yardstick>
void RunPaired(benchmark::State& state, const char* name, Ours ours, Yardstick yardstick) {
    using Clock = std::chrono::steady_clock;
    double oursTotal = 0;
    double yardstickTotal = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        ours();
        const auto middle = Clock::now();
        yardstick();
        const auto end = Clock::now();
        const double oursSeconds = std::chrono::duration<double>(middle - start).count();
        state.SetIterationTime(oursSeconds);
        oursTotal += oursSeconds;
        yardstickTotal += std::chrono::duration<double>(end - middle).count();
    }
    if (oursTotal > 0) state.counters[name] = yardstickTotal / oursTotal;
}

}  // namespace adlib_bench

#endif
