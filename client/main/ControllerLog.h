#pragma once

#include "main/ICallbackEvent.h"

#include <QList>

namespace lucor {

// The log messages kept for one listed controller, oldest first.
struct ControllerLog
{
    ILuController controller;
    QList<EventMessage> messages;
};

} // namespace lucor
