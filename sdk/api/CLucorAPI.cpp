/*
 * Host threads call the ILucorAPI methods here, and each blocking operation is emitted as a signal
 * to a handler that lives on the worker thread, while the caller waits on a condition until the
 * worker posts a result through SetResult. Operations are serialized by an operation mutex and use
 * a result mutex and condition. Start, Stop and callback registration use a separate start/stop
 * mutex and condition. run builds the handler, its connections and the periodic timer, wakes
 * Start, runs the event loop, and on exit destroys the handler and every listed and dropped
 * controller. Every controller returned to a host goes through HandOut, so a later search that
 * drops it keeps it alive.
 */
#include "api/CLucorAPI.h"

#include "api/CLucorAPIHandler.h"
#include "api/ICallbackEvent.h"
#include "controllers/CLuControllerBase.h"
#include "platform/ThreadEnd.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QMetaType>
#include <QMutexLocker>
#include <QTimer>

#include <cstdio>

namespace lucor {

CLucorAPI::CLucorAPI() : QThread(nullptr)
{
    SetDefaults();
    // An application object is created only when the host has none; the destructor deletes only
    // that one, and deleting null does nothing.
    if (!QCoreApplication::instance())
        m_application = new QCoreApplication(m_appArgc, m_appArgv);
}

CLucorAPI::~CLucorAPI()
{
    delete m_application;
}

void CLucorAPI::SetDefaults()
{
    m_operationTimeout = DEFAULT_OPERATION_TIMEOUT;
    m_fallbackTimeout = FALLBACK_OPERATION_TIMEOUT;
    m_result = RESULT_OK;
}

void CLucorAPI::Start()
{
    // The lock is held before the thread starts, so the worker's wake in run cannot come before
    // this thread waits; the wait releases the mutex.
    QMutexLocker lock(&m_startStopMutex);
    start(QThread::TimeCriticalPriority);
    m_startStopCondition.wait(&m_startStopMutex);
}

void CLucorAPI::Stop()
{
    CallWorkerStartStop([this] { emit signalStop(); });
}

bool CLucorAPI::WaitForEnd(unsigned long milliseconds)
{
    QDeadlineTimer deadline(static_cast<qint64>(milliseconds));
    // One deadline covers both waits: with 500 ms, if the QThread wait took 300 ms, the thread-end
    // wait gets the remaining 200 ms. A failed first wait skips the second.
    return wait(deadline) && WaitForThreadEnd(m_workerThreadId, static_cast<long>(deadline.remainingTime()));
}

bool CLucorAPI::IsWorkerThread() const
{
    return QThread::currentThread() == this;
}

double CLucorAPI::EffectiveTimeout() const
{
    // The atomic is read once, so the test and the returned value agree even if a host changes the
    // timeout meanwhile.
    const double timeout = m_operationTimeout;
    return timeout == 0.0 ? m_fallbackTimeout : timeout;
}

int CLucorAPI::CallWorker(const std::function<void(const QElapsedTimer*, double)>& emitSignal,
                          const std::function<void()>& whileLocked)
{
    // On the worker, the wait below would wait for a result that only this same thread could post,
    // so the call fails at once.
    if (IsWorkerThread())
        return RESULT_FAILED;
    // The operation mutex lets one host call run at a time. The result mutex is held from before
    // the emit until the wait, so the worker's SetResult blocks until this thread waits and its
    // wake cannot be missed.
    QMutexLocker operation(&m_operationMutex);
    QMutexLocker result(&m_resultMutex);
    // Started here, so the worker measures the time budget from the moment of the call.
    m_operationTime.start();
    emitSignal(&m_operationTime, EffectiveTimeout());
    m_resultCondition.wait(&m_resultMutex);
    // Read before the locks are released, so a later operation cannot overwrite the code first.
    const int code = m_result;
    if (whileLocked)
        whileLocked();
    return code;
}

bool CLucorAPI::CallWorkerStartStop(const std::function<void()>& emitSignal)
{
    if (IsWorkerThread())
        return false;
    QMutexLocker lock(&m_startStopMutex);
    emitSignal();
    m_startStopCondition.wait(&m_startStopMutex);
    return true;
}

void CLucorAPI::SetResult(int code)
{
    {
        QMutexLocker lock(&m_resultMutex);
        m_result = code;
    }
    // Woken with the lock released, so that the caller need not wait for it
    // again: the caller cannot miss the wake, since it holds the lock until
    // it waits.
    m_resultCondition.wakeAll();
}

int CLucorAPI::GetResult() const
{
    QMutexLocker lock(&m_resultMutex);
    return m_result;
}

std::string CLucorAPI::GetSupportedControllers()
{
    return SUPPORTED_CONTROLLERS;
}

std::string CLucorAPI::GetAPIVersion()
{
    return "1.3.0.0";
}

bool CLucorAPI::FindControllers(int connectionType, const std::string& controllerModels)
{
    const QString models = QString::fromLatin1(controllerModels.c_str());
    // The lambda runs inside CallWorker, so the references it captures live through the call.
    return CallWorker([&](const QElapsedTimer* clock, double timeout) {
               emit signalFindControllers(connectionType, models, clock, timeout);
           }) == RESULT_OK;
}

ILuController* CLucorAPI::CreateDummyController(const std::string&, const std::string&)
{
    return nullptr;
}

ILuController* CLucorAPI::HandOut(ILuController* controller)
{
    // Only controllers derived from CLuControllerBase are marked; any other, or null, is returned
    // unchanged.
    if (auto* ctrl = dynamic_cast<CLuControllerBase*>(controller))
        ctrl->MarkHandedOut();
    return controller;
}

const std::vector<ILuController*>& CLucorAPI::GetAllControllers()
{
    // The whole list reaches the host, so every entry is marked.
    for (ILuController* controller : m_controllers)
        HandOut(controller);
    return m_controllers;
}

ILuController* CLucorAPI::GetControllerByUnique(const std::string& unique)
{
    for (ILuController* controller : m_controllers) {
        // The first match is returned, and only it is marked.
        if (controller->GetUniqueAddress() == unique)
            return HandOut(controller);
    }
    return nullptr;
}

std::vector<ILuController*> CLucorAPI::GetControllers(int connectionType, const std::string& firstParam)
{
    std::vector<ILuController*> selected;
    for (ILuController* controller : m_controllers) {
        // connectionType is a mask: with mask 5 and a controller of type 4, the AND is 4, so the
        // controller is kept.
        if ((connectionType & controller->GetConnectionType()) == 0)
            continue;
        // An empty firstParam matches every controller.
        if (!firstParam.empty() && controller->GetConnectionParam(0) != firstParam)
            continue;
        selected.push_back(HandOut(controller));
    }
    return selected;
}

void CLucorAPI::SetOperationTimeout(double seconds)
{
    m_operationTimeout = seconds;
}

double CLucorAPI::GetOperationTimeout()
{
    return m_operationTimeout;
}

bool CLucorAPI::RegisterCallback(ICallbackEvent* handler)
{
    return CallWorkerStartStop([&] { emit signalRegisterCallback(handler); });
}

bool CLucorAPI::UnregisterCallback(ICallbackEvent* handler)
{
    return CallWorkerStartStop([&] { emit signalUnregisterCallback(handler); });
}

std::string CLucorAPI::IPAddressToString(uint32_t address)
{
    char text[16];
    std::snprintf(text, sizeof text, "%u.%u.%u.%u", address >> 24, (address >> 16) & 255u, (address >> 8) & 255u,
                  address & 255u);
    return text;
}

uint32_t CLucorAPI::StringToIPAddress(const std::string& text)
{
    // Only the low 8 bits of each number count; a text without four numbers
    // gives 0, which no caller takes for a usable address.
    int part[4];
    char separator[3];
    if (std::sscanf(text.c_str(), "%d%c%d%c%d%c%d", &part[0], &separator[0], &part[1], &separator[1], &part[2],
                    &separator[2], &part[3]) != 7)
        return 0;
    return (static_cast<uint32_t>(part[0]) << 24) | ((static_cast<uint32_t>(part[1]) & 255u) << 16) |
           ((static_cast<uint32_t>(part[2]) & 255u) << 8) | (static_cast<uint32_t>(part[3]) & 255u);
}

std::string CLucorAPI::MACAddressToString(uint64_t value)
{
    // Six pairs of digits, five colons and the NUL make 18 bytes; the top 16 bits of value are
    // ignored.
    char text[18];
    std::snprintf(text, sizeof text, "%2.2X:%2.2X:%2.2X:%2.2X:%2.2X:%2.2X", unsigned(value >> 40) & 255u,
                  unsigned(value >> 32) & 255u, unsigned(value >> 24) & 255u, unsigned(value >> 16) & 255u,
                  unsigned(value >> 8) & 255u, unsigned(value) & 255u);
    return text;
}

bool CLucorAPI::LogEventMessage(ILuController* ctrl, uint32_t type, uint32_t priority, uint32_t code,
                                std::string message, std::string source)
{
    if (!m_callback)
        return false;
    EventMessage record;
    record.type = type;
    // Whole seconds since the epoch.
    record.time = QDateTime::currentSecsSinceEpoch();
    record.priority = priority;
    record.code = code;
    record.message = std::move(message);
    record.source = std::move(source);
    // Passing the controller through HandOut keeps the handle the callback receives alive if a
    // later search drops it.
    m_callback->LogEventMessage(HandOut(ctrl), record);
    return true;
}

void CLucorAPI::run()
{
    // Recorded first, so that WaitForEnd can wait for this thread's end handlers.
    m_workerThreadId = CurrentThreadId();
    // Registered so that signals with these argument types can be delivered across threads to the
    // handler.
    qRegisterMetaType<const QElapsedTimer*>("const QElapsedTimer*");
    qRegisterMetaType<ICallbackEvent*>("ICallbackEvent*");
    qRegisterMetaType<CLuControllerBase*>("CLuControllerBase*");
    qRegisterMetaType<Transaction>("Transaction");
    setPriority(QThread::TimeCriticalPriority);

    // Created inside run, so the timer and the handler belong to the worker thread and their slots
    // run there.
    m_timer = new QTimer;
    m_handler = new CLucorAPIHandler(this);
    m_callback = nullptr;

    // Kept so that each connection can be removed once the loop ends, before the handler is
    // deleted.
    QList<QMetaObject::Connection> connections{
        connect(this, &CLucorAPI::signalFindControllers, m_handler, &CLucorAPIHandler::OnFindControllers),
        connect(this, &CLucorAPI::signalChangeConnectionParams, m_handler, &CLucorAPIHandler::OnChangeConnectionParams),
        connect(this, &CLucorAPI::signalConnect, m_handler, &CLucorAPIHandler::OnConnectController),
        connect(this, &CLucorAPI::signalDisconnect, m_handler, &CLucorAPIHandler::OnDisconnectController),
        connect(this, &CLucorAPI::signalIsConnected, m_handler, &CLucorAPIHandler::OnIsConnected),
        connect(this, &CLucorAPI::signalBeginTransaction, m_handler, &CLucorAPIHandler::OnBeginTransaction),
        connect(this, &CLucorAPI::signalWaitForTransaction, m_handler, &CLucorAPIHandler::OnWaitForTransaction),
        connect(this, &CLucorAPI::signalAbortTransaction, m_handler, &CLucorAPIHandler::OnAbortTransaction),
        connect(this, &CLucorAPI::signalSendSoftwareTrigger, m_handler, &CLucorAPIHandler::OnSendSoftwareTrigger),
        connect(this, &CLucorAPI::signalRegisterCallback, m_handler, &CLucorAPIHandler::OnRegisterCallback),
        connect(this, &CLucorAPI::signalUnregisterCallback, m_handler, &CLucorAPIHandler::OnUnregisterCallback),
        connect(this, &CLucorAPI::signalStop, m_handler, &CLucorAPIHandler::OnStop),
        connect(m_timer, &QTimer::timeout, m_handler, &CLucorAPIHandler::OnProcessTimer),
    };
    m_timer->start(PROCESS_TIMER_INTERVAL);
    m_timerGrid.start();

    {
        QMutexLocker lock(&m_startStopMutex);
        // Taking the mutex means Start is already waiting, since it holds the mutex until its
        // wait.
        m_startStopCondition.wakeAll();
    }

    exec();

    // Teardown goes in order: the timer stops and the connections go before the handler is
    // deleted, and the controllers go last, both the listed and the dropped ones. Any handle a
    // host still holds is invalid afterwards.
    m_timer->stop();
    for (const QMetaObject::Connection& connection : connections)
        disconnect(connection);
    delete m_timer;
    m_timer = nullptr;
    delete m_handler;
    m_handler = nullptr;
    for (ILuController* controller : m_controllers)
        delete controller;
    m_controllers.clear();
    for (ILuController* controller : m_droppedControllers)
        delete controller;
    m_droppedControllers.clear();
}

} // namespace lucor
