/*
 * Worker-side slots for search, callback registration and stop. The search slot stores a result
 * through SetResult, and the other three wake whoever waits on the start/stop condition.
 */
#include "api/CLucorAPIHandler.h"

#include "api/CLucorAPI.h"

#include <QMutexLocker>

namespace lucor {

CLucorAPIHandler::CLucorAPIHandler(CLucorAPI* api) : m_api(api) {}

void CLucorAPIHandler::OnFindControllers(int connectionType, QString controllerModels,
                                         const QElapsedTimer* startTime, double maxWaitTime)
{
    // A search whose time ran out before the worker reached it stores a timeout and neither
    // refreshes nor searches.
    if (CLucorAPI::RemainingTime(startTime, maxWaitTime) <= 0.0) {
        m_api->SetResult(RESULT_TIMEOUT);
        return;
    }
    RefreshControllers();
    m_api->FindWorker(connectionType, controllerModels);
    // The result is OK whatever FindWorker returns.
    m_api->SetResult(RESULT_OK);
}

void CLucorAPIHandler::OnRegisterCallback(ICallbackEvent* handler)
{
    m_api->m_callback = handler;
    WakeStartStop();
}

void CLucorAPIHandler::OnUnregisterCallback(ICallbackEvent* handler)
{
    // Unregistering a handler other than the current one leaves the current one in place.
    if (m_api->m_callback == handler)
        m_api->m_callback = nullptr;
    WakeStartStop();
}

void CLucorAPIHandler::OnStop()
{
    WakeStartStop();
}

void CLucorAPIHandler::WakeStartStop()
{
    // Waking under the mutex keeps a waiter from missing the wake between its check and its wait.
    QMutexLocker lock(&m_api->m_startStopMutex);
    m_api->m_startStopCondition.wakeAll();
}

} // namespace lucor
