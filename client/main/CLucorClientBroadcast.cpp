// The group broadcast of the shown parameters.
#include "main/CLucorClient.h"

namespace lucor {

// Filled in by the group broadcast support.
void CLucorClient::OnBroadcast()
{
}

} // namespace lucor
