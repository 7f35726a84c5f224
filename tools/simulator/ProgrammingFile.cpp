#include "simulator/ProgrammingFile.h"

#include <QList>
#include <QPair>

namespace lucor::sim {

namespace {

// Without a fixed image size the bootloader takes a piece shorter than 24
// bytes as the last: 1000 bytes end in a piece of 16.
constexpr int kProgramBytes = 1000;
constexpr int kEepromBytes = 64;
// A file names the maker of the controller model ("Vantrel", as the
// library reports it), not the vendor of the identification lines.
const char* const kModelMaker = "Vantrel";

// Bytes that hold every byte value, '@' among them.
QByteArray Pattern(int size, int seed)
{
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i)
        bytes[i] = char((i * 31 + seed) & 0xFF);
    return bytes;
}

} // namespace

QByteArray ProgrammingFileFor(const ControllerConfig& config)
{
    const QByteArray program = Pattern(config.bootloaderImageSize > 0 ? config.bootloaderImageSize : kProgramBytes, 1);
    const QByteArray eeprom = Pattern(kEepromBytes, 2);
    const QList<QPair<QString, QString>> header = {
        {"VENDOR_NAME", kModelMaker},
        {"MODEL_NAME", config.model},
        {"APPLICATION", "Simulated strobe controller"},
        {"FIRMWARE_VERSION", config.firmwareVersion},
        {"BUILD_DATE", "2026-01-01"},
        {"MIN_HARDWARE_VERSION", config.hardwareVersion},
        {"MAX_HARDWARE_VERSION", config.hardwareVersion},
        {"FORMAT_VERSION", "1.2"},
        {"NUM_OF_CHUNKS", "2"},
        {"CHUNK_1_DESC", "Program memory"},
        {"CHUNK_1_SIZE", QString::number(program.size())},
        {"CHUNK_2_DESC", "Controller EEPROM"},
        {"CHUNK_2_SIZE", QString::number(eeprom.size())},
    };
    QByteArray bytes;
    for (const auto& line : header)
        bytes += (line.first + " = " + line.second + "\r\n").toLatin1();
    return bytes + '@' + program + eeprom;
}

} // namespace lucor::sim
