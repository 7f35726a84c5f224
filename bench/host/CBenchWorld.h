#pragma once

// What the host benchmarks run against: simulated network controllers on
// loopback addresses of the private namespace, found by a real search and
// connected through the library's exported functions, as a host does it.
#include "simulator/CSimulator.h"

#include <benchmark/benchmark.h>
#include <lucor/LucorSDK.h>

#include <memory>
#include <string>
#include <vector>

namespace lucor::bench {

// The benchmarks of one controller use the first of these; the others stay
// connected and idle, as on a line.
constexpr int WORLD_CONTROLLERS = 32;

// Simulated network controller n of a benchmark listens on this address,
// on the link of vb0: the first 64 at 10.231.0.64 on, the others from
// 10.231.1.0 on (scripts/bench widens the link to 10.231.0.0/22 and makes
// 10.231.0.64/26 and 10.231.1.0 to 10.231.2.255 local there).
constexpr int FIRST_RANGE_CONTROLLERS = 64;
QString ControllerAddress(int n);
// A simulator with this many network controllers, started.
std::unique_ptr<sim::CSimulator> StartSimulator(int controllers);

class CBenchWorld
{
public:
    // Simulator, library, search, connect, and one read-all each, so that
    // every later read-all finds the lighthead it already holds.
    explicit CBenchWorld(int controllers);
    ~CBenchWorld();
    CBenchWorld(const CBenchWorld&) = delete;
    CBenchWorld& operator=(const CBenchWorld&) = delete;

    int Size() const { return static_cast<int>(m_controllers.size()); }
    lucor_ILuController* Controller(int index) const { return m_controllers[static_cast<size_t>(index)]; }
    sim::CSimulator& Simulator() { return *m_simulator; }

private:
    // An error text, empty on success.
    std::string ConnectAll(int controllers);

    std::unique_ptr<sim::CSimulator> m_simulator;
    std::vector<lucor_ILuController*> m_controllers;
};

// The world with this many controllers, made afresh when the last one asked
// for had another size (one simulator at a time can hold the search port).
CBenchWorld& World(int controllers);
// The same, or null with the benchmark marked as failed.
CBenchWorld* WorldFor(benchmark::State& state, int controllers);
// Ends the world, so that a benchmark can start a simulator of its own.
void EndWorld();

// How a benchmark of whole searches runs: one search an iteration, timed by
// the benchmark, in seconds, five repetitions (a search takes most of one).
void OneSearchAnIteration(benchmark::internal::Benchmark* run);

// Begin and wait, as a host does when it waits for the result.
bool Transact(lucor_ILuController* controller, int type);

} // namespace lucor::bench
