#pragma once

// Programming files for the firmware update's tests, written as the file
// check expects them, and the lines an update logs.

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

namespace lucor::test {

// The lines of the bootloader steps of an update that passes them.
const QStringList kBootloaderLines = {"Connecting to bootloader...",
                                      "Connected to bootloader.",
                                      "Erasing device program memory...",
                                      "Device program memory erased.",
                                      "Programming device program memory...",
                                      "Device program memory programmed successfully.",
                                      "Reseting device...",
                                      "Device reseted successfully."};

const char kFailed[] = "Programming FAILED! Please check device and retry...";

// Bytes that hold every byte value, '@' among them.
inline QByteArray Pattern(int size, int seed)
{
    QByteArray bytes;
    for (int i = 0; i < size; ++i)
        bytes += char((i * 101 + seed) & 0xFF);
    return bytes;
}

// A programming file, by default for the stand-in controller of the
// program's tests (vendor "Vantrel", model "VANT-NWLU4", hardware 1.5).
struct FirmwareFile
{
    QString vendor = "Vantrel";
    QString model = "VANT-NWLU4";
    QString minHardware = "1.5";
    QString maxHardware = "2.3";
    QByteArray program = Pattern(100, 7);
    QByteArray eeprom = Pattern(40, 3);

    QByteArray Bytes() const
    {
        const QList<QPair<QString, QString>> header = {{"VENDOR_NAME", vendor},
                                                       {"MODEL_NAME", model},
                                                       {"APPLICATION", "Strobe controller"},
                                                       {"FIRMWARE_VERSION", "1.4"},
                                                       {"BUILD_DATE", "2024-05-02"},
                                                       {"MIN_HARDWARE_VERSION", minHardware},
                                                       {"MAX_HARDWARE_VERSION", maxHardware},
                                                       {"FORMAT_VERSION", "1.2"},
                                                       {"NUM_OF_CHUNKS", "2"},
                                                       {"CHUNK_1_DESC", "Program memory"},
                                                       {"CHUNK_1_SIZE", QString::number(program.size())},
                                                       {"CHUNK_2_DESC", "Controller EEPROM"},
                                                       {"CHUNK_2_SIZE", QString::number(eeprom.size())}};
        QByteArray bytes;
        for (const auto& line : header)
            bytes += (line.first + " = " + line.second + "\r\n").toLatin1();
        return bytes + '@' + program + eeprom;
    }
};

} // namespace lucor::test
