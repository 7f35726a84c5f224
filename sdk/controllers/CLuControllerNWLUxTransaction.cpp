// The transaction engine of the network model. Until it is written, the
// model keeps the base bookkeeping: nothing is exchanged with the device.
#include "controllers/CLuControllerNWLUxBase.h"

namespace lucor {

bool CLuControllerNWLUxBase::StartTransaction(int type, const QElapsedTimer* clock, double budget)
{
    return CLuControllerBase::StartTransaction(type, clock, budget);
}

bool CLuControllerNWLUxBase::TransactionStep(const QElapsedTimer* clock, double budget)
{
    return CLuControllerBase::TransactionStep(clock, budget);
}

bool CLuControllerNWLUxBase::FinishTransaction(const QElapsedTimer* clock, double budget)
{
    return CLuControllerBase::FinishTransaction(clock, budget);
}

} // namespace lucor
