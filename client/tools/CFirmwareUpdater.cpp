/*
 * Runs the controller-side steps of a firmware update over one of two paths, picked by whichever
 * of SetSerialPath or SetNetworkPath was called last: serial records through a port this object
 * owns, or UDP packets sent to the stored address. On the serial path, EraseControllerEeprom opens
 * the port at 9600 baud and ResetApplication closes it. ConnectBootloader reopens it at 115200
 * baud for the bootloader steps that follow. The link only borrows the open port, so each open and
 * close also updates the link's pointer.
 */
#include "CFirmwareUpdater.h"

#include "ApplicationCommands.h"

#include "connections/CSerialPort.h"
#include "connections/SerialPortSettings.h"

namespace lucor {

namespace {

const double SERIAL_WAIT = 0.5;
const int TEXT_COMMAND_MILLISECONDS = 1000;

} // namespace

CFirmwareUpdater::CFirmwareUpdater(FirmwareLog log) : m_link(std::move(log))
{
}

CFirmwareUpdater::~CFirmwareUpdater()
{
    // The link's pointer is cleared before the port goes; without this, m_serialConnection,
    // declared after m_link, would be destroyed first and leave the link pointing at it.
    CloseSerialConnection();
}

void CFirmwareUpdater::SetSerialPath(const QString& portName)
{
    m_serialPath = true;
    m_portName = portName;
}

void CFirmwareUpdater::SetNetworkPath(const QString& address)
{
    m_serialPath = false;
    m_address = QHostAddress(address);
}

void CFirmwareUpdater::OpenSerialConnection(const SerialPortSettings& settings)
{
    // Replaces any port still open, so reopening at another baud rate never leaves two ports open.
    CloseSerialConnection();
    m_serialConnection = std::make_unique<CSerialPort>(m_portName, settings);
    m_serialConnection->Open(SERIAL_WAIT);
    m_link.SetSerialConnection(m_serialConnection.get());
}

void CFirmwareUpdater::CloseSerialConnection()
{
    // Cleared first, so the link never holds a pointer to a closed or freed port.
    m_link.SetSerialConnection(nullptr);
    if (m_serialConnection)
        m_serialConnection->Close(SERIAL_WAIT);
    m_serialConnection.reset();
}

bool CFirmwareUpdater::TextCommand(const ApplicationCommand& command, int milliseconds, int tries)
{
    // The serial path goes over whatever connection the link holds; the network path goes to
    // m_address at APPLICATION_PORT.
    if (m_serialPath)
        return m_link.SerialTextCommand(command.command, command.expected, milliseconds, tries);
    return m_link.UdpTextCommand(command.command, command.expected, milliseconds, tries, m_address, APPLICATION_PORT);
}

bool CFirmwareUpdater::SerialCommand(int type, int tries, int pauseMs)
{
    if (!m_serialPath)
        return false;
    // Data types resend the record that ProgramMemoryData stored; every other type gets a fresh
    // command record.
    const bool data = type == SERIAL_DATA || type == SERIAL_LAST_DATA;
    const QByteArray record = data ? m_dataRecord : m_records.BuildCommandRecord(type);
    const QByteArray expected = m_records.BuildExpectedRecordReply(type);
    return m_link.SerialRecordCommand(record, expected, tries, pauseMs);
}

bool CFirmwareUpdater::PacketCommand(int command, int timeoutMs, int tries, const QByteArray& data)
{
    if (m_serialPath)
        return false;
    // Both the packet and the reply it must match carry the serial number set beforehand.
    const QByteArray packet = m_packets.BuildBootloaderPacket(command, m_serialNumber, data);
    const QByteArray expected = m_packets.BuildExpectedPacketReply(command, m_serialNumber);
    return m_link.UdpCommand(packet, expected, timeoutMs, tries, m_address, BOOTLOADER_PORT);
}

bool CFirmwareUpdater::EraseControllerEeprom()
{
    if (m_serialPath)
        OpenSerialConnection(SERIAL_SETTINGS_9600_8N1);
    return TextCommand(EraseEepromCommand(m_serialNumber, m_serialPath), TEXT_COMMAND_MILLISECONDS, 3);
}

bool CFirmwareUpdater::ResetApplication()
{
    // The port is closed whatever the reset returned.
    const bool reset = TextCommand(ResetCommand(m_serialNumber, m_serialPath), TEXT_COMMAND_MILLISECONDS, 4);
    if (m_serialPath)
        CloseSerialConnection();
    return reset;
}

bool CFirmwareUpdater::ConnectBootloader()
{
    if (!m_serialPath)
        return PacketCommand(BOOTLOADER_CONNECT, 1000, 5);
    OpenSerialConnection(SERIAL_SETTINGS_115200_8N1);
    return SerialCommand(SERIAL_CONNECT, 3, 20);
}

bool CFirmwareUpdater::EraseProgramMemory()
{
    if (!m_serialPath)
        return PacketCommand(BOOTLOADER_ERASE, 10000, 3);
    // All three run; any of them tells that the memory is erased.
    const bool erased = SerialCommand(SERIAL_ERASE, 3, 9000);
    const bool checked = SerialCommand(SERIAL_CHECK_ERASED, 3, 500);
    const bool connected = SerialCommand(SERIAL_CONNECT, 3, 500);
    return erased || checked || connected;
}

bool CFirmwareUpdater::ProgramMemoryData(QByteArray program)
{
    // Prepared before the first data record is built.
    if (m_serialPath)
        m_records.StartProgramming();
    const QList<QByteArray> pieces = SplitIntoPieces(program);
    for (int i = 0; i < pieces.size(); ++i) {
        // With 3 pieces, i = 2 is the last (2 + 1 == 3); it is sent as SERIAL_LAST_DATA with a 500
        // ms pause instead of 10 ms.
        const bool last = i + 1 == pieces.size();
        bool taken = false;
        if (m_serialPath) {
            m_dataRecord = m_records.BuildDataRecord(pieces[i]);
            taken = last ? SerialCommand(SERIAL_LAST_DATA, 3, 500) : SerialCommand(SERIAL_DATA, 3, 10);
        } else {
            taken = PacketCommand(BOOTLOADER_DATA, 1000, 3, pieces[i]);
        }
        // Pieces after a failed one are never sent.
        if (!taken)
            return false;
    }
    return true;
}

bool CFirmwareUpdater::ResetBootloader()
{
    if (!m_serialPath)
        return PacketCommand(BOOTLOADER_RESET, 1000, 4);
    return SerialCommand(SERIAL_RESET, 3, 500);
}

} // namespace lucor
