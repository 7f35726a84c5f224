#pragma once

#include "api/IdentificationLines.h"

#include <QString>

#include <memory>
#include <string>
#include <vector>

namespace lucor {

class CLucorAPI;
class CLuControllerNWLUX;
class CUdpSocket;
class IConnection;

// One search on the worker thread: probes the serial ports with "*\r" and the
// networks with a broadcast, identifies what answers, and appends the new
// controllers to the API's list. A device whose controller an earlier search
// dropped gets that object back, so that hosts' handles stay valid without a
// new object per search. It owns every port, socket and controller until
// the hand-over; whatever is not handed over is destroyed with it.
class CControllerFinder
{
public:
    // connectionMask: bit 0 the serial ports, bits 2 to 4 the networks.
    CControllerFinder(CLucorAPI& api, int connectionMask, const QString& models);
    ~CControllerFinder();
    CControllerFinder(const CControllerFinder&) = delete;
    CControllerFinder& operator=(const CControllerFinder&) = delete;

    // The whole fixed schedule; true when a controller was appended.
    bool Run();

private:
    enum class Kind
    {
        UNKNOWN,       // a serial port that has not answered the probe
        SERIAL_DEVICE, // a serial port that answered "*#1"
        NETWORK_REPLY  // an accepted network reply
    };

    struct Entry
    {
        // Until the controller is created, which then owns it.
        std::unique_ptr<IConnection> connection;
        // The port name, or the MAC text of the reply.
        QString key;
        Kind kind = Kind::UNKNOWN;
        std::unique_ptr<CLuControllerNWLUX> controller;
        // Identification finished: "V!" came, or the reply was accepted.
        bool done = false;
        // Serial: the lines since an accepted "VV" line; network: the reply.
        IdentificationRecord identification;

        IConnection* Connection() const;
    };

    void OpenSerialPorts();
    void BindNetworkSocket();
    void RunProbeCycles();
    void DropPendingSerialInput();
    void RunIdentificationCycles();
    bool HandOver();
    // The entry's controller, or the dropped one of the same device, given
    // the entry's connection and identification instead.
    CLuControllerNWLUX* ControllerToList(Entry& entry);
    CLuControllerNWLUX* TakeDroppedController(CLuControllerNWLUX& found);

    // Handles replies as they arrive, for the poll's time.
    void HandleDatagramsFor(double seconds);
    void HandleReply(const QByteArray& datagram);
    bool IsListed(const QString& mac) const;
    bool HasEntry(const QString& key) const;
    // One complete line of the entry's port, without waiting for one.
    static bool ReadLine(Entry& entry, QString& line);
    void ReadProbeAnswers(Entry& entry);
    void ReadIdentificationLines(Entry& entry);
    void HandleSerialLine(Entry& entry, const QString& line);
    void FinishSerialIdentification(Entry& entry);

    // What the identification sets on a controller; false when the device
    // reported counts or limits the model cannot hold.
    bool ApplyNetworkIdentification(CLuControllerNWLUX& controller, const IdentificationRecord& id) const;
    bool ApplySerialIdentification(CLuControllerNWLUX& controller, const QString& portName,
                                   const IdentificationRecord& id) const;
    static bool ApplyTypeAndLimits(CLuControllerNWLUX& controller, const IdentificationRecord& id);

    CLucorAPI& m_api;
    bool m_serial;
    bool m_network;
    // The models name the network family: only then is anything probed.
    bool m_probe;
    std::vector<Entry> m_entries;
    int m_networkEntries = 0;
    std::unique_ptr<CUdpSocket> m_socket;
    bool m_socketBound = false;
};

} // namespace lucor
