#pragma once

// A figure and its reference measured in turns inside one benchmark, so that
// both see the same moments of a shared machine: measured as benchmarks of
// their own, apart in time, their ratio moved with whatever else the machine
// did meanwhile. Each iteration runs one turn of each side, the order
// changing from turn to turn; each repetition reports its own ratio, and the
// table takes the median of those.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <functional>

namespace lucor::bench {

// One side's turn: runs count operations and returns what they cost in all
// (seconds, or another measure such as a share of a core); below 0 when one
// of them failed.
using Turn = std::function<double(int count)>;

// The seconds that count runs of operation take; -1 when one returned false.
template <typename Operation>
double TimeRuns(int count, Operation operation)
{
    const auto start = std::chrono::steady_clock::now();
    for (int n = 0; n < count; ++n) {
        if (!operation())
            return -1.0;
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Runs the turns for the benchmark's iterations (figureCount operations of
// the figure, referenceCount of the reference, each turn) and sets the
// counters "figure" and "reference" (the cost of one operation) and "ratio"
// (figure / reference) of this repetition. The iteration time is that of
// both turns, for a benchmark with manual time. False, with the benchmark
// marked as failed, when a turn failed.
inline bool RunInTurns(benchmark::State& state, const Turn& figure, int figureCount, const Turn& reference,
                       int referenceCount)
{
    // Shared by every benchmark: a repetition of one iteration starts with
    // the other side than the one before.
    static std::atomic<unsigned> turns{0};
    double figureCost = 0.0;
    double referenceCost = 0.0;
    for (auto _ : state) {
        const bool figureFirst = turns++ % 2 == 0;
        double first = figureFirst ? figure(figureCount) : reference(referenceCount);
        double second = first < 0.0 ? -1.0 : figureFirst ? reference(referenceCount) : figure(figureCount);
        if (first < 0.0 || second < 0.0) {
            state.SkipWithError("a turn failed");
            return false;
        }
        figureCost += figureFirst ? first : second;
        referenceCost += figureFirst ? second : first;
        state.SetIterationTime(first + second);
    }
    const double turnCount = static_cast<double>(state.iterations());
    const double perFigure = figureCost / (turnCount * figureCount);
    const double perReference = referenceCost / (turnCount * referenceCount);
    state.counters["figure"] = perFigure;
    state.counters["reference"] = perReference;
    state.counters["ratio"] = perReference > 0.0 ? perFigure / perReference : 0.0;
    return true;
}

} // namespace lucor::bench
