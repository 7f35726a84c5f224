// The caller's side of the controller operations: checks, then the blocking
// hand-over to the worker.
#include "api/CLucorAPI.h"

#include "controllers/CLuControllerBase.h"

namespace lucor {

bool CLucorAPI::ChangeConnectionParams(CLuControllerBase* ctrl)
{
    return CallWorker([&](const QElapsedTimer* clock, double timeout) {
               emit signalChangeConnectionParams(ctrl, clock, timeout);
           }) == RESULT_OK;
}

bool CLucorAPI::Connect(CLuControllerBase* ctrl)
{
    return CallWorker([&](const QElapsedTimer* clock, double timeout) { emit signalConnect(ctrl, clock, timeout); }) ==
           RESULT_OK;
}

void CLucorAPI::Disconnect(CLuControllerBase* ctrl)
{
    CallWorker([&](const QElapsedTimer* clock, double timeout) { emit signalDisconnect(ctrl, clock, timeout); });
}

bool CLucorAPI::IsConnected(CLuControllerBase* ctrl)
{
    bool connected = false;
    CallWorker([&](const QElapsedTimer* clock, double timeout) { emit signalIsConnected(ctrl, clock, timeout); },
               [&] { connected = ctrl->GetConnectedFlag(); });
    return connected;
}

bool CLucorAPI::BeginTransaction(CLuControllerBase* ctrl, Transaction type)
{
    // Several bits, or one no type uses, would start nothing and still be
    // reported done.
    if (ctrl->GetTransaction() != 0 || !IsTransactionType(type) || (type & ctrl->GetAvailableTransactionTypes()) == 0)
        return false;
    return CallWorker([&](const QElapsedTimer* clock, double timeout) {
               emit signalBeginTransaction(ctrl, type, clock, timeout);
           }) == RESULT_OK;
}

bool CLucorAPI::WaitForTransaction(CLuControllerBase* ctrl)
{
    if (ctrl->GetTransaction() == 0)
        return false;
    return CallWorker([&](const QElapsedTimer* clock, double timeout) {
               emit signalWaitForTransaction(ctrl, clock, timeout);
           }) == RESULT_OK;
}

void CLucorAPI::AbortTransaction(CLuControllerBase* ctrl)
{
    if (ctrl->GetTransaction() == 0)
        return;
    CallWorker([&](const QElapsedTimer*, double) { emit signalAbortTransaction(ctrl); });
}

bool CLucorAPI::SendSoftwareTrigger(CLuControllerBase* ctrl, int triggerIndex)
{
    // An index without a trigger input would still go out as a number, one
    // the device may take for another input.
    if (ctrl->GetTransaction() != 0 || triggerIndex < 0 || triggerIndex >= ctrl->GetTriggerInputCount())
        return false;
    return CallWorker([&](const QElapsedTimer* clock, double timeout) {
               emit signalSendSoftwareTrigger(ctrl, triggerIndex, clock, timeout);
           }) == RESULT_OK;
}

} // namespace lucor
