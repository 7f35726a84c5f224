/*
 * Translates a SerialPortSettings record of numeric codes into the platform's SerialLineSettings.
 * Each code is looked up in a table or range check, and only a known code overwrites its field of
 * a freshly built line; an unknown code leaves that field as construction left it.
 */
#include "connections/SerialPortSettings.h"

#include "api/LucorAssert.h"

namespace lucor {

namespace {

struct BaudCode
{
    int32_t code;
    int rate;
};

// Codes 8 and 9 both give 1200 baud; any code not listed has no rate.
constexpr BaudCode BAUD_CODES[] = {{8, 1200},    {9, 1200},    {10, 2400},  {11, 4800},  {12, 9600},
                                   {13, 14400},  {14, 19200},  {15, 38400}, {16, 56000}, {17, 57600},
                                   {19, 115200}, {20, 128000}, {21, 256000}};

// 0 for a code without a rate.
int BaudRate(int32_t code)
{
    // A linear search that returns the first entry whose code matches.
    for (const BaudCode& known : BAUD_CODES) {
        if (known.code == code)
            return known.rate;
    }
    return 0;
}

} // namespace

SerialLineSettings ToSerialLineSettings(const SerialPortSettings& settings)
{
    SerialLineSettings line;

    const int rate = BaudRate(settings.baudRate);
    LUCOR_ASSERT(rate != 0);
    // With assertions compiled out, execution goes on and the default rate stays.
    if (rate != 0)
        line.baudRate = rate;

    const bool dataBitsKnown = settings.dataBits >= 0 && settings.dataBits <= 3;
    LUCOR_ASSERT(dataBitsKnown);
    if (dataBitsKnown)
        line.dataBits = 5 + settings.dataBits;

    static const SerialStopBits stopBits[] = {SerialStopBits::One, SerialStopBits::OneAndHalf, SerialStopBits::Two};
    const bool stopBitsKnown = settings.stopBits >= 0 && settings.stopBits <= 2;
    LUCOR_ASSERT(stopBitsKnown);
    if (stopBitsKnown)
        line.stopBits = stopBits[settings.stopBits];

    static const SerialParity parities[] = {SerialParity::None, SerialParity::Odd, SerialParity::Even,
                                            SerialParity::Mark, SerialParity::Space};
    const bool parityKnown = settings.parity >= 0 && settings.parity <= 4;
    LUCOR_ASSERT(parityKnown);
    if (parityKnown)
        line.parity = parities[settings.parity];

    static const SerialFlowControl flows[] = {SerialFlowControl::None, SerialFlowControl::Hardware,
                                              SerialFlowControl::XonXoff};
    if (settings.flowControl >= 0 && settings.flowControl <= 2)
        line.flowControl = flows[settings.flowControl];

    // Widened to 64 bits before the multiplication so large second counts do not wrap in 32-bit
    // arithmetic: 2 s and 500 ms give 2 * 1000 + 500 = 2500.
    line.writeTimeoutPerByte =
        static_cast<uint64_t>(settings.timeoutSeconds) * 1000u + static_cast<uint64_t>(settings.timeoutMilliseconds);
    return line;
}

} // namespace lucor
