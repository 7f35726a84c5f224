// A network search with many simulated controllers against its fixed
// schedule. Every search starts with an empty list (a library of its own).
#include "CBenchWorld.h"

#include <chrono>

namespace lucor::bench {

namespace {

void BM_Search(benchmark::State& state)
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
        if (found != static_cast<unsigned>(controllers)) {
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
BENCHMARK(BM_Search)
    ->Arg(1)
    ->Arg(16)
    ->Arg(64)
    ->UseManualTime()
    ->Unit(benchmark::kSecond)
    ->Iterations(1)
    ->Repetitions(5);

} // namespace

} // namespace lucor::bench
