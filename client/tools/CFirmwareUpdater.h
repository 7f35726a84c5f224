#pragma once

#include "BootloaderMessages.h"
#include "CBootloaderLink.h"
#include "FirmwareLog.h"

#include <QByteArray>
#include <QHostAddress>
#include <QString>

#include <memory>

namespace lucor {

class CSerialPort;
struct ApplicationCommand;
struct SerialPortSettings;

// The steps of a firmware update that talk to the controller itself, each
// with the tries and time-outs of its exchanges: the application commands
// that erase the controller's EEPROM and restart it into its bootloader,
// then the bootloader's connect, erase, program and reset. A controller is
// reached on its serial line (the application at 9600 baud, the bootloader
// at 115200 baud) or at its IP address (the application on UDP 30311, the
// bootloader on UDP 16388). Each step blocks and reports only success.
class CFirmwareUpdater
{
public:
    // The log takes the lines of the text commands on the network path.
    explicit CFirmwareUpdater(FirmwareLog log);
    ~CFirmwareUpdater();
    CFirmwareUpdater(const CFirmwareUpdater&) = delete;
    CFirmwareUpdater& operator=(const CFirmwareUpdater&) = delete;

    // The serial path on the named port ("COM33").
    void SetSerialPath(const QString& portName);
    // The network path to the controller's IP address.
    void SetNetworkPath(const QString& address);
    bool IsSerialPath() const { return m_serialPath; }
    // The controller's serial number, which the commands and packets carry.
    void SetSerialNumber(const QString& serialNumber) { m_serialNumber = serialNumber; }

    // "Norvake#E#": 3 tries of 1000 ms. The serial path opens its
    // application connection first.
    bool EraseControllerEeprom();
    // "Norvake#B#": 4 tries of 1000 ms. The serial path closes its
    // application connection afterwards.
    bool ResetApplication();
    // The serial path opens its bootloader connection first.
    bool ConnectBootloader();
    bool EraseProgramMemory();
    // The program in pieces of 24 bytes, in order, stopping at the first
    // that fails; an empty program has nothing to fail.
    bool ProgramMemoryData(QByteArray program);
    bool ResetBootloader();
    // The end of an update, and of a failed one: the serial connection goes.
    void CloseSerialConnection();

    // One exchange: an application command on the path's connection, a
    // record of a serial request type (serial path only), a packet of a
    // bootloader command (network path only).
    bool TextCommand(const ApplicationCommand& command, int milliseconds, int tries);
    bool SerialCommand(int type, int tries, int pauseMs);
    bool PacketCommand(int command, int timeoutMs, int tries, const QByteArray& data = QByteArray());

    const CSerialRecords& Records() const { return m_records; }
    const CBootloaderPackets& Packets() const { return m_packets; }
    CBootloaderLink& Link() { return m_link; }

private:
    void OpenSerialConnection(const SerialPortSettings& settings);

    CBootloaderLink m_link;
    CSerialRecords m_records;
    CBootloaderPackets m_packets;
    bool m_serialPath = false;
    QString m_portName;
    QHostAddress m_address;
    QString m_serialNumber;
    std::unique_ptr<CSerialPort> m_serialConnection;
    // The data record of the piece being programmed; its tries send it unchanged.
    QByteArray m_dataRecord;
};

} // namespace lucor
