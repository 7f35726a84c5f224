// Starting the help viewer: it runs on its own, and what it prints (its
// toolkit's warnings) does not land on the program's terminal.
#include "main/CHelpViewer.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

namespace lucor::test {
namespace {

// Sends this process's standard output and error to a file while it lives.
class CCapturedTerminal
{
public:
    explicit CCapturedTerminal(const QString& path)
    {
        std::fflush(stdout);
        std::fflush(stderr);
        const int file = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        m_savedOut = ::dup(STDOUT_FILENO);
        m_savedErr = ::dup(STDERR_FILENO);
        ::dup2(file, STDOUT_FILENO);
        ::dup2(file, STDERR_FILENO);
        ::close(file);
    }
    ~CCapturedTerminal()
    {
        std::fflush(stdout);
        std::fflush(stderr);
        ::dup2(m_savedOut, STDOUT_FILENO);
        ::dup2(m_savedErr, STDERR_FILENO);
        ::close(m_savedOut);
        ::close(m_savedErr);
    }
    CCapturedTerminal(const CCapturedTerminal&) = delete;
    CCapturedTerminal& operator=(const CCapturedTerminal&) = delete;

private:
    int m_savedOut = -1;
    int m_savedErr = -1;
};

TEST(HelpViewerStart, TheViewersOutputStaysOffTheProgramsTerminal)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // A viewer that talks on both of its outputs, then says it is done.
    const QString viewer = folder.filePath("viewer");
    {
        QFile script(viewer);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\necho viewer-output\necho viewer-warning >&2\ntouch \"$1\"\n");
    }
    QFile::setPermissions(viewer, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString done = folder.filePath("done");
    const QString terminal = folder.filePath("terminal");

    bool started = false;
    {
        CCapturedTerminal capture(terminal);
        started = CHelpViewer::StartDetached(viewer, {done});
        QDeadlineTimer deadline(5000);
        while (started && !QFile::exists(done) && !deadline.hasExpired())
            QThread::msleep(10);
    }
    ASSERT_TRUE(started);
    ASSERT_TRUE(QFile::exists(done)) << "the viewer did not run with its argument";
    QFile output(terminal);
    ASSERT_TRUE(output.open(QIODevice::ReadOnly));
    EXPECT_EQ(output.readAll().toStdString(), "");
}

} // namespace
} // namespace lucor::test
