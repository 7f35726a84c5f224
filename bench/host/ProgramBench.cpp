// The program as a user starts it: LucorClient's window offscreen, its idle
// cost with connected controllers and its memory, each in turns with an
// empty application with one window. Both run as processes of their own;
// the simulated controllers stay in this one.
#include "CBenchWorld.h"
#include "Interleave.h"

#include <QTemporaryDir>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

extern char** environ;

namespace lucor::bench {

namespace {

constexpr const char* CLIENT_PROBE = "lucor_bench_client";
constexpr const char* WINDOW_PROBE = "lucor_bench_window";
constexpr int IDLE_CONTROLLERS = 8;
constexpr int IDLE_SECONDS = 10;

long long MonotonicNs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

// The probes lie beside this program.
std::string ProbePath(const char* name)
{
    char self[PATH_MAX] = {};
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    std::string path(self, n > 0 ? static_cast<size_t>(n) : 0);
    return path.substr(0, path.rfind('/') + 1) + name;
}

// Runs the probe with these arguments and returns what it printed; false
// when it could not start or did not end well.
bool RunProbe(const char* name, const std::vector<std::string>& args, std::string& output)
{
    // No serial port of the machine is touched: the search looks into an
    // empty folder.
    QTemporaryDir ports;
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        if (std::strncmp(*e, "QT_QPA_PLATFORM=", 16) != 0 && std::strncmp(*e, "LUCOR_SERIAL_DIR=", 17) != 0 &&
            std::strncmp(*e, "LUCOR_BENCH_SPAWN_NS=", 21) != 0)
            env.emplace_back(*e);
    }
    env.push_back("QT_QPA_PLATFORM=offscreen");
    env.push_back("LUCOR_SERIAL_DIR=" + ports.path().toStdString());
    const std::string path = ProbePath(name);
    std::vector<std::string> argv{path};
    argv.insert(argv.end(), args.begin(), args.end());

    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    posix_spawn_file_actions_addclose(&actions, pipeFds[1]);

    // The spawn time goes last, as close to the spawn as it can be.
    env.push_back("LUCOR_BENCH_SPAWN_NS=" + std::to_string(MonotonicNs()));
    std::vector<char*> argvPointers;
    for (std::string& a : argv)
        argvPointers.push_back(a.data());
    argvPointers.push_back(nullptr);
    std::vector<char*> envPointers;
    for (std::string& e : env)
        envPointers.push_back(e.data());
    envPointers.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, path.c_str(), &actions, nullptr, argvPointers.data(), envPointers.data());
    posix_spawn_file_actions_destroy(&actions);
    close(pipeFds[1]);
    if (spawned != 0) {
        close(pipeFds[0]);
        return false;
    }
    output.clear();
    char buffer[256];
    for (ssize_t got; (got = read(pipeFds[0], buffer, sizeof buffer)) != 0;) {
        if (got > 0)
            output.append(buffer, static_cast<size_t>(got));
    }
    close(pipeFds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The probe's start to its first shown window, in seconds; -1 when it failed.
double StartSeconds(const char* probe, int count)
{
    double total = 0;
    for (int run = 0; run < count; ++run) {
        std::string output;
        if (!RunProbe(probe, {"start"}, output))
            return -1.0;
        total += std::stod(output) / 1000.0;
    }
    return total;
}

void BM_ProgramStartToEmptyWindow(benchmark::State& state)
{
    EndWorld();
    RunInTurns(
        state, [](int count) { return StartSeconds(CLIENT_PROBE, count); }, 1,
        [](int count) { return StartSeconds(WINDOW_PROBE, count); }, 1);
}
BENCHMARK(BM_ProgramStartToEmptyWindow)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(9);

struct IdleFigures
{
    double cpuPercent = 0;
    double rssMib = 0;
};

// One idle run of the probe; false when it failed.
bool RunIdle(const char* probe, IdleFigures& figures)
{
    std::string output;
    long rssKib = 0;
    int controllers = 0;
    if (!RunProbe(probe, {"idle", std::to_string(IDLE_SECONDS)}, output) ||
        std::sscanf(output.c_str(), "cpu=%lf rss_kib=%ld controllers=%d", &figures.cpuPercent, &rssKib,
                    &controllers) != 3)
        return false;
    figures.rssMib = static_cast<double>(rssKib) / 1024.0;
    return true;
}

// The share of a core in turns; the resident memory of the same two runs
// beside it.
void BM_ProgramIdleToEmptyWindow(benchmark::State& state)
{
    EndWorld();
    std::unique_ptr<sim::CSimulator> simulator;
    try {
        simulator = StartSimulator(IDLE_CONTROLLERS);
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
        return;
    }
    IdleFigures client;
    IdleFigures window;
    auto idle = [&](const char* probe, IdleFigures& figures) {
        const bool ran = RunIdle(probe, figures);
        simulator->ClearReceived();
        return ran ? figures.cpuPercent : -1.0;
    };
    if (RunInTurns(
            state, [&](int) { return idle(CLIENT_PROBE, client); }, 1, [&](int) { return idle(WINDOW_PROBE, window); },
            1)) {
        state.counters["rss_mib"] = client.rssMib;
        state.counters["reference_rss_mib"] = window.rssMib;
        state.counters["rss_ratio"] = window.rssMib > 0 ? client.rssMib / window.rssMib : 0.0;
    }
    simulator->Stop();
}
BENCHMARK(BM_ProgramIdleToEmptyWindow)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(1)->Repetitions(3);

} // namespace

} // namespace lucor::bench
