// Reply lines of a read-all dispatched into the work record by the engine's
// step (line reader included), against a bare pass over the same bytes.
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

void BM_ReplyLines(benchmark::State& state)
{
    const ReadAllReply reply;
    auto* connection = new CFakeConnection;
    auto controller = MakeNetworkController(4, 1, 4, connection);
    const int lines = reply.Bytes().count('\r');
    for (auto _ : state) {
        connection->device.ReplyToWrites({"+\r", reply.readAll, reply.lighthead, "-\r"});
        QElapsedTimer clock;
        clock.start();
        if (!controller->StartTransaction(TRANSACTION_READ_ALL, &clock, STEP_BUDGET) ||
            !controller->TransactionStep(&clock, STEP_BUDGET)) {
            state.SkipWithError("the read-all did not complete in one step");
            break;
        }
        controller->ResetTransaction();
        connection->device.written.clear();
        connection->device.waits.clear();
    }
    state.SetItemsProcessed(state.iterations() * lines);
}
BENCHMARK(BM_ReplyLines);

void BM_ReplyBytesFromMemory(benchmark::State& state)
{
    const QByteArray bytes = ReadAllReply().Bytes();
    for (auto _ : state)
        benchmark::DoNotOptimize(PassOverLines(bytes, '\r'));
    state.SetItemsProcessed(state.iterations() * bytes.count('\r'));
}
BENCHMARK(BM_ReplyBytesFromMemory);

} // namespace

} // namespace lucor::bench
