#pragma once

#include <cstdint>
#include <string>

namespace lucor {

class ILuController;

enum EventPriority
{
    PRIORITY_INFO = 0,
    PRIORITY_WARNING = 1,
    PRIORITY_ERROR = 2,
    PRIORITY_CRITICAL_ERROR = 3
};

typedef struct _EventMessage
{
    uint32_t type;
    int64_t time;
    uint32_t priority;
    uint32_t code;
    std::string message;
    std::string source;
} EventMessage;

// Events the library reports to its host; it raises only LogEventMessage.
class ICallbackEvent
{
public:
    virtual void OnConnect(ILuController* controller) = 0;
    virtual void OnDisconnect(ILuController* controller) = 0;
    virtual void LogEventMessage(ILuController* controller, EventMessage message) = 0;
};

} // namespace lucor
