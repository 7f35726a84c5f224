#include "api/CLucorAPI.h"

namespace lucor {

// The search has no controller kinds to look for yet.
void CLucorAPI::RunFind(int, const QString&, const QElapsedTimer*, double) {}

} // namespace lucor
