#include "tools/CUdpDlg.h"

#include "connections/ByteText.h"
#include "connections/CSerialPort.h"
#include "connections/SerialPortSettings.h"
#include "platform/Sleep.h"

#include <QHostAddress>
#include <QNetworkDatagram>
#include <QScrollBar>
#include <QTextBlock>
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
// Datagrams shown in one turn of the event loop; a flood waits for the next
// turn, so that the window still repaints and takes input meanwhile.
constexpr int kDatagramsPerTurn = 128;
// A part of the socket whose signal came after another turn had taken its
// datagrams says nothing of the next ones until it is read again; they wait
// for this check at most.
constexpr int kWaitingCheckMs = 100;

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
    connect(&m_waitingCheck, &QTimer::timeout, this, &CUdpDlg::OnWaitingCheck);

    // The view is a log that a flood keeps filling: no undo history of it.
    m_received->setUndoRedoEnabled(false);
    m_address->setText(address);
    m_port->setText(QString::number(kControllerPort));
    m_socket.bind(0);
    m_waitingCheck.start(kWaitingCheckMs);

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
    m_waitingCheck.stop();
    m_serialPorts.clear();
}

void CUdpDlg::OnSend()
{
    // A number past the last port is refused rather than sent to another
    // port that it would wrap to.
    bool isNumber = false;
    const uint port = m_port->text().toUInt(&isNumber);
    if (!isNumber || port < 1 || port > 65535) {
        AppendReceived(tr("Not sent: the port must be a number from 1 to 65535."));
        return;
    }
    const QHostAddress address(m_address->text());
    // An address that is no address would go out as 0.0.0.0, which is this
    // machine.
    if (address.protocol() != QAbstractSocket::IPv4Protocol)
        return;
    // One datagram from this socket itself, also to the limited broadcast
    // address.
    m_socket.QUdpSocket::writeDatagram(MessageBytes(m_message), address, static_cast<quint16>(port));
}

void CUdpDlg::OnReceived()
{
    {
        // One change of the view for the whole batch: far cheaper to lay out.
        QTextCursor batch(m_received->document());
        batch.beginEditBlock();
        // Empty datagrams too: the terminal shows whatever arrived.
        for (int shown = 0; shown < kDatagramsPerTurn; ++shown) {
            const QNetworkDatagram datagram = m_socket.receiveDatagram();
            if (!datagram.isValid())
                break;
            AppendReceived(tr("[Received from IP Address:%1, UDP Port:%2]")
                               .arg(datagram.senderAddress().toString())
                               .arg(datagram.senderPort()));
            AppendReceived(BytesToText(datagram.data()));
        }
        batch.endEditBlock();
    }
    DropOldestReceived();
    // The socket is several, and each part signals once until it is read. A
    // turn that ends at its most on one part may leave the rest at another
    // that has signalled already and stays silent: what is left gets a turn
    // of its own, after the events waiting now. Empty datagrams count too, so
    // the check is one that drops none.
    if (!m_turnQueued && m_socket.WaitForReadable(0)) {
        m_turnQueued = true;
        QTimer::singleShot(0, this, [this] {
            m_turnQueued = false;
            OnReceived();
        });
    }
}

void CUdpDlg::OnWaitingCheck()
{
    if (m_socket.WaitForReadable(0))
        OnReceived();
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
        DropOldestReceived();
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

void CUdpDlg::DropOldestReceived()
{
    // A quarter at a time, so that the cost of the cut is spread over many
    // datagrams.
    QTextDocument* document = m_received->document();
    if (document->characterCount() <= kMostShownCharacters)
        return;
    const QTextBlock first = document->findBlock(document->characterCount() - kMostShownCharacters * 3 / 4);
    QTextCursor cut(document);
    cut.setPosition(first.position(), QTextCursor::KeepAnchor);
    cut.removeSelectedText();
}

} // namespace lucor
