#pragma once

#include "main/ICallbackEvent.h"

#include <lucor/LucorSDK.h>

namespace lucor {

// The one C function the program registers with the library: hands each
// report to the handler registered for the reporting API; a report for an
// API without a handler is dropped.
void LUCOR_CALL DispatchCallbackEvent(lucor_ILucorAPI* api, lucor_ILuController* controller, int event,
                                      const EventMessageData* record);

} // namespace lucor
