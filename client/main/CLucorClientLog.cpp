// The per-controller logs and the log page.
#include "main/CLucorClient.h"

namespace lucor {

// The log page is filled in by the log support; until then reports are not
// kept.

void CLucorClient::OnLog(lucor::ILuController, lucor::EventMessage)
{
}

void CLucorClient::RefreshLogView(const ILuController&, int)
{
}

int CLucorClient::MinPriority() const
{
    return 0;
}

void CLucorClient::OnLogPriorityChanged(int)
{
}

void CLucorClient::OnLogResetButton()
{
}

void CLucorClient::OnLogSaveButton()
{
}

} // namespace lucor
