#pragma once

// A program under measurement, started by the host benchmarks as a process
// of its own with QT_QPA_PLATFORM=offscreen:
//   <probe> start        prints the milliseconds from LUCOR_BENCH_SPAWN_NS
//                        (CLOCK_MONOTONIC at the spawn) to the window's
//                        first paint, then quits
//   <probe> idle SECONDS shows the window, lets prepare run (connecting
//                        controllers), then prints "cpu=<% of one core>
//                        rss_kib=<resident KiB> controllers=<n>" over the
//                        next SECONDS of its event loop, then quits
#include <functional>

class QWidget;

namespace lucor::bench {

struct ProbeProgram
{
    // Before the application object is made.
    std::function<void()> beforeApplication;
    std::function<QWidget*()> makeWindow;
    // Brings the shown window to the state measured while idle; the number
    // of connected controllers, or -1 when that failed.
    std::function<int(QWidget*)> prepare;
};

int RunProbe(int argc, char** argv, const ProbeProgram& program);

} // namespace lucor::bench
