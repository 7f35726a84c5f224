// A serial search over pseudo-terminals whose ports send what no controller
// sends (noise, a line that never ends, noise after the probe's answer),
// against the same search over quiet ports: the search keeps its schedule.
// Every search starts with an empty list (a library of its own).
#include "CBenchWorld.h"

#include <QTemporaryDir>

#include <chrono>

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

// Arguments: the kind of port, and how many such ports.
void BM_SerialSearch(benchmark::State& state)
{
    EndWorld();
    const int kind = static_cast<int>(state.range(0));
    const int ports = static_cast<int>(state.range(1));
    QTemporaryDir folder;
    sim::CSimulator simulator;
    simulator.SetSerialLinkDir(folder.path());
    std::vector<int> indexes;
    for (int n = 0; n < ports; ++n) {
        sim::ControllerConfig config = sim::DefaultSerialConfig(n);
        config.faults = FaultsOf(kind);
        indexes.push_back(simulator.AddSerialController(config));
    }
    if (!folder.isValid() || !simulator.Start()) {
        state.SkipWithError(qPrintable(simulator.LastError()));
        return;
    }
    qputenv("LUCOR_SERIAL_DIR", folder.path().toLocal8Bit());
    for (auto _ : state) {
        // Noise of the search before goes; the next starts with the probe.
        for (int index : indexes)
            simulator.SetFaults(index, FaultsOf(kind));
        lucor_InitLucorAPI();
        const auto start = std::chrono::steady_clock::now();
        lucor_ILucorAPI_FindControllers(lucor_GetLucorAPI(), LUCOR_CONNECTION_SERIAL, "NWLUX");
        const auto end = std::chrono::steady_clock::now();
        lucor_ExitLucorAPI();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    }
    qunsetenv("LUCOR_SERIAL_DIR");
    simulator.Stop();
}
BENCHMARK(BM_SerialSearch)
    ->Args({QUIET, 1})
    ->Args({NOISE_4000, 1})
    ->Args({NOISE_500, 1})
    ->Args({UNFINISHED_LINE, 1})
    ->Args({ANSWERS_THEN_QUIET, 1})
    ->Args({ANSWERS_THEN_NOISE, 1})
    ->Args({QUIET, 3})
    ->Args({NOISE_4000, 3})
    ->UseManualTime()
    ->Unit(benchmark::kSecond)
    ->Iterations(1)
    ->Repetitions(5);

} // namespace

} // namespace lucor::bench
