// The program's side of the library callback: one C function that finds the
// handler registered for the reporting API.
#include "main/CallbackDispatch.h"
#include "main/LibraryText.h"

#include <map>
#include <mutex>

namespace lucor {

namespace {

// Built before main runs; an entry lives until its API exits. A null
// handler reserves an API while its registration is under way.
std::map<void*, ICallbackEvent*> CallbackHandlers;
std::mutex CallbackHandlersMutex;

ICallbackEvent* HandlerFor(void* api)
{
    std::lock_guard<std::mutex> lock(CallbackHandlersMutex);
    auto it = CallbackHandlers.find(api);
    return it == CallbackHandlers.end() ? nullptr : it->second;
}

} // namespace

void LUCOR_CALL DispatchCallbackEvent(lucor_ILucorAPI* api, lucor_ILuController* controller, int event,
                                      const EventMessageData* record)
{
    // Runs on the library's worker thread; the lock is held only for the
    // look-up, never while the handler runs.
    ICallbackEvent* handler = HandlerFor(api);
    if (!handler)
        return;
    const ILuController device(controller);
    switch (event) {
    case LUCOR_EVENT_CONNECT:
        handler->OnConnect(device);
        break;
    case LUCOR_EVENT_DISCONNECT:
        handler->OnDisconnect(device);
        break;
    default: {
        EventMessage message;
        if (record) {
            message.type = record->type;
            message.time = record->time;
            message.priority = record->priority;
            message.code = record->code;
            message.message = CopyLibraryText(record->message);
            message.source = CopyLibraryText(record->source);
        }
        handler->LogEventMessage(device, message);
        break;
    }
    }
}

bool ILucorAPI::RegisterCallback(ICallbackEvent* handler) const
{
    {
        std::lock_guard<std::mutex> lock(CallbackHandlersMutex);
        if (CallbackHandlers.count(Handle()))
            return false;
        CallbackHandlers[Handle()] = nullptr;
    }
    // The library waits for its worker here, and the worker may be
    // dispatching a report that needs the map: never hold the lock across.
    const bool registered =
        lucor_ILucorAPI_RegisterCallback(static_cast<lucor_ILucorAPI*>(Handle()), &DispatchCallbackEvent);
    std::lock_guard<std::mutex> lock(CallbackHandlersMutex);
    if (registered)
        CallbackHandlers[Handle()] = handler;
    else
        CallbackHandlers.erase(Handle());
    return registered;
}

void ForgetCallbackHandler(void* api)
{
    std::lock_guard<std::mutex> lock(CallbackHandlersMutex);
    CallbackHandlers.erase(api);
}

} // namespace lucor
