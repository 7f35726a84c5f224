/*
 * Runs a probed program in one of two modes and prints its measurement to standard output. In
 * start mode, a CFirstPaint filter prints the milliseconds from the spawn time to the window's
 * first paint, then quits. In idle mode, chained single-shot timers run prepare once the loop
 * runs, wait SETTLE_MS, take the CPU time and the clock, and after SECONDS print CPU use, resident
 * memory and the controller count.
 */
#include "ProgramProbe.h"

#include <QApplication>
#include <QEvent>
#include <QFile>
#include <QTimer>
#include <QWidget>

#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>

namespace lucor::bench {

namespace {

// Settling time between the preparation and the idle measurement.
constexpr int SETTLE_MS = 1000;

long long MonotonicNs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    // Nanoseconds: e.g. 2 s and 5 ns give 2000000005.
    return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

// User plus system time of the whole process, all its threads included, so the result can pass 100
// percent of one core.
double CpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// A line such as "VmRSS:  5120 kB" gives 5120, as atol skips the spaces and stops at the unit; -1
// when the file cannot be read or has no such line.
long ResidentKib()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (QByteArray line = status.readLine(); !line.isEmpty(); line = status.readLine()) {
        if (line.startsWith("VmRSS:"))
            return std::atol(line.constData() + 6);
    }
    return -1;
}

// Quits at the window's first paint and prints when that was.
class CFirstPaint : public QObject
{
public:
    explicit CFirstPaint(long long spawnNs) : m_spawnNs(spawnNs) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && !m_seen) {
            m_seen = true;
            std::printf("%.3f\n", static_cast<double>(MonotonicNs() - m_spawnNs) / 1e6);
            std::fflush(stdout);
            QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        }
        // Returns the base result, so the paint still reaches the window.
        return QObject::eventFilter(watched, event);
    }

private:
    long long m_spawnNs;
    bool m_seen = false;
};

int Usage()
{
    std::fprintf(stderr, "usage: probe start | probe idle SECONDS\n");
    return 2;
}

} // namespace

int RunProbe(int argc, char** argv, const ProbeProgram& program)
{
    const bool start = argc == 2 && std::strcmp(argv[1], "start") == 0;
    const bool idle = argc == 3 && std::strcmp(argv[1], "idle") == 0;
    if (!start && !idle)
        return Usage();
    const char* spawn = std::getenv("LUCOR_BENCH_SPAWN_NS");
    // Without the variable the clock starts here, so the printed time then leaves out the process
    // start before this point.
    const long long spawnNs = spawn ? std::atoll(spawn) : MonotonicNs();
    const int idleMs = idle ? std::atoi(argv[2]) * 1000 : 0;

    if (program.beforeApplication)
        program.beforeApplication();
    int appArgc = 1;
    QApplication application(appArgc, argv);
    std::unique_ptr<QWidget> window(program.makeWindow());
    CFirstPaint firstPaint(spawnNs);
    if (start)
        window->installEventFilter(&firstPaint);
    window->show();

    int result = 0;
    if (idle) {
        QTimer::singleShot(0, window.get(), [&] {
            const int controllers = program.prepare ? program.prepare(window.get()) : 0;
            // A failed preparation ends the loop at once, and the exit code becomes 1 in place of
            // the loop's.
            if (controllers < 0) {
                std::fprintf(stderr, "probe: the preparation failed\n");
                result = 1;
                QCoreApplication::quit();
                return;
            }
            QTimer::singleShot(SETTLE_MS, window.get(), [&, controllers] {
                const double cpu = CpuSeconds();
                const long long from = MonotonicNs();
                QTimer::singleShot(idleMs, window.get(), [&, controllers, cpu, from] {
                    const double wall = static_cast<double>(MonotonicNs() - from) / 1e9;
                    // Percent of one core: e.g. 0.5 CPU seconds over 10 wall seconds prints
                    // cpu=50.0000? No: 100 * 0.5 / 10 prints cpu=5.0000.
                    std::printf("cpu=%.4f rss_kib=%ld controllers=%d\n", 100.0 * (CpuSeconds() - cpu) / wall,
                                ResidentKib(), controllers);
                    std::fflush(stdout);
                    QCoreApplication::quit();
                });
            });
        });
    }
    const int loop = application.exec();
    // The window is destroyed before the QApplication it was made under.
    window.reset();
    return result != 0 ? result : loop;
}

} // namespace lucor::bench
