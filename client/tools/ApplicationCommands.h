#pragma once

// The commands a controller's application takes around a firmware update:
// erase its EEPROM and restart into the bootloader before programming, and
// the controller-EEPROM chunk written through the library afterwards.

#include <QByteArray>
#include <QString>

namespace lucor {

constexpr quint16 APPLICATION_PORT = 30311;

// A command and the reply that confirms it.
struct ApplicationCommand
{
    QByteArray command;
    QByteArray expected;
};

// "Norvake#E#" with the serial number: the controller erases its EEPROM.
// On the serial line the command is '&'-framed and the controller echoes it
// before its answer; over UDP it is one datagram each way.
ApplicationCommand EraseEepromCommand(const QString& serialNumber, bool serialPath);
// "Norvake#B#" with the serial number: the controller restarts into its bootloader.
ApplicationCommand ResetCommand(const QString& serialNumber, bool serialPath);

// "UF#" length "#" CR, then the controller-EEPROM chunk as stored.
QByteArray ControllerEepromMessage(const QByteArray& eepromChunk);
// The end of the controller's answer to it.
constexpr char CONTROLLER_EEPROM_END_MARKER[] = "U!";
// Whether the answer reports the chunk written.
bool ControllerEepromWritten(const QByteArray& reply);

} // namespace lucor
