#pragma once

#include "main/ICallbackEvent.h"

#include <QObject>

namespace lucor {

class CCallbackEventHandler;

// Receives the library's reports on its worker thread and re-emits them on
// the owner, from where they reach the GUI thread queued.
class CPrivateHandler : public ICallbackEvent
{
public:
    explicit CPrivateHandler(CCallbackEventHandler* owner) : m_owner(owner) {}

    void OnConnect(ILuController controller) override;
    void OnDisconnect(ILuController controller) override;
    void LogEventMessage(ILuController controller, EventMessage message) override;

private:
    CCallbackEventHandler* m_owner;
};

// The bridge from library callbacks to Qt signals.
class CCallbackEventHandler : public QObject
{
    Q_OBJECT

public:
    explicit CCallbackEventHandler(QObject* parent);

    // What the window registers with the library.
    ICallbackEvent* GetCallbackEvent() { return &m_handler; }

signals:
    void Connect(lucor::ILuController controller);
    void Disconnect(lucor::ILuController controller);
    void LogEventMessage(lucor::ILuController controller, lucor::EventMessage message);

private:
    CPrivateHandler m_handler;
};

} // namespace lucor
