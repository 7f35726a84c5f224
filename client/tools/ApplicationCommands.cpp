/*
 * Builds the application's command lines with the replies that confirm them, and the
 * controller-EEPROM message; the serial form frames the line with '&' and CR and expects it
 * echoed.
 */
#include "ApplicationCommands.h"

#include "connections/ByteText.h"

namespace lucor {

namespace {

ApplicationCommand Command(char kind, const QString& serialNumber, bool serialPath)
{
    const QByteArray line = QByteArray("Norvake#") + kind + '#' + TextToBytes(serialNumber);
    if (!serialPath)
        return {line, "Norvake!"};
    // On the serial path the expected reply is "&#1", CR, the bare line, CR, "Norvake!", CR.
    return {'&' + line + '\r', "&#1\r" + line + "\rNorvake!\r"};
}

} // namespace

ApplicationCommand EraseEepromCommand(const QString& serialNumber, bool serialPath)
{
    return Command('E', serialNumber, serialPath);
}

ApplicationCommand ResetCommand(const QString& serialNumber, bool serialPath)
{
    return Command('B', serialNumber, serialPath);
}

QByteArray ControllerEepromMessage(const QByteArray& eepromChunk)
{
    return "UF#" + QByteArray::number(eepromChunk.size()) + "#\r" + eepromChunk;
}

bool ControllerEepromWritten(const QByteArray& reply)
{
    return reply.contains("UR#0");
}

} // namespace lucor
