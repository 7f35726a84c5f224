#pragma once

#include "main/ICallbackEvent.h"

#include <lucor/LucorSDK.h>

namespace lucor {

// The one C function the program registers with the library: hands each
// report to the handler registered for the reporting API; a report for an
// API without a handler is dropped.
void LUCOR_CALL DispatchCallbackEvent(lucor_ILucorAPI* api, lucor_ILuController* controller, int event,
                                      const EventMessageData* record);

// Drops the handler registered for an API that has exited: its worker sends
// no more reports, the handler may go with it, and a later API may be built
// at the same address.
void ForgetCallbackHandler(void* api);

} // namespace lucor
