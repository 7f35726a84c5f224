// The worker's side of the controller operations and the timer pass that
// advances running transactions.
#include "api/CLucorAPIHandler.h"

#include "api/CLucorAPI.h"
#include "api/ICallbackEvent.h"
#include "controllers/CLuControllerBase.h"

#include <QTimer>

namespace lucor {

namespace {

constexpr uint32_t CONNECTION_MESSAGE_TYPE = 1;
constexpr uint32_t CONNECTION_MESSAGE_CODE = 0;
constexpr const char* CONNECTION_MESSAGE_SOURCE = "LucorAPI";
constexpr const char* CONNECTED = "Connected to device.";
constexpr const char* NOT_CONNECTED = "Could not connect to device.";
constexpr const char* CONNECT_TIMEOUT = "Could not connect to device. Operation timeout...";
constexpr const char* DISCONNECTED = "Disconnected from device.";
constexpr double WAIT_POLL = 0.02;

// A transaction recorded but not driven would make the controller refuse
// every later one, so failed waits forget it, and so do connects and
// disconnects where the connection was closed or is being closed.
void ForgetTransaction(CLuControllerBase* ctrl)
{
    ctrl->ResetTransaction();
    ctrl->SetState(TRANSACTION_STATE_IDLE);
}

} // namespace

void CLucorAPIHandler::ReportConnection(CLuControllerBase* ctrl, int result, int priority, const char* message)
{
    m_api->SetResult(result);
    if (message)
        m_api->LogEventMessage(ctrl, CONNECTION_MESSAGE_TYPE, static_cast<uint32_t>(priority), CONNECTION_MESSAGE_CODE,
                               message, CONNECTION_MESSAGE_SOURCE);
}

void CLucorAPIHandler::OnChangeConnectionParams(CLuControllerBase* ctrl, const QElapsedTimer* startTime,
                                                double maxWaitTime)
{
    int result = RESULT_OK;
    if (ctrl->IsConnectionOpen(startTime, maxWaitTime))
        result = RESULT_FAILED; // parameters cannot change on an open connection
    else if (CLucorAPI::RemainingTime(startTime, maxWaitTime) <= 0.0)
        result = RESULT_TIMEOUT;
    else
        result = ctrl->ApplyConnectionParams(startTime, maxWaitTime) ? RESULT_OK : RESULT_FAILED;
    m_api->SetResult(result);
}

void CLucorAPIHandler::OnConnectController(CLuControllerBase* ctrl, const QElapsedTimer* startTime, double maxWaitTime)
{
    if (ctrl->IsConnectionOpen(startTime, maxWaitTime)) {
        // Still driven on the open connection: a finished read stays
        // collectable.
        ReportConnection(ctrl, RESULT_OK, PRIORITY_INFO, CONNECTED);
    } else if (CLucorAPI::RemainingTime(startTime, maxWaitTime) <= 0.0) {
        ForgetTransaction(ctrl);
        ReportConnection(ctrl, RESULT_TIMEOUT, PRIORITY_ERROR, CONNECT_TIMEOUT);
    } else {
        const bool opened = ctrl->OpenConnection(startTime, maxWaitTime);
        ForgetTransaction(ctrl);
        if (opened)
            ReportConnection(ctrl, RESULT_OK, PRIORITY_INFO, CONNECTED);
        else
            ReportConnection(ctrl, RESULT_FAILED, PRIORITY_ERROR, NOT_CONNECTED);
    }
}

void CLucorAPIHandler::OnDisconnectController(CLuControllerBase* ctrl, const QElapsedTimer* startTime,
                                              double maxWaitTime)
{
    if (!ctrl->IsConnectionOpen(startTime, maxWaitTime)) {
        // A line that hung up counts as closed, yet its port still holds the
        // descriptor and its lock: let go of them all the same.
        ctrl->CloseConnection(startTime, maxWaitTime);
        ForgetTransaction(ctrl);
        ReportConnection(ctrl, RESULT_OK, PRIORITY_INFO, DISCONNECTED);
    } else if (CLucorAPI::RemainingTime(startTime, maxWaitTime) <= 0.0) {
        ReportConnection(ctrl, RESULT_TIMEOUT, PRIORITY_INFO, nullptr); // still open, still driven
    } else {
        ctrl->CloseConnection(startTime, maxWaitTime);
        ForgetTransaction(ctrl);
        ReportConnection(ctrl, RESULT_OK, PRIORITY_INFO, DISCONNECTED);
    }
}

void CLucorAPIHandler::OnIsConnected(CLuControllerBase* ctrl, const QElapsedTimer* startTime, double maxWaitTime)
{
    ctrl->SetConnectedFlag(ctrl->IsConnectionOpen(startTime, maxWaitTime));
    m_api->SetResult(RESULT_OK);
}

void CLucorAPIHandler::OnBeginTransaction(CLuControllerBase* ctrl, Transaction tr, const QElapsedTimer* startTime,
                                          double maxWaitTime)
{
    int result = RESULT_OK;
    if (!ctrl->IsConnectionOpen(startTime, maxWaitTime) || ctrl->GetState() != TRANSACTION_STATE_IDLE) {
        result = RESULT_FAILED;
    } else if (CLucorAPI::RemainingTime(startTime, maxWaitTime) <= 0.0) {
        result = RESULT_TIMEOUT;
    } else if (ctrl->StartTransaction(tr, startTime, maxWaitTime)) {
        ctrl->SetState(TRANSACTION_STATE_RUNNING);
        ResumeProcessTimer();
    } else {
        ForgetTransaction(ctrl);
        result = RESULT_FAILED;
    }
    m_api->SetResult(result);
}

void CLucorAPIHandler::OnWaitForTransaction(CLuControllerBase* ctrl, const QElapsedTimer* startTime, double maxWaitTime)
{
    // A closed connection is no failure yet: what had arrived before the
    // close is still read, and only a reply left unfinished fails.
    const int state = ctrl->GetState();
    if (state != TRANSACTION_STATE_RUNNING && state != TRANSACTION_STATE_DONE) {
        ForgetTransaction(ctrl);
        m_api->SetResult(RESULT_FAILED);
        return;
    }
    double remaining = CLucorAPI::RemainingTime(startTime, maxWaitTime);
    if (remaining <= 0.0) {
        ForgetTransaction(ctrl);
        m_api->SetResult(RESULT_TIMEOUT);
        return;
    }
    while (ctrl->GetState() == TRANSACTION_STATE_RUNNING && remaining > 0.0) {
        if (ctrl->TransactionStep(startTime, maxWaitTime)) {
            ctrl->SetState(TRANSACTION_STATE_DONE);
        } else if (!ctrl->IsConnectionOpen(startTime, maxWaitTime)) {
            // The device closed the connection: the rest can never come.
            ForgetTransaction(ctrl);
            m_api->SetResult(RESULT_FAILED);
            return;
        } else {
            CLucorAPI::Sleep(WAIT_POLL);
            remaining = CLucorAPI::RemainingTime(startTime, maxWaitTime);
        }
    }
    if (ctrl->GetState() != TRANSACTION_STATE_DONE) {
        ForgetTransaction(ctrl);
        m_api->SetResult(RESULT_TIMEOUT);
        return;
    }
    const bool finished = ctrl->FinishTransaction(startTime, maxWaitTime);
    if (finished)
        ctrl->SetState(TRANSACTION_STATE_IDLE);
    else
        ForgetTransaction(ctrl);
    m_api->SetResult(finished ? RESULT_OK : RESULT_FAILED);
}

void CLucorAPIHandler::OnAbortTransaction(CLuControllerBase* ctrl)
{
    ForgetTransaction(ctrl);
    m_api->SetResult(RESULT_OK);
}

void CLucorAPIHandler::OnSendSoftwareTrigger(CLuControllerBase* ctrl, int triggerIndex, const QElapsedTimer* startTime,
                                             double maxWaitTime)
{
    int result = RESULT_OK;
    if (ctrl->GetState() != TRANSACTION_STATE_IDLE)
        result = RESULT_FAILED;
    else if (CLucorAPI::RemainingTime(startTime, maxWaitTime) <= 0.0)
        result = RESULT_TIMEOUT;
    else if (!ctrl->IsConnectionOpen(startTime, maxWaitTime))
        result = RESULT_FAILED;
    else
        result = ctrl->SendTriggerCommand(triggerIndex, startTime, maxWaitTime) ? RESULT_OK : RESULT_FAILED;
    m_api->SetResult(result);
}

// One clock for the whole pass: controllers late in the list get what the
// earlier ones left of the budget. A controller a search dropped is still
// the host's to connect and use, so it is stepped as the listed ones are.
void CLucorAPIHandler::OnProcessTimer()
{
    QTimer* timer = m_api->m_timer;
    if (timer->interval() != PROCESS_TIMER_INTERVAL)
        timer->setInterval(PROCESS_TIMER_INTERVAL); // the first pass after a pause
    QElapsedTimer clock;
    clock.start();
    bool running = false;
    for (std::vector<ILuController*>* controllers : {&m_api->m_controllers, &m_api->m_droppedControllers}) {
        for (ILuController* controller : *controllers) {
            if (auto* ctrl = dynamic_cast<CLuControllerBase*>(controller))
                running = StepController(ctrl, &clock) || running;
        }
    }
    if (!running)
        PauseProcessTimer();
}

bool CLucorAPIHandler::StepController(CLuControllerBase* ctrl, const QElapsedTimer* clock)
{
    bool running = false;
    // A running transaction is stepped also once the device closed the
    // connection: a reply that came whole before the close still counts.
    if (ctrl->GetState() == TRANSACTION_STATE_RUNNING) {
        if (ctrl->TransactionStep(clock, PROCESS_STEP_TIME))
            ctrl->SetState(TRANSACTION_STATE_DONE);
        else if (!ctrl->IsConnectionOpen(clock, PROCESS_STEP_TIME))
            ForgetTransaction(ctrl); // the rest can never come: given up, as a failed wait would
        else
            running = true;
    }
    if (ctrl->GetTransaction() == 0 && ctrl->IsConnectionOpen(clock, PROCESS_STEP_TIME))
        ctrl->PollStatus(clock, PROCESS_STEP_TIME);
    return running;
}

// Until a transaction begins, a pass would only call the idle hooks, which
// send and read nothing: an idle library does not wake its thread twenty
// times a second.
void CLucorAPIHandler::PauseProcessTimer()
{
    m_api->m_timer->stop();
}

// Back on the grid, as if the timer had never stopped: a transaction's steps
// come when they would have come.
void CLucorAPIHandler::ResumeProcessTimer()
{
    QTimer* timer = m_api->m_timer;
    if (timer->isActive())
        return;
    const qint64 sinceTick = m_api->m_timerGrid.elapsed() % PROCESS_TIMER_INTERVAL;
    timer->start(static_cast<int>(PROCESS_TIMER_INTERVAL - sinceTick));
}

} // namespace lucor
