#pragma once

// One simulated controller inside the simulator: its device, how its answers
// are shaped, its streams (TCP connections or its pseudo-terminal) and the
// record of everything it received. Not locked: the simulator's lock guards it.

#include "simulator/CBootloader.h"
#include "simulator/CDevice.h"
#include "simulator/CPseudoTerminal.h"
#include "simulator/CReplyShaper.h"
#include "simulator/CStreamSession.h"
#include "simulator/LocalNetworks.h"
#include "simulator/SimConfig.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <deque>
#include <memory>
#include <optional>
#include <vector>

namespace lucor::sim {

class CSimController
{
public:
    using Clock = CStreamSession::Clock;

    CSimController(ControllerKind kind, const ControllerConfig& config);

    ControllerKind Kind() const { return m_kind; }
    CDevice& Device() { return m_device; }
    const CDevice& Device() const { return m_device; }

    // Network: the TCP listener on the configured address and port. Closing
    // it also ends every connection.
    bool OpenListener(QString* error);
    void CloseListener();
    int ListenFd() const { return m_listenFd; }
    bool IsListening() const { return m_listenFd >= 0; }
    void Accept();

    // Serial: the pseudo-terminal, linked as dir/nodeName when dir is given.
    bool OpenTerminal(const QString& linkDir, const QString& nodeName, QString* error);
    const CPseudoTerminal& Terminal() const { return m_terminal; }
    // Serial: closes both sides of the terminal, which hangs the line up for
    // whoever holds it, and opens a new one under the same link.
    bool ReplaceTerminal(QString* error);
    QString ComName() const { return m_comName; }

    std::vector<std::unique_ptr<CStreamSession>>& Sessions() { return m_sessions; }
    int OpenConnections() const;
    qint64 UnsentAnswerBytes() const;
    int AcceptedConnections() const { return m_accepted; }

    // Reads what each stream holds, answers it and writes what is due; ends
    // the streams that are gone. True when the device moved to a new address.
    bool ServeStreams(Clock::time_point now);
    // The datagrams that answer one command datagram; none when the device
    // keeps quiet or its application is down. moved tells that the device
    // moved to a new address.
    QList<QByteArray> AnswerDatagram(const QByteArray& datagram, bool* moved);
    // Network, once when it is added: the device sits on the link whose
    // network holds its address, and stays there whatever address it is
    // given later, as a device keeps its cable.
    void PlugIn(const std::vector<LocalNetwork>& networks);
    // Network: whether a datagram sent to this address, arriving on that
    // interface, reaches the device: one to its own address does; the
    // limited broadcast and its network's broadcast address reach it only
    // through its own link.
    bool Hears(quint32 destination, int interfaceIndex, const std::vector<LocalNetwork>& networks) const;
    // Network: its address, 0 when it has none.
    quint32 OwnAddress() const;

    // Network: the bootloader's UDP socket on the controller's address, open
    // while the bootloader runs and its replies leave.
    int BootloaderFd() const { return m_bootloaderFd; }
    // Reads and answers the bootloader's packets, sends the replies that are
    // due and brings the application back when its restart is due.
    void ServeBootloader(Clock::time_point now);
    BootloaderState Bootloader() const { return m_bootloader.State(); }
    void OnFaultsChanged();
    // What went wrong since the last call (a socket that would not bind).
    QString TakeError();
    // The earliest time one of its streams wants service.
    std::optional<Clock::time_point> NextDue() const;
    void CloseAll();

    // Every line as it arrived (with its "\r"; a lone '-' as "-"), every
    // byte, and the raw data of each "UF" command.
    const QList<QByteArray>& ReceivedLines() const { return m_receivedLines; }
    const QByteArray& ReceivedBytes() const { return m_receivedBytes; }
    const QList<QByteArray>& ReceivedFirmware() const { return m_receivedFirmware; }
    void ClearReceived();

private:
    // False when the session ends (dropped connection).
    bool OnInput(CStreamSession& session, const QByteArray& bytes, Clock::time_point now, bool* moved);
    void Answer(CStreamSession& session, const CDevice::Answer& answer, Clock::time_point now);
    // The bytes from due on, in the pieces of the faults; when the next
    // bytes may follow.
    Clock::time_point QueueInPieces(CStreamSession& session, const QByteArray& bytes, Clock::time_point due);
    void Flood(CStreamSession& session, Clock::time_point now);
    // The noise and the unfinished line of the faults, for a line that
    // arrived; true when the device answers it (it takes nothing in when
    // not).
    bool StrayBytesFor(CStreamSession& session, Clock::time_point now);
    void Noise(CStreamSession& session, Clock::time_point now);
    bool Answering(const CStreamSession& session) const;
    // The application restarts into the bootloader: a network controller
    // closes its TCP port and opens the bootloader's UDP port.
    void EnterBootloader();
    void OpenBootloaderSocket();
    void CloseBootloaderSocket();
    void SendDueBootloaderReplies(Clock::time_point now);
    int ReplySocket(bool* temporary) const;

    ControllerKind m_kind;
    CDevice m_device;
    CReplyShaper m_shaper;
    int m_listenFd = -1;
    int m_accepted = 0;
    quint32 m_linkAddress = 0; // an address in the network of its link; 0 before it is known
    CPseudoTerminal m_terminal;
    QString m_comName;
    std::vector<std::unique_ptr<CStreamSession>> m_sessions;
    int m_dashRecord = -1;
    QList<QByteArray> m_receivedLines;
    QByteArray m_receivedBytes;
    QList<QByteArray> m_receivedFirmware;

    struct BootloaderReply
    {
        Clock::time_point due;
        quint32 address;
        quint16 port;
        QByteArray bytes;
    };
    CBootloader m_bootloader;
    bool m_bootloaderRequested = false; // by a TCP line, taken once the streams are served
    int m_bootloaderFd = -1;
    std::deque<BootloaderReply> m_bootloaderReplies;
    QString m_error;
};

} // namespace lucor::sim
