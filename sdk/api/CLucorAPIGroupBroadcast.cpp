#include "api/CLucorAPI.h"

namespace lucor {

// Not built yet: a broadcast that never left is reported as failed.
bool CLucorAPI::GroupBroadcast(const std::vector<std::pair<std::string, std::string>>&, std::vector<std::string>&)
{
    return false;
}

} // namespace lucor
