/*
 * Passes the library's connect, disconnect and log events to the one C function a host registered,
 * together with the API handle it was registered with. One mutex guards the stored pair for
 * readers; a second serialises registration against other registration calls. Each event record
 * lives in a per-thread slot of CThreadResults, and the host receives a pointer to the slot of the
 * delivering thread.
 */
#include "api/CCallbackEventHandler.h"

#include "api/CThreadResults.h"
#include "api/Handles.h"
#include "api/ILucorAPI.h"

#include <cstddef>

// The record is fixed by the exported interface.
static_assert(sizeof(void*) != 8 || (sizeof(EventMessageData) == 40 && offsetof(EventMessageData, time) == 8 &&
                                     offsetof(EventMessageData, message) == 24 &&
                                     offsetof(EventMessageData, source) == 32),
              "64-bit EventMessageData layout");
// The 32-bit layout is pinned too, by the offsets of message and source.
static_assert(sizeof(void*) != 4 || (offsetof(EventMessageData, message) == 24 &&
                                     offsetof(EventMessageData, source) == 28),
              "32-bit EventMessageData layout");

namespace lucor {

CCallbackEventHandler g_callbackAdapter;

bool CCallbackEventHandler::Register(ILucorAPI* api, lucor_ILucorAPI* handle, EventCallback function)
{
    std::lock_guard<std::mutex> registration(m_registrationMutex);
    // Checked under the registration lock, so two callers cannot both see no function and both
    // store one.
    if (Current().function)
        return false;
    // The function is stored only after the API accepts; a refusal stores nothing.
    if (!api->RegisterCallback(this))
        return false;
    std::lock_guard<std::mutex> lock(m_dataMutex);
    m_function = function;
    m_api = handle;
    return true;
}

bool CCallbackEventHandler::Unregister(ILucorAPI* api)
{
    std::lock_guard<std::mutex> registration(m_registrationMutex);
    if (!Current().function)
        return false;
    // If the API refuses, the stored function stays and keeps receiving events.
    if (!api->UnregisterCallback(this))
        return false;
    std::lock_guard<std::mutex> lock(m_dataMutex);
    m_function = nullptr;
    m_api = nullptr;
    return true;
}

void CCallbackEventHandler::Reset()
{
    std::lock_guard<std::mutex> registration(m_registrationMutex);
    // Same lock order as Register: registration first, then data.
    std::lock_guard<std::mutex> lock(m_dataMutex);
    m_function = nullptr;
    m_api = nullptr;
}

CCallbackEventHandler::Target CCallbackEventHandler::Current()
{
    std::lock_guard<std::mutex> lock(m_dataMutex);
    // A copy is returned, so Deliver calls the host without holding m_dataMutex.
    return Target{m_function, m_api};
}

void CCallbackEventHandler::Deliver(ILuController* controller, int event, const EventMessageData& record)
{
    const Target target = Current();
    if (target.function)
        target.function(target.api, HandleCast<lucor_ILuController>(controller), event, &record);
}

void CCallbackEventHandler::OnConnect(ILuController* controller)
{
    Deliver(controller, LUCOR_EVENT_CONNECT, CThreadResults::Instance().ThreadSet().events[SLOT_EVENT_CONNECT]);
}

void CCallbackEventHandler::OnDisconnect(ILuController* controller)
{
    Deliver(controller, LUCOR_EVENT_DISCONNECT,
            CThreadResults::Instance().ThreadSet().events[SLOT_EVENT_DISCONNECT]);
}

void CCallbackEventHandler::LogEventMessage(ILuController* controller, EventMessage message)
{
    // With no function stored, the slot is not even filled.
    if (!Current().function)
        return;
    EventMessageData& record = CThreadResults::Instance().ThreadSet().events[SLOT_EVENT_LOG_MESSAGE];
    record.type = message.type;
    record.time = message.time;
    record.priority = message.priority;
    record.code = message.code;
    // These pointers are valid while message lives, which is through the Deliver call.
    record.message = message.message.c_str();
    record.source = message.source.c_str();
    Deliver(controller, LUCOR_EVENT_LOG_MESSAGE, record);
}

} // namespace lucor
