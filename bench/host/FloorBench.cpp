// The range value getter's floor: the same exported shape from a library
// built for the benchmark alone, called the same way.
#include "floor/FloorGetter.h"

#include <benchmark/benchmark.h>

namespace lucor::bench {

namespace {

void BM_FloorGetValue(benchmark::State& state)
{
    lucor_bench_FloorValue* value = lucor_bench_FloorValue_Get();
    for (auto _ : state) {
        benchmark::DoNotOptimize(value);
        benchmark::DoNotOptimize(lucor_bench_FloorValue_GetValue(value));
    }
}
BENCHMARK(BM_FloorGetValue);

} // namespace

} // namespace lucor::bench
