// Reply lines of a read-all dispatched into the work record by the engine's
// step (line reader included), in turns with a bare pass over the same bytes.
#include "Interleave.h"
#include "MemoryPass.h"

#include "ControllerSamples.h"
#include "FakeConnection.h"

#include "simulator/CDevice.h"

#include <benchmark/benchmark.h>

#include <QElapsedTimer>

namespace lucor::bench {

namespace {

using namespace lucor::test;

constexpr double STEP_BUDGET = 10.0;

QByteArray Joined(const QList<QByteArray>& lines)
{
    QByteArray bytes;
    for (const QByteArray& line : lines)
        bytes += line + '\r';
    return bytes;
}

// What a simulated controller sends for "RA" and, as its lighthead is new
// to the library, for the "RL" that follows.
struct ReadAllReply
{
    ReadAllReply()
    {
        sim::CDevice device(sim::DefaultNetworkConfig(0));
        readAll = Joined(device.OnLine("RA").lines);
        lighthead = Joined(device.OnLine("RL").lines);
    }
    QByteArray Bytes() const { return readAll + lighthead; }

    QByteArray readAll;
    QByteArray lighthead;
};

// Read-alls in one turn, and passes over their bytes in the reference's.
constexpr int READ_ALLS = 20;
constexpr int PASSES = 2000;

void BM_ReplyLinesToMemory(benchmark::State& state)
{
    const ReadAllReply reply;
    auto* connection = new CFakeConnection;
    auto controller = MakeNetworkController(4, 1, 4, connection);
    const QByteArray bytes = reply.Bytes();
    RunInTurns(
        state,
        [&](int count) {
            return TimeRuns(count, [&] {
                connection->device.ReplyToWrites({"+\r", reply.readAll, reply.lighthead, "-\r"});
                QElapsedTimer clock;
                clock.start();
                const bool read = controller->StartTransaction(TRANSACTION_READ_ALL, &clock, STEP_BUDGET) &&
                                  controller->TransactionStep(&clock, STEP_BUDGET);
                controller->ResetTransaction();
                connection->device.written.clear();
                connection->device.waits.clear();
                return read;
            });
        },
        READ_ALLS,
        [&](int count) {
            return TimeRuns(count, [&] {
                benchmark::DoNotOptimize(PassOverLines(bytes, '\r'));
                return true;
            });
        },
        PASSES);
    state.counters["items"] = bytes.count('\r');
}
BENCHMARK(BM_ReplyLinesToMemory)->UseManualTime();

} // namespace

} // namespace lucor::bench
