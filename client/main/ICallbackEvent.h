#pragma once

#include "main/LucorHandles.h"

#include <QMetaType>

#include <cstdint>
#include <string>

namespace lucor {

// The program's copy of one log report of the library.
struct EventMessage
{
    uint32_t type = 0;
    int64_t time = 0; // seconds since 1970
    uint32_t priority = 0;
    uint32_t code = 0;
    std::string message;
    std::string source;
};

// What the program receives from the library; the callback dispatch calls
// these by name, so this declaration is the program's own.
class ICallbackEvent
{
public:
    virtual ~ICallbackEvent() = default;
    virtual void OnConnect(ILuController) {}
    virtual void OnDisconnect(ILuController) {}
    virtual void LogEventMessage(ILuController, EventMessage) {}
};

} // namespace lucor

Q_DECLARE_METATYPE(lucor::EventMessage)
