// The network address change: one broadcast that names the device by its
// serial number, so that it reaches the device whatever its address is now.
#include "controllers/CLuControllerNWLUxBase.h"

#include "api/CLucorAPI.h"
#include "connections/CUdpSocket.h"
#include "controllers/AddressChangeDatagram.h"

#include <QHostAddress>

namespace lucor {

namespace {

constexpr int ADDRESS_CHANGE_TRIES = 3;
constexpr const char* ADDRESS_CHANGE_ANSWER = "Norvake";
// The device restarts its network with the new settings meanwhile.
constexpr double ADDRESS_CHANGE_PAUSE = 10.0;

} // namespace

// The object keeps its connection parameters, name and group: the next search
// reads them from the device again.
bool CLuControllerNWLUxBase::ApplyConnectionParams(const QElapsedTimer* clock, double budget)
{
    std::string datagram;
    if (!BuildAddressChangeDatagram(m_serialNumber, m_requestedConnectionParams, datagram))
        return false;
    CUdpSocket socket;
    socket.bind(0);
    const double remaining = CLucorAPI::RemainingTime(clock, budget);
    // Any datagram of the controllers' port that names the vendor confirms,
    // unless it is a bystander's reply to a search run elsewhere.
    if (!CLucorAPI::SendDatagramAndWait(QHostAddress(QHostAddress::Broadcast), CONTROLLER_UDP_PORT,
                                        ADDRESS_CHANGE_TRIES, remaining, socket, QString::fromLatin1(datagram.c_str()),
                                        ADDRESS_CHANGE_ANSWER, [this](const QByteArray& answer) {
                                            return IsOtherDevicesIdentification(answer, m_serialNumber);
                                        }))
        return false;
    CLucorAPI::Sleep(ADDRESS_CHANGE_PAUSE);
    return true;
}

} // namespace lucor
