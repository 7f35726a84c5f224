#pragma once

// A serial device the test plays itself on a pseudo-terminal, for answers
// the simulator does not give: it answers the probe and "RV\r" with the
// lines it is given, each ended by "\r", and echoes the closing '-'.
#include "PtyPair.h"

#include <QByteArray>
#include <QList>

#include <atomic>
#include <thread>

namespace lucor::test {

class CScriptedPort
{
public:
    CScriptedPort(const QString& folder, const QString& nodeName, QList<QByteArray> identification)
        : m_pty(folder, nodeName), m_identification(std::move(identification)), m_thread([this] { Serve(); })
    {
    }
    ~CScriptedPort()
    {
        m_stopping = true;
        m_thread.join();
    }
    CScriptedPort(const CScriptedPort&) = delete;
    CScriptedPort& operator=(const CScriptedPort&) = delete;

    bool IsValid() const { return m_pty.IsValid(); }
    int IdentificationRequests() const { return m_requests; }

private:
    void Serve()
    {
        QByteArray pending;
        while (!m_stopping) {
            pending += m_pty.Receive(1, 20);
            if (pending.startsWith('-')) {
                pending.remove(0, 1);
                m_pty.Send("-");
            }
            const int end = pending.indexOf('\r');
            if (end < 0)
                continue;
            const QByteArray line = pending.left(end);
            pending.remove(0, end + 1);
            if (line == "*") {
                m_pty.Send("*#1\r");
            } else if (line == "RV") {
                ++m_requests;
                m_pty.Send(m_identification.join('\r') + '\r');
            }
        }
    }

    CPtyPair m_pty;
    QList<QByteArray> m_identification;
    std::atomic<bool> m_stopping{false};
    std::atomic<int> m_requests{0};
    std::thread m_thread;
};

} // namespace lucor::test
