// The network address change of the network model. Until it is written, the
// change is accepted without anything being sent.
#include "controllers/CLuControllerNWLUxBase.h"

namespace lucor {

bool CLuControllerNWLUxBase::ApplyConnectionParams(const QElapsedTimer* clock, double budget)
{
    return CLuControllerBase::ApplyConnectionParams(clock, budget);
}

} // namespace lucor
