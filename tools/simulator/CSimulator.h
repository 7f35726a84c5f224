#pragma once

// The controller simulator: network controllers (UDP 30311 shared by all of
// them, each answering from its own address; TCP on each one's own address)
// and serial controllers (one pseudo-terminal each), served by a thread of its own so that a caller
// blocked in a device call does not stall them. Every member may be called
// from any thread.
//
// Network controllers answer broadcasts and so run only inside the private
// network namespace of tools/scripts/netns-run.

#include "simulator/SimConfig.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace lucor::sim {

class CSimController;

// Where a controller can be reached.
struct ControllerEndpoint
{
    ControllerKind kind = ControllerKind::Network;
    QString address;        // network: the address its TCP port is bound to
    quint16 tcpPort = 0;    // network
    bool listening = false; // network: false once it moved to an address that is not local
    QString terminalPath;   // serial: /dev/pts/N
    QString linkPath;       // serial: the link in the link folder, when one was given
    QString comName;        // serial: the port name that maps to the link (COM33 for ttyUSB0)
};

struct ReceivedDatagram
{
    QString senderAddress;
    quint16 senderPort = 0;
    QByteArray bytes;
    // When the simulator took it in: not before it was sent.
    std::chrono::steady_clock::time_point received;
    QList<int> reached; // the indexes of the controllers that heard it
};

// An answer the simulator sent from a controller's address.
struct SentDatagram
{
    QString senderAddress; // the answering controller's address
    QString address;
    quint16 port = 0;
    // When it left: the receiver may take it from then on.
    std::chrono::steady_clock::time_point sent;
};

class CSimulator
{
public:
    static constexpr quint16 kUdpPort = 30311;
    // A network controller's bootloader, on its own address.
    static constexpr quint16 kBootloaderPort = 16388;

    CSimulator();
    ~CSimulator();
    CSimulator(const CSimulator&) = delete;
    CSimulator& operator=(const CSimulator&) = delete;

    // Folder in which serial controllers added later get their device-node
    // links; none when empty (the default).
    void SetSerialLinkDir(const QString& dir);

    // Both return the controller's index, or -1 (see LastError). A network
    // controller listens on config.address at once; the first one also binds
    // UDP 30311 on the any-address. A datagram there reaches the controller
    // whose address it was sent to; a broadcast reaches the controllers on
    // the link it arrived on (whose network holds their address) that it
    // covers. Each answers from its own address and port 30311. Controllers
    // may be added before or after Start, not after Stop.
    int AddNetworkController(const ControllerConfig& config);
    int AddSerialController(const ControllerConfig& config);

    // Starts serving; Stop ends it and closes every socket and terminal (the
    // records stay readable). A simulator is started once.
    bool Start();
    void Stop();
    bool IsRunning() const;
    QString LastError() const;

    int ControllerCount() const;
    ControllerEndpoint Endpoint(int index) const;

    // Copies of what a controller is and holds; the setters take effect at
    // once (a new address or TCP port moves the listener and ends the
    // controller's connections).
    ControllerConfig Config(int index) const;
    void SetConfig(int index, const ControllerConfig& config);
    void SetFaults(int index, const ControllerFaults& faults);
    ControllerState State(int index) const;
    void SetState(int index, const ControllerState& state);
    // Sent as an "XL" line with the controller's next answer to a read or a write.
    void QueueDeviceMessage(int index, const DeviceMessage& message);

    // What a controller received: its lines as they arrived (each with its
    // "\r"; the single '-' of a serial exchange as "-"), all its bytes, and
    // the raw data of every "UF" command.
    QList<QByteArray> ReceivedLines(int index) const;
    QByteArray ReceivedBytes(int index) const;
    QList<QByteArray> ReceivedFirmware(int index) const;
    // Every datagram that reached UDP 30311, in order, each with the
    // controllers it reached.
    QList<ReceivedDatagram> ReceivedDatagrams() const;
    // Every answer sent from the controllers' addresses, in order.
    QList<SentDatagram> SentDatagrams() const;
    void ClearReceived();

    // What a controller's bootloader did: whether it runs, its erases and
    // the image programmed since the last one, every request it received.
    // A "Norvake#B#" starts it (the network controller's TCP port closes);
    // its reset brings the application back after ControllerConfig::restartMs.
    BootloaderState Bootloader(int index) const;

    // TCP connections of a network controller: open now, and accepted in all.
    int OpenConnections(int index) const;
    int AcceptedConnections(int index) const;
    // Bytes of answers a controller has made on its byte streams and not
    // yet sent (late ones wait for their time).
    qint64 UnsentAnswerBytes(int index) const;
    // Ends the controller's TCP connections now, as a pulled cable would; it
    // keeps listening.
    void DropConnections(int index);
    // A network controller answers this request as if it had come from that
    // address and port: as a device answers a search run elsewhere, with an
    // answer that reaches a socket which never asked (its faults apply).
    void AnswerAsIfFrom(int index, const QByteArray& request, const QString& address, quint16 port);
    // Hangs a serial controller's line up now, as an unplugged adapter
    // does; a new terminal takes its place under the same link at once, as
    // if the adapter were plugged in again.
    void HangUp(int index);

    // Waits until condition holds (it is checked again whenever the simulator
    // has served something, and at least every 20 ms); false on time-out.
    bool WaitUntil(const std::function<bool()>& condition, int timeoutMs) const;
    // Waits until the controller has received this line (with its "\r").
    bool WaitForLine(int index, const QByteArray& line, int timeoutMs) const;

private:
    using Clock = std::chrono::steady_clock;
    struct OutgoingDatagram
    {
        Clock::time_point due;
        quint32 source; // the answering controller's address
        quint32 address;
        quint16 port;
        QByteArray bytes;
    };

    CSimController* At(int index) const;
    // What read gives for a controller, under the lock; a default value for an unknown index.
    template <typename F> auto Read(int index, F read) const -> decltype(read(std::declval<const CSimController&>()));
    int Add(std::unique_ptr<CSimController> controller);
    bool OpenUdp();
    void Wake();
    void Loop();
    int PollTimeoutMs(Clock::time_point now) const;
    void ServeDatagrams(Clock::time_point now);
    void SendDueDatagrams(Clock::time_point now);
    // Queues the controller's answers to a request from that address and port.
    void Answer(CSimController& controller, const QByteArray& request, quint32 address, quint16 port,
                Clock::time_point now);
    void Move(CSimController& controller);
    QString NextNodeName() const;

    mutable std::mutex m_mutex;
    mutable std::condition_variable m_served;
    std::vector<std::unique_ptr<CSimController>> m_controllers;
    QString m_linkDir;
    QString m_error;
    int m_udpFd = -1;
    int m_wakeFd = -1;
    std::deque<OutgoingDatagram> m_outgoing;
    QList<ReceivedDatagram> m_datagrams;
    QList<SentDatagram> m_sentDatagrams;
    std::thread m_thread;
    std::atomic<bool> m_stopping{false};
    bool m_stopped = false;
};

} // namespace lucor::sim
