// How a controller reaches its device: the blocking operations handed to the
// owner's worker, the connection, and the base transaction bookkeeping.
#include "controllers/CLuControllerBase.h"

#include "api/CLucorAPI.h"
#include "api/LucorAssert.h"
#include "connections/IConnection.h"

#include <QHostAddress>
#include <QNetworkInterface>

namespace lucor {

// Refuses at once when the last SetConnection found the controller unreachable or Rediscover has
// reset it; otherwise the owner does the connecting.
bool CLuControllerBase::Connect()
{
    if (!IsConnectable())
        return false;
    // Each call here asserts the owner in debug builds but still checks it, so without an owner a
    // query returns false and a command does nothing.
    LUCOR_ASSERT(m_owner);
    return m_owner && m_owner->Connect(this);
}

void CLuControllerBase::Disconnect()
{
    LUCOR_ASSERT(m_owner);
    if (m_owner)
        m_owner->Disconnect(this);
}

bool CLuControllerBase::IsConnected()
{
    LUCOR_ASSERT(m_owner);
    return m_owner && m_owner->IsConnected(this);
}

bool CLuControllerBase::ChangeConnectionParams(const std::vector<std::string>& params)
{
    // Stored before the owner is asked and kept even when the owner is missing or refuses; the
    // network subclass builds its address-change datagram from this list, and Rediscover clears
    // it.
    m_requestedConnectionParams = params;
    LUCOR_ASSERT(m_owner);
    return m_owner && m_owner->ChangeConnectionParams(this);
}

bool CLuControllerBase::BeginTransaction(int type)
{
    LUCOR_ASSERT(m_owner);
    return m_owner && m_owner->BeginTransaction(this, type);
}

bool CLuControllerBase::WaitForTransaction()
{
    LUCOR_ASSERT(m_owner);
    return m_owner && m_owner->WaitForTransaction(this);
}

void CLuControllerBase::AbortTransaction()
{
    LUCOR_ASSERT(m_owner);
    if (m_owner)
        m_owner->AbortTransaction(this);
}

bool CLuControllerBase::SendSoftwareTrigger(int triggerIndex)
{
    LUCOR_ASSERT(m_owner);
    return m_owner && m_owner->SendSoftwareTrigger(this, triggerIndex);
}

void CLuControllerBase::SetConnection(int type, const std::vector<std::string>& params)
{
    m_connectionType = type;
    m_connectionParams = params;
    // A network controller always carries its mask, even an unknown one.
    if ((type & CONNECTION_NETWORK_MASK) != 0 && m_connectionParams.size() == 1)
        m_connectionParams.emplace_back();
    // Recomputed on every call, so Connect follows the newest type and parameters; a one-entry
    // network list such as {address} has already become {address, ""} here.
    m_connectable = IsReachable();
}

std::unique_ptr<IConnection> CLuControllerBase::ReleaseConnection()
{
    // Leaves m_connection empty, after which OpenConnection succeeds and IsConnectionOpen reports
    // open with no device behind it, until Rediscover hands over another connection.
    return std::move(m_connection);
}

bool CLuControllerBase::IsReachable()
{
    if (m_connectionType == CONNECTION_SERIAL)
        return true;
    if ((m_connectionType & CONNECTION_NETWORK_MASK) == 0)
        return false;
    LUCOR_ASSERT(m_owner);
    const uint32_t address = m_owner ? m_owner->StringToIPAddress(GetConnectionParam(0)) : 0;
    // A zero from the owner's conversion ends the check, so an address that converts to 0 is never
    // reachable.
    if (address == 0)
        return false;
    // An address or mask that is not IPv4 reads as 0, so such an entry matches
    // every controller.
    for (const QNetworkInterface& networkInterface : QNetworkInterface::allInterfaces()) {
        for (const QNetworkAddressEntry& entry : networkInterface.addressEntries()) {
            if (entry.ip().isNull())
                continue;
            const uint32_t own = entry.ip().toIPv4Address();
            const uint32_t mask = entry.netmask().toIPv4Address();
            // The subnet test: with a 24-bit mask, an address whose first three bytes equal a
            // local entry's passes, whatever its last byte.
            if ((address & mask) == (own & mask))
                return true;
        }
    }
    return false;
}

// The base controller has nothing to apply and reports success.
bool CLuControllerBase::ApplyConnectionParams(const QElapsedTimer*, double)
{
    return true;
}

bool CLuControllerBase::OpenConnection(const QElapsedTimer* clock, double budget)
{
    if (!m_connection)
        return true;
    // The connection gets only what is left of the budget, measured on clock.
    return m_connection->Open(CLucorAPI::RemainingTime(clock, budget));
}

void CLuControllerBase::CloseConnection(const QElapsedTimer* clock, double budget)
{
    if (m_connection)
        m_connection->Close(CLucorAPI::RemainingTime(clock, budget));
}

bool CLuControllerBase::IsConnectionOpen(const QElapsedTimer*, double)
{
    return !m_connection || m_connection->IsOpen();
}

bool CLuControllerBase::StartTransaction(int type, const QElapsedTimer*, double)
{
    // The base engine only records the type and restarts the count that TransactionStep raises by
    // one per call.
    m_transaction = type;
    m_stepCount = 0;
    return true;
}

bool CLuControllerBase::TransactionStep(const QElapsedTimer*, double)
{
    ++m_stepCount;
    return true;
}

bool CLuControllerBase::PollStatus(const QElapsedTimer*, double)
{
    return true;
}

bool CLuControllerBase::FinishTransaction(const QElapsedTimer*, double)
{
    // ResetTransaction is virtual, so a subclass's override runs here too, before the raw send
    // data, reply and end marker are dropped.
    ResetTransaction();
    m_rawSendData.clear();
    m_rawReply.clear();
    m_rawEndMarker.clear();
    return true;
}

void CLuControllerBase::ResetTransaction()
{
    m_transaction = 0;
    m_rawSendBuffers = RawSendBuffers();
}

} // namespace lucor
