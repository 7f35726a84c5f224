// The thread sanitizer's stand-in for Qt's queues orders only what Qt orders:
// a queued signal orders what its emitting thread wrote before the slot that
// reads it, and an emit that nobody receives orders nothing, so a race it
// stands between is still reported. Each case runs QueuedOrderProbe and reads
// the sanitizer's report. Built only under the thread sanitizer.
#include "TimeBounds.h"

#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

using lucor::test::ScaledMs;

namespace {

struct ProbeRun
{
    int exitCode = -1;
    QString output;
    QString report;
};

ProbeRun RunProbe(const QString& mode)
{
    QProcess probe;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Whatever the caller set, the report must end the probe with its own
    // exit code, and Qt's own code (not built with the sanitizer) is not judged.
    // Nor may the sanitizer order a write to a descriptor before its read
    // (io_sync): the emit wakes the receiving thread through one, which
    // would order the emit before the delivery whatever the stand-in does.
    environment.insert("TSAN_OPTIONS",
                       environment.value("TSAN_OPTIONS") +
                           ":halt_on_error=1:exitcode=66:ignore_noninstrumented_modules=1:io_sync=0");
    probe.setProcessEnvironment(environment);
    probe.start(LUCOR_QUEUED_ORDER_PROBE, {mode});
    ProbeRun run;
    if (!probe.waitForFinished(ScaledMs(30000))) {
        probe.kill();
        probe.waitForFinished();
        return run;
    }
    run.exitCode = probe.exitStatus() == QProcess::NormalExit ? probe.exitCode() : -1;
    run.output = QString::fromLocal8Bit(probe.readAllStandardOutput());
    run.report = QString::fromLocal8Bit(probe.readAllStandardError());
    return run;
}

TEST(QueuedOrderTest, AQueuedSignalOrdersTheWriteBeforeItsSlot)
{
    const ProbeRun run = RunProbe("queued");
    EXPECT_EQ(run.exitCode, 0) << qPrintable(run.report);
    EXPECT_FALSE(run.report.contains("ThreadSanitizer")) << qPrintable(run.report);
    EXPECT_EQ(run.output, "read 7\n");
}

TEST(QueuedOrderTest, AnEmitThatNobodyReceivesHidesNoRace)
{
    const ProbeRun run = RunProbe("unrelated");
    EXPECT_EQ(run.exitCode, 66) << qPrintable(run.report);
    EXPECT_TRUE(run.report.contains("WARNING: ThreadSanitizer: data race")) << qPrintable(run.report);
    EXPECT_TRUE(run.report.contains("g_value")) << qPrintable(run.report);
}

} // namespace
