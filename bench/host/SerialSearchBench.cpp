// A serial search over pseudo-terminals whose ports send what no controller
// sends (noise, a line that never ends, noise after the probe's answer), in
// turns with the same search over quiet ports: the search keeps its
// schedule. Every search starts with an empty list (a library of its own).
#include "CBenchWorld.h"
#include "Interleave.h"

#include <QTemporaryDir>

#include <chrono>
#include <vector>

namespace lucor::bench {

namespace {

enum PortKind
{
    QUIET,
    NOISE_4000,
    NOISE_500,
    UNFINISHED_LINE,
    ANSWERS_THEN_QUIET,
    ANSWERS_THEN_NOISE,
};

sim::ControllerFaults FaultsOf(int kind)
{
    sim::ControllerFaults faults;
    faults.silent = kind == QUIET || kind == NOISE_4000 || kind == NOISE_500 || kind == UNFINISHED_LINE;
    faults.noiseBytesPerSecond = kind == NOISE_500 ? 500 : kind == NOISE_4000 || kind == ANSWERS_THEN_NOISE ? 4000 : 0;
    if (kind == UNFINISHED_LINE)
        faults.unfinishedLine = "VV#Norvake#NWL";
    if (kind == ANSWERS_THEN_QUIET || kind == ANSWERS_THEN_NOISE)
        faults.answeredLines = 1;
    return faults;
}

// Ports of one kind, linked into a folder of their own.
struct PortSet
{
    QTemporaryDir folder;
    int kind = QUIET;
    std::vector<int> indexes;
};

// Adds the ports to the simulator (before it starts).
void AddPorts(sim::CSimulator& simulator, PortSet& set, int kind, int ports, int firstIndex)
{
    set.kind = kind;
    simulator.SetSerialLinkDir(set.folder.path());
    for (int n = 0; n < ports; ++n) {
        sim::ControllerConfig config = sim::DefaultSerialConfig(firstIndex + n);
        config.faults = FaultsOf(kind);
        set.indexes.push_back(simulator.AddSerialController(config));
    }
}

// The seconds of count searches over the set's ports.
double SearchSeconds(sim::CSimulator& simulator, const PortSet& set, int count)
{
    qputenv("LUCOR_SERIAL_DIR", set.folder.path().toLocal8Bit());
    double total = 0;
    for (int run = 0; run < count; ++run) {
        // Noise of the search before goes; the next starts with the probe.
        for (int index : set.indexes)
            simulator.SetFaults(index, FaultsOf(set.kind));
        lucor_InitLucorAPI();
        const auto start = std::chrono::steady_clock::now();
        lucor_ILucorAPI_FindControllers(lucor_GetLucorAPI(), LUCOR_CONNECTION_SERIAL, "NWLUX");
        const auto end = std::chrono::steady_clock::now();
        lucor_ExitLucorAPI();
        total += std::chrono::duration<double>(end - start).count();
    }
    qunsetenv("LUCOR_SERIAL_DIR");
    return total;
}

// Arguments: the kind of port and how many such ports; one quiet port alone,
// against its fixed schedule.
void BM_SerialSearch(benchmark::State& state)
{
    EndWorld();
    sim::CSimulator simulator;
    PortSet ports;
    AddPorts(simulator, ports, static_cast<int>(state.range(0)), static_cast<int>(state.range(1)), 0);
    if (!ports.folder.isValid() || !simulator.Start()) {
        state.SkipWithError(qPrintable(simulator.LastError()));
        return;
    }
    for (auto _ : state)
        state.SetIterationTime(SearchSeconds(simulator, ports, 1));
    simulator.Stop();
}
BENCHMARK(BM_SerialSearch)->Args({QUIET, 1})->Apply(OneSearchAnIteration);

// Arguments: the kind of port, how many such ports, and the kind of the
// reference's ports (as many).
void BM_SerialSearchToReference(benchmark::State& state)
{
    EndWorld();
    const int ports = static_cast<int>(state.range(1));
    sim::CSimulator simulator;
    PortSet figure;
    PortSet reference;
    AddPorts(simulator, figure, static_cast<int>(state.range(0)), ports, 0);
    AddPorts(simulator, reference, static_cast<int>(state.range(2)), ports, ports);
    if (!figure.folder.isValid() || !reference.folder.isValid() || !simulator.Start()) {
        state.SkipWithError(qPrintable(simulator.LastError()));
        return;
    }
    RunInTurns(
        state, [&](int count) { return SearchSeconds(simulator, figure, count); }, 1,
        [&](int count) { return SearchSeconds(simulator, reference, count); }, 1);
    simulator.Stop();
}
BENCHMARK(BM_SerialSearchToReference)
    ->Args({NOISE_4000, 1, QUIET})
    ->Args({NOISE_500, 1, QUIET})
    ->Args({UNFINISHED_LINE, 1, QUIET})
    ->Args({ANSWERS_THEN_NOISE, 1, ANSWERS_THEN_QUIET})
    ->Args({NOISE_4000, 3, QUIET})
    ->Apply(OneSearchAnIteration);

} // namespace

} // namespace lucor::bench
