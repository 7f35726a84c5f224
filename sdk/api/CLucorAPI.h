#pragma once

#include "api/ICallbackEvent.h"
#include "api/ILucorAPI.h"
#include "api/LucorDefs.h"

#include <QElapsedTimer>
#include <QMutex>
#include <QThread>
#include <QWaitCondition>

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class QCoreApplication;
class QHostAddress;
class QTimer;

namespace lucor {

class CLucorAPIHandler;
class CLuControllerBase;
class CUdpSocket;
class IConnection;

// The library's root object: the worker thread that does all connection
// I/O, and the ILucorAPI handle given to hosts.
class CLucorAPI : public QThread, public ILucorAPI
{
    Q_OBJECT

public:
    CLucorAPI();
    ~CLucorAPI() override;

    // Start the worker and return once it is ready; Stop returns once every
    // operation queued before it has been handled.
    void Start();
    void Stop();
    // Waits up to milliseconds for the worker thread to end entirely, its
    // thread-end handlers included (they run library code, which a host may
    // unload once exit returned): a QThread's own wait returns before them.
    bool WaitForEnd(unsigned long milliseconds);

    // ILucorAPI
    std::string GetSupportedControllers() override;
    bool FindControllers(int connectionType, const std::string& controllerModels) override;
    ILuController* CreateDummyController(const std::string& a, const std::string& b) override;
    const std::vector<ILuController*>& GetAllControllers() override;
    ILuController* GetControllerByUnique(const std::string& unique) override;
    std::vector<ILuController*> GetControllers(int connectionType, const std::string& firstParam) override;
    void SetOperationTimeout(double seconds) override;
    double GetOperationTimeout() override;
    bool RegisterCallback(ICallbackEvent* handler) override;
    bool UnregisterCallback(ICallbackEvent* handler) override;
    std::string IPAddressToString(uint32_t address) override;
    uint32_t StringToIPAddress(const std::string& text) override;
    std::string MACAddressToString(uint64_t value) override;
    std::string GetAPIVersion() override;
    bool GroupBroadcast(const std::vector<std::pair<std::string, std::string>>& params,
                        std::vector<std::string>& replies) override;

    // What a budget of maxWaitTime seconds leaves after the time elapsed on
    // startTime; never below 0.
    static double RemainingTime(const QElapsedTimer* startTime, double maxWaitTime);
    static void Sleep(double seconds);

    // Two waits of 20 ms for the rest of an unfinished line.
    static constexpr double DEFAULT_LINE_WAIT = 0.04;
    // One line from the connection, its terminator (any character of
    // terminators) included; false, with the line empty, when no complete
    // line is pending. A whole line with a NUL byte is no text, and a line
    // of 1024 bytes without its line end can never be one: it is dropped
    // whole, its first 1024 bytes by this call and the rest, up to its line
    // end, by the later calls on the connection. dropped, when given,
    // receives the bytes of the line with a NUL or the first 1024 of the long
    // one (empty when the call dropped neither). An unfinished line is waited
    // for at most lineWait seconds, in waits of 20 ms.
    static bool ReadUntil(IConnection* connection, QString& line, const QString& terminators,
                          QByteArray* dropped = nullptr, double lineWait = DEFAULT_LINE_WAIT);
    // Drops pending input, then sends the command until the expected text
    // arrives: at least one attempt and at most tries, each waiting up to
    // seconds. The reply stays in the input.
    static bool SendAndWait(int tries, double seconds, IConnection* connection, const QString& command,
                            const QString& expected);
    // The same over UDP: sends the datagram until one from the given port
    // contains the expected text (the sender's address is not compared) and
    // is not one that foreign tells to be another device's; at least one
    // attempt and at most tries, each waiting up to seconds.
    using DatagramTest = std::function<bool(const QByteArray&)>;
    static bool SendDatagramAndWait(const QHostAddress& address, quint16 port, int tries, double seconds,
                                    CUdpSocket& socket, const QString& message, const QString& expected,
                                    const DatagramTest& foreign = {});

    // Blocking operations the controller objects hand over to the worker.
    bool ChangeConnectionParams(CLuControllerBase* ctrl);
    bool Connect(CLuControllerBase* ctrl);
    void Disconnect(CLuControllerBase* ctrl);
    // The connected flag as the worker has just refreshed it.
    bool IsConnected(CLuControllerBase* ctrl);
    // False at once while a transaction is recorded or when the type offers
    // nothing the controller has.
    bool BeginTransaction(CLuControllerBase* ctrl, Transaction type);
    bool WaitForTransaction(CLuControllerBase* ctrl);
    // Forgets the transaction on this side; nothing is sent to the device.
    void AbortTransaction(CLuControllerBase* ctrl);
    bool SendSoftwareTrigger(CLuControllerBase* ctrl, int triggerIndex);

    void SetResult(int code);
    int GetResult() const;

    // Worker thread: report a message through the registered callback;
    // false when none is registered.
    bool LogEventMessage(ILuController* ctrl, uint32_t type, uint32_t priority, uint32_t code, std::string message,
                         std::string source);

    // True on the worker thread itself, where a blocking call would wait for
    // its own thread.
    bool IsWorkerThread() const;

    std::vector<ILuController*>& Controllers() { return m_controllers; }
    // Worker thread: the controllers a search dropped from the list, which
    // hosts may still hold; a later search may list one again.
    std::vector<ILuController*>& DroppedControllers() { return m_droppedControllers; }

signals:
    void signalFindControllers(int connectionType, QString controllerModels, const QElapsedTimer* startTime,
                               double maxWaitTime);
    void signalChangeConnectionParams(CLuControllerBase* ctrl, const QElapsedTimer* startTime, double maxWaitTime);
    void signalConnect(CLuControllerBase* ctrl, const QElapsedTimer* startTime, double maxWaitTime);
    void signalDisconnect(CLuControllerBase* ctrl, const QElapsedTimer* startTime, double maxWaitTime);
    void signalIsConnected(CLuControllerBase* ctrl, const QElapsedTimer* startTime, double maxWaitTime);
    void signalBeginTransaction(CLuControllerBase* ctrl, Transaction tr, const QElapsedTimer* startTime,
                                double maxWaitTime);
    void signalWaitForTransaction(CLuControllerBase* ctrl, const QElapsedTimer* startTime, double maxWaitTime);
    void signalAbortTransaction(CLuControllerBase* ctrl);
    void signalSendSoftwareTrigger(CLuControllerBase* ctrl, int triggerIndex, const QElapsedTimer* startTime,
                                   double maxWaitTime);
    void signalRegisterCallback(ICallbackEvent* handler);
    void signalUnregisterCallback(ICallbackEvent* handler);
    void signalStop();

protected:
    void run() override;

private:
    friend class CLucorAPIHandler;

    void SetDefaults();
    // Every controller a host is given passes here: it is marked as held, so
    // that a search that drops it keeps it alive.
    static ILuController* HandOut(ILuController* controller);
    // Time-out a blocking operation runs with (0 selects the fallback).
    double EffectiveTimeout() const;
    // The blocking-call hand-shake: emit through the worker, wait for its
    // result, run whileLocked before the locks are released.
    int CallWorker(const std::function<void(const QElapsedTimer*, double)>& emitSignal,
                   const std::function<void()>& whileLocked = nullptr);
    // The start/stop hand-shake used by callback registration and stop.
    bool CallWorkerStartStop(const std::function<void()>& emitSignal);

    // Worker thread: the search, which appends what it finds to the list;
    // true when it appended any.
    bool FindWorker(int connectionType, const QString& controllerModels);
    // Worker thread: takes a controller out of the list. One whose handle a
    // host was given lives on until the worker ends or a search lists it
    // again; any other is destroyed.
    void DropController(size_t index);

    std::vector<ILuController*> m_controllers;
    // Dropped from the list by a search and not listed again since, each
    // one a host was given; destroyed with the others.
    std::vector<ILuController*> m_droppedControllers;
    CLucorAPIHandler* m_handler = nullptr;
    double m_fallbackTimeout = FALLBACK_OPERATION_TIMEOUT;
    int m_result = RESULT_OK;
    QMutex m_operationMutex;
    QElapsedTimer m_operationTime;
    mutable QMutex m_resultMutex;
    QWaitCondition m_resultCondition;
    QMutex m_startStopMutex;
    QWaitCondition m_startStopCondition;
    QTimer* m_timer = nullptr;
    // Started with the timer: its passes fall on this 50 ms grid, also after
    // it paused.
    QElapsedTimer m_timerGrid;
    // Set and read by any host thread.
    std::atomic<double> m_operationTimeout{DEFAULT_OPERATION_TIMEOUT};
    QCoreApplication* m_application = nullptr;
    ICallbackEvent* m_callback = nullptr;
    // The system's id of the worker thread, set once it runs.
    std::atomic<long> m_workerThreadId{0};

    // Argument storage of the application object this library creates; it
    // must live as long as that object.
    int m_appArgc = 0;
    char* m_appArgv[2] = {nullptr, nullptr};
};

} // namespace lucor

Q_DECLARE_METATYPE(const QElapsedTimer*)
Q_DECLARE_METATYPE(lucor::ICallbackEvent*)
