#pragma once

#include <QTimer>

namespace lucor {

// A timer that carries one pointer-sized value and names itself on timeout.
class CCommandTimer : public QTimer
{
    Q_OBJECT

public:
    explicit CCommandTimer(void* userData);
    ~CCommandTimer() override;

    void* GetUserData() const { return m_userData; }

signals:
    void signalCommandTimeout(CCommandTimer* commandTimer);

private slots:
    void OnTimeout();

private:
    void* m_userData;
    QMetaObject::Connection m_connection;
};

} // namespace lucor
