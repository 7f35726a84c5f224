#pragma once

#include "main/ICallbackEvent.h"

#include <QList>

namespace lucor {

// The log messages kept for one listed controller, oldest first.
struct ControllerLog
{
    ILuController controller;
    QList<EventMessage> messages;

    // Keeps a copy; past the limit the oldest messages go.
    void Append(const EventMessage& message, int limit)
    {
        messages.append(message);
        while (!messages.isEmpty() && messages.size() > limit)
            messages.removeFirst();
    }
};

} // namespace lucor
