/*
 * Each library callback received by the private handler is re-emitted as the owner's matching
 * signal; the handler reaches its owner through the this pointer passed in the constructor.
 */
#include "main/CCallbackEventHandler.h"

namespace lucor {

CCallbackEventHandler::CCallbackEventHandler(QObject* parent) : QObject(parent), m_handler(this)
{
}

void CPrivateHandler::OnConnect(ILuController controller)
{
    emit m_owner->Connect(controller);
}

void CPrivateHandler::OnDisconnect(ILuController controller)
{
    emit m_owner->Disconnect(controller);
}

void CPrivateHandler::LogEventMessage(ILuController controller, EventMessage message)
{
    const EventMessage copy = message;
    emit m_owner->LogEventMessage(controller, copy);
}

} // namespace lucor
