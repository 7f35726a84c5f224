#include "tools/CUdpDlg.h"

#include "connections/ByteText.h"
#include "connections/CSerialPort.h"
#include "connections/SerialPortSettings.h"
#include "platform/Sleep.h"

#include <QHostAddress>
#include <QNetworkDatagram>
#include <QScrollBar>
#include <QTextCursor>

namespace lucor {

namespace {

constexpr quint16 kControllerPort = 30311;
// 9600 baud, 8N1, no flow control; writes may take 100 ms per byte.
constexpr SerialPortSettings kTerminalSerialSettings{12, 3, 0, 0, 0, 0, 100};
constexpr double kOpenCloseSeconds = 0.5;
constexpr int kSerialTries = 3;
constexpr long kAnswerPauseMs = 100;
constexpr double kAnswerWaitSeconds = 1.0;

QByteArray MessageBytes(const QTextEdit* message)
{
    return TextToBytes(message->toPlainText());
}

} // namespace

CUdpDlg::CUdpDlg(QWidget* parent, const QString& address, Qt::WindowFlags flags) : QDialog(parent, flags)
{
    setupUi(this);
    connect(m_sendButton, &QPushButton::clicked, this, &CUdpDlg::OnSend);
    connect(m_clearRecievedWindow, &QPushButton::clicked, this, &CUdpDlg::OnClearWindow);
    connect(m_sendtoSerial, &QPushButton::clicked, this, &CUdpDlg::OnSendToSerial);
    connect(&m_socket, &QUdpSocket::readyRead, this, &CUdpDlg::OnReceived);

    m_address->setText(address);
    m_port->setText(QString::number(kControllerPort));
    m_socket.bind(0);

    for (const QString& name : CSerialPort::EnumeratePorts()) {
        m_portList->addItem(name);
        m_serialPorts.emplace_back(std::make_unique<CSerialPort>(name, kTerminalSerialSettings), name);
    }
}

CUdpDlg::~CUdpDlg()
{
    // The socket and the buttons outlive this body; nothing they report may
    // reach the dialog.
    m_sendButton->disconnect(this);
    m_clearRecievedWindow->disconnect(this);
    m_sendtoSerial->disconnect(this);
    m_socket.disconnect(this);
    m_serialPorts.clear();
}

void CUdpDlg::OnSend()
{
    const QHostAddress address(m_address->text());
    const quint16 port = static_cast<quint16>(m_port->text().toUInt() % 65536);
    // An address that is no address would go out as 0.0.0.0, which is this
    // machine.
    if (address.protocol() != QAbstractSocket::IPv4Protocol || port == 0)
        return;
    // One datagram from this socket itself, also to the limited broadcast
    // address.
    m_socket.QUdpSocket::writeDatagram(MessageBytes(m_message), address, port);
}

void CUdpDlg::OnReceived()
{
    // Empty datagrams too: the terminal shows whatever arrived.
    for (QNetworkDatagram datagram = m_socket.receiveDatagram(); datagram.isValid();
         datagram = m_socket.receiveDatagram()) {
        AppendReceived(tr("[Received from IP Address:%1, UDP Port:%2]")
                           .arg(datagram.senderAddress().toString())
                           .arg(datagram.senderPort()));
        AppendReceived(BytesToText(datagram.data()));
    }
}

void CUdpDlg::OnClearWindow()
{
    m_received->clear();
}

void CUdpDlg::OnSendToSerial()
{
    const QString selected = m_portList->currentText();
    for (auto& [connection, name] : m_serialPorts) {
        if (name != selected)
            continue;
        if (!connection->Open(kOpenCloseSeconds))
            return;
        const QByteArray command = QByteArray("&") + MessageBytes(m_message) + QByteArray("\r");
        if (SendCommand(*connection, name, command)) {
            connection->Write(QByteArray("-\r"));
            connection->Flush();
            SleepMilliseconds(kAnswerPauseMs);
            connection->Read(connection->BytesAvailable());
        } else {
            AppendReceived(tr("Send failed."));
        }
        connection->Close(kOpenCloseSeconds);
        return;
    }
}

bool CUdpDlg::SendCommand(IConnection& connection, const QString& portName, const QByteArray& command)
{
    for (int attempt = 0; attempt < kSerialTries; ++attempt) {
        connection.Write(command);
        connection.Flush();
        SleepMilliseconds(kAnswerPauseMs);
        // What is there now is what is shown; a later rest goes with the
        // closing line.
        const qint64 available = connection.BytesAvailable();
        if (!connection.WaitForReadyRead(kAnswerWaitSeconds))
            continue;
        AppendReceived(tr("Recieved from ") + portName + QStringLiteral(": ") +
                       BytesToText(connection.Read(available)));
        m_received->verticalScrollBar()->setValue(m_received->verticalScrollBar()->maximum());
        return true;
    }
    return false;
}

void CUdpDlg::AppendReceived(const QString& text)
{
    // Inserted as text, never as markup, whatever the device sent.
    QTextCursor cursor(m_received->document());
    cursor.movePosition(QTextCursor::End);
    if (!m_received->document()->isEmpty())
        cursor.insertBlock();
    cursor.insertText(text);
}

} // namespace lucor
