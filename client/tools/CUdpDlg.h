#pragma once

#include "connections/CUdpSocket.h"
#include "ui_CUdpDlg.h"

#include <QDialog>
#include <QString>
#include <QTimer>

#include <memory>
#include <utility>
#include <vector>

namespace lucor {

class IConnection;

// The test terminal: sends a typed message as one raw datagram or as one
// controller command line on a serial port, and shows what comes back.
// Nothing received is interpreted; it is shown as plain text.
class CUdpDlg : public QDialog, public Ui::ui_CUdpDlg
{
    Q_OBJECT

public:
    CUdpDlg(QWidget* parent, const QString& address, Qt::WindowFlags flags = Qt::WindowFlags());
    ~CUdpDlg() override;

    // The view keeps the newest characters it was given, at most this many.
    static constexpr int kMostShownCharacters = 500000;

public slots:
    void OnSend();
    void OnReceived();
    void OnClearWindow();
    void OnSendToSerial();
    // A turn for what waits at a socket that no longer signals.
    void OnWaitingCheck();

private:
    // The serial line's answer to one command, or false after every try.
    bool SendCommand(IConnection& connection, const QString& portName, const QByteArray& command);
    void AppendReceived(const QString& text);
    // Drops the oldest lines of the view when it holds more than its most.
    void DropOldestReceived();

    CUdpSocket m_socket;
    // A turn of our own is queued: at most one at a time.
    bool m_turnQueued = false;
    QTimer m_waitingCheck;
    // The ports present when the dialog was built, each closed between sends.
    std::vector<std::pair<std::unique_ptr<IConnection>, QString>> m_serialPorts;
};

} // namespace lucor
