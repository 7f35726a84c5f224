#pragma once

#include <QObject>
#include <QString>

class QElapsedTimer;

namespace lucor {

class CLucorAPI;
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
    void OnRegisterCallback(ICallbackEvent* handler);
    void OnUnregisterCallback(ICallbackEvent* handler);
    void OnProcessTimer();
    void OnStop();

private:
    void WakeStartStop();

    CLucorAPI* m_api;
};

} // namespace lucor
