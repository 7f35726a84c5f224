// The refresh of the known controllers at the start of every search.
#include "api/CLucorAPIHandler.h"

#include "api/CLucorAPI.h"
#include "connections/IConnection.h"
#include "controllers/CLuControllerBase.h"
#include "controllers/DeviceProtocol.h"
#include "controllers/ExchangeOpening.h"

#include <QElapsedTimer>

namespace lucor {

namespace {

constexpr double KNOWN_VENDOR_BUDGET = 1.0;
constexpr double OTHER_VENDOR_BUDGET = 5.0;

double RefreshBudget(CLuControllerBase& ctrl)
{
    const std::string vendor = ctrl.GetControllerVendor();
    return vendor == "Norvake" || vendor == "Vantrel" ? KNOWN_VENDOR_BUDGET : OTHER_VENDOR_BUDGET;
}

// The opening of a read-all, whose reply is never read: the next exchange
// on the connection settles it. It goes on the wire directly, not as a
// transaction, so that the controller's working record stays as it was. A
// line still settling answers for its controller: the probe waits for
// nothing and sends nothing there, which would only leave it more owed.
bool ProbeOpenConnection(IConnection* connection, const QElapsedTimer* clock, double budget)
{
    switch (OpenExchange(connection, clock, budget, 0.0)) {
    case Opening::UNSETTLED:
        return true;
    case Opening::UNANSWERED:
        return false;
    case Opening::OPENED:
        break;
    }
    connection->WriteCommand(ReadCommand(TRANSACTION_READ_ALL), EndLineOf(ReplyScope::READ_ALL));
    return true;
}

} // namespace

void CLucorAPIHandler::RefreshControllers()
{
    QElapsedTimer clock;
    clock.start();
    std::vector<ILuController*>& controllers = m_api->Controllers();
    for (size_t i = 0; i < controllers.size();) {
        auto* ctrl = dynamic_cast<CLuControllerBase*>(controllers[i]);
        if (!ctrl) {
            ++i;
            continue;
        }
        const double budget = RefreshBudget(*ctrl);
        if (!ctrl->IsConnectionOpen(&clock, budget)) {
            ctrl->CloseConnection(&clock, budget);
            m_api->DropController(i);
            continue;
        }
        // A transaction in progress is the host's: the probe would end it.
        const bool idle = ctrl->GetState() == TRANSACTION_STATE_IDLE && ctrl->GetTransaction() == 0;
        if (idle && ctrl->GetConnection() && !ProbeOpenConnection(ctrl->GetConnection(), &clock, budget)) {
            ctrl->CloseConnection(&clock, budget);
            m_api->DropController(i);
            continue;
        }
        ++i;
    }
}

} // namespace lucor
