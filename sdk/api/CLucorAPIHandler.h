#pragma once

#include "api/LucorDefs.h"

#include <QObject>
#include <QString>

class QElapsedTimer;

namespace lucor {

class CLucorAPI;
class CLuControllerBase;
class ICallbackEvent;

// Lives in the worker thread and carries out the operations that the API
// object queues to it; every operation slot ends by storing a result.
class CLucorAPIHandler : public QObject
{
    Q_OBJECT

public:
    explicit CLucorAPIHandler(CLucorAPI* api);

public slots:
    void OnFindControllers(int connectionType, QString controllerModels, const QElapsedTimer* startTime,
                           double maxWaitTime);
    void OnChangeConnectionParams(CLuControllerBase* ctrl, const QElapsedTimer* startTime, double maxWaitTime);
    void OnConnectController(CLuControllerBase* ctrl, const QElapsedTimer* startTime, double maxWaitTime);
    void OnDisconnectController(CLuControllerBase* ctrl, const QElapsedTimer* startTime, double maxWaitTime);
    void OnIsConnected(CLuControllerBase* ctrl, const QElapsedTimer* startTime, double maxWaitTime);
    void OnBeginTransaction(CLuControllerBase* ctrl, Transaction tr, const QElapsedTimer* startTime,
                            double maxWaitTime);
    void OnWaitForTransaction(CLuControllerBase* ctrl, const QElapsedTimer* startTime, double maxWaitTime);
    void OnAbortTransaction(CLuControllerBase* ctrl);
    void OnSendSoftwareTrigger(CLuControllerBase* ctrl, int triggerIndex, const QElapsedTimer* startTime,
                               double maxWaitTime);
    void OnRegisterCallback(ICallbackEvent* handler);
    void OnUnregisterCallback(ICallbackEvent* handler);
    void OnProcessTimer();
    void OnStop();

private:
    // Before every search: drops the listed controllers whose connection is
    // closed or that no longer answer.
    void RefreshControllers();
    void WakeStartStop();
    // One controller's share of a timer pass; whether its transaction still
    // runs.
    bool StepController(CLuControllerBase* ctrl, const QElapsedTimer* clock);
    // The process timer pauses while no transaction runs and comes back on
    // its grid when one begins.
    void PauseProcessTimer();
    void ResumeProcessTimer();
    // Stores the result first, so that the caller is released before the
    // message reaches the host.
    void ReportConnection(CLuControllerBase* ctrl, int result, int priority, const char* message);

    CLucorAPI* m_api;
};

} // namespace lucor
