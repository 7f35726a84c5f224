// A network search with many simulated controllers against its fixed
// schedule. Every search starts with an empty list (a library of its own).
// The burst: hundreds of controllers answering every request at once, in
// the same order each time, beyond what a socket's default buffer holds;
// the controllers it listed are the figure there.
#include "CBenchWorld.h"

#include <chrono>

namespace lucor::bench {

namespace {

// every: a search that lists fewer than all fails the benchmark.
void RunSearches(benchmark::State& state, bool every)
{
    EndWorld();
    const int controllers = static_cast<int>(state.range(0));
    std::unique_ptr<sim::CSimulator> simulator;
    try {
        simulator = StartSimulator(controllers);
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
        return;
    }
    for (auto _ : state) {
        lucor_InitLucorAPI();
        lucor_ILucorAPI* api = lucor_GetLucorAPI();
        const auto start = std::chrono::steady_clock::now();
        lucor_ILucorAPI_FindControllers(api, LUCOR_CONNECTION_NETWORK, "NWLUX");
        const auto end = std::chrono::steady_clock::now();
        lucor_ILuController** list = nullptr;
        unsigned found = 0;
        lucor_ILucorAPI_GetAllControllers(api, &list, &found);
        lucor_ExitLucorAPI();
        state.counters["listed"] = found;
        state.counters["answering"] = controllers;
        if (every && found != static_cast<unsigned>(controllers)) {
            state.SkipWithError("the search did not find every controller");
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        // Each request is answered by every controller: what the search had to sort out.
        state.counters["requests"] = simulator->ReceivedDatagrams().size();
        simulator->ClearReceived();
    }
    simulator->Stop();
}

void BM_Search(benchmark::State& state)
{
    RunSearches(state, true);
}
BENCHMARK(BM_Search)
    ->Arg(1)
    ->Arg(16)
    ->Arg(64)
    ->Apply(OneSearchAnIteration);

void BM_SearchBurst(benchmark::State& state)
{
    RunSearches(state, false);
}
BENCHMARK(BM_SearchBurst)
    ->Arg(256)
    ->Arg(500)
    ->Apply(OneSearchAnIteration);

} // namespace

} // namespace lucor::bench
