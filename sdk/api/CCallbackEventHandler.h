#pragma once

#include "api/ICallbackEvent.h"

#include <lucor/LucorSDK.h>

#include <mutex>

namespace lucor {

class ILucorAPI;

// Forwards the library's events to the one C function a host registered.
class CCallbackEventHandler : public ICallbackEvent
{
public:
    // The registration exports: false when a function is already stored
    // (register) or none is (unregister), or when the API refuses.
    bool Register(ILucorAPI* api, lucor_ILucorAPI* handle, EventCallback function);
    bool Unregister(ILucorAPI* api);
    // Forgets the registration when the API it was made with ends.
    void Reset();

    void OnConnect(ILuController* controller) override;
    void OnDisconnect(ILuController* controller) override;
    void LogEventMessage(ILuController* controller, EventMessage message) override;

private:
    struct Target
    {
        EventCallback function;
        lucor_ILucorAPI* api;
    };
    Target Current();
    void Deliver(ILuController* controller, int event, const EventMessageData& record);

    // The host thread stores the function while the worker reads it.
    std::mutex m_dataMutex;
    // Keeps two host threads from registering at once.
    std::mutex m_registrationMutex;
    EventCallback m_function = nullptr;
    lucor_ILucorAPI* m_api = nullptr;
};

extern CCallbackEventHandler g_callbackAdapter;

} // namespace lucor
