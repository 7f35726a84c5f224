// Transactions against simulated controllers: waited for by the host (in
// turns with the simulator's own answer time over a bare socket), driven by
// the worker's timer, a write with its read-back (in turns with two reads),
// and many at once (in turns with one).
#include "CBenchWorld.h"
#include "Interleave.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace lucor::bench {

namespace {

using Clock = std::chrono::steady_clock;

// How often a host polls IsTransactionDone here: fine enough not to hide
// when a transaction was done.
constexpr std::chrono::microseconds HOST_POLL{500};
constexpr quint16 CONTROLLER_TCP_PORT = 30313;
constexpr int TIMER_PERIOD_US = 50000;
// The wait for a transaction polls every 20 ms.
constexpr double WAIT_POLL_S = 0.020;

double Seconds(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double>(to - from).count();
}

// Begun on these controllers at once, then polled until every one is done;
// the time until the last is done.
bool ReadAllPolled(const std::vector<lucor_ILuController*>& controllers, double& seconds)
{
    const Clock::time_point start = Clock::now();
    for (lucor_ILuController* controller : controllers) {
        if (!lucor_ILuController_BeginTransaction(controller, LUCOR_TRANSACTION_READ_ALL))
            return false;
    }
    std::vector<bool> done(controllers.size(), false);
    for (size_t left = controllers.size(); left > 0;) {
        for (size_t k = 0; k < controllers.size(); ++k) {
            if (!done[k] && lucor_ILuController_IsTransactionDone(controllers[k])) {
                done[k] = true;
                --left;
            }
        }
        if (left > 0)
            std::this_thread::sleep_for(HOST_POLL);
    }
    seconds = Seconds(start, Clock::now());
    bool finished = true;
    for (lucor_ILuController* controller : controllers)
        finished = lucor_ILuController_WaitForTransaction(controller) && finished;
    return finished;
}

// A host begins whenever its own work says so, not in step with the
// library's timer: every iteration starts at another point of its period.
class CRandomPhase
{
public:
    void Wait() { std::this_thread::sleep_for(std::chrono::microseconds(m_phase(m_random))); }

private:
    std::mt19937 m_random{15};
    std::uniform_int_distribution<int> m_phase{0, TIMER_PERIOD_US - 1};
};

// Read-alls begun on the first n controllers at once, each after a wait of
// a random phase; their seconds until all were done.
double ReadAllsPolled(CBenchWorld& world, int n, CRandomPhase& phase, int count)
{
    std::vector<lucor_ILuController*> controllers;
    for (int k = 0; k < n; ++k)
        controllers.push_back(world.Controller(k));
    double total = 0;
    for (int run = 0; run < count; ++run) {
        phase.Wait();
        double seconds = 0;
        if (!ReadAllPolled(controllers, seconds))
            return -1.0;
        total += seconds;
    }
    return total;
}

// One controller alone, against one timer period.
void BM_ReadAllMany(benchmark::State& state)
{
    CBenchWorld* world = WorldFor(state, WORLD_CONTROLLERS);
    if (!world)
        return;
    CRandomPhase phase;
    for (auto _ : state) {
        const double seconds = ReadAllsPolled(*world, static_cast<int>(state.range(0)), phase, 1);
        if (seconds < 0.0) {
            state.SkipWithError("a read-all failed");
            break;
        }
        state.SetIterationTime(seconds);
    }
    world->Simulator().ClearReceived();
}
BENCHMARK(BM_ReadAllMany)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

// n controllers in turns with one.
void BM_ReadAllManyToOne(benchmark::State& state)
{
    CBenchWorld* world = WorldFor(state, WORLD_CONTROLLERS);
    if (!world)
        return;
    const int n = static_cast<int>(state.range(0));
    CRandomPhase phase;
    RunInTurns(
        state, [&](int count) { return ReadAllsPolled(*world, n, phase, count); }, 1,
        [&](int count) { return ReadAllsPolled(*world, 1, phase, count); }, 1);
    world->Simulator().ClearReceived();
}
BENCHMARK(BM_ReadAllManyToOne)->Arg(8)->Arg(32)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(4.0);

double ReadAlls(lucor_ILuController* controller, int count)
{
    return TimeRuns(count, [&] { return Transact(controller, LUCOR_TRANSACTION_READ_ALL); });
}

void BM_WriteReadBackToTwoReads(benchmark::State& state)
{
    CBenchWorld* world = WorldFor(state, WORLD_CONTROLLERS);
    if (!world)
        return;
    lucor_ILuController* controller = world->Controller(0);
    RunInTurns(
        state,
        [&](int count) {
            return TimeRuns(count, [&] {
                return Transact(controller, LUCOR_TRANSACTION_WRITE_PARAMS) &&
                       Transact(controller, LUCOR_TRANSACTION_READ_ALL);
            });
        },
        1, [&](int count) { return ReadAlls(controller, 2 * count); }, 1);
    world->Simulator().ClearReceived();
}
BENCHMARK(BM_WriteReadBackToTwoReads)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);

// A bare blocking socket that speaks the exchanges of a read-all itself.
class CBareClient
{
public:
    explicit CBareClient(const QString& address)
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(CONTROLLER_TCP_PORT);
        ::inet_pton(AF_INET, address.toLatin1().constData(), &to.sin_addr);
        const int on = 1;
        ::setsockopt(m_fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        m_connected = ::connect(m_fd, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0;
    }
    ~CBareClient() { ::close(m_fd); }
    CBareClient(const CBareClient&) = delete;
    CBareClient& operator=(const CBareClient&) = delete;

    bool IsConnected() const { return m_connected; }

    // Sends the command and reads until the expected text has come.
    bool Exchange(const std::string& command, const std::string& expected)
    {
        if (::send(m_fd, command.data(), command.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(command.size()))
            return false;
        std::string received;
        char buffer[4096];
        while (received.find(expected) == std::string::npos) {
            const ssize_t got = ::recv(m_fd, buffer, sizeof buffer, 0);
            if (got <= 0)
                return false;
            received.append(buffer, static_cast<size_t>(got));
        }
        return true;
    }

private:
    int m_fd = -1;
    bool m_connected = false;
};

// A read-all waited for by the host, in turns with the least it can take:
// the simulator's answer to the same exchanges over a bare socket, plus one
// poll of the wait (20 ms), which it may sleep before it looks.
void BM_ReadAllWaitedToAnswer(benchmark::State& state)
{
    CBenchWorld* world = WorldFor(state, WORLD_CONTROLLERS);
    if (!world)
        return;
    CBareClient client(ControllerAddress(0));
    if (!client.IsConnected()) {
        state.SkipWithError("no connection to the simulated controller");
        return;
    }
    lucor_ILuController* controller = world->Controller(0);
    RunInTurns(
        state, [&](int count) { return ReadAlls(controller, count); }, 1,
        [&](int count) {
            const double answers = TimeRuns(count, [&] {
                return client.Exchange("+\r", "+") && client.Exchange("RA\r", "A!\r") && client.Exchange("-\r", "-");
            });
            return answers < 0.0 ? answers : answers + count * WAIT_POLL_S;
        },
        1);
    world->Simulator().ClearReceived();
}
BENCHMARK(BM_ReadAllWaitedToAnswer)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);

} // namespace

} // namespace lucor::bench
