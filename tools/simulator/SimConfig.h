#pragma once

// What a simulated controller is (its identity, limits and lighthead), how it
// misbehaves on request, and the parameter and status set it holds.

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>
#include <vector>

namespace lucor::sim {

enum class ControllerKind
{
    Network,
    Serial
};

// Where the NUL byte of the nulBytes switch goes.
enum class NulPlace
{
    BeforeTag,   // "\0TH#41.5"
    InsideTag,   // "T\0H#41.5"
    AfterTag,    // "TH\0#41.5"
    InLastField, // "TH#41.\05"
    AfterLineEnd // "TH#41.5\r\0", on every line, those without fields too
};

// How the hexadecimal field of the "LS" and "LM" lines is spoiled.
enum class HexSpoil
{
    None,
    DigitLost,     // its last digit is left out
    NotHexadecimal // its last digit is a 'G'
};

// Ways to make a controller misbehave. All off by default.
struct ControllerFaults
{
    bool silent = false;                 // answers nothing (datagrams, TCP and serial); still records what it gets
    bool noHandshakeAnswer = false;      // ignores the opening handshake "+"
    int replyDelayMs = 0;                // every answer leaves this late
    std::optional<int> handshakeDelayMs; // byte streams: the answer to "+" leaves this late instead
    int dropAfterLines = 0;              // TCP: closes the connection when this line arrives (unanswered);
                                         // serial: falls silent instead. 0: never
    QByteArray closeAfterAnswerTo;       // TCP: closes the connection as soon as its answer to this command ("RA")
                                         // has left; serial: ignored. Empty: never
    bool shortLines = false;             // answer lines cut after their first field ("PT#0#2#1#200" goes as "PT#0")
    bool garbageLines = false;           // a garbage line before every answer line (a garbage datagram before each)
    bool nulBytes = false;               // a NUL byte in every answer line that has fields, at nulPlace
    NulPlace nulPlace = NulPlace::AfterTag;
    HexSpoil spoiledHex = HexSpoil::None; // the lighthead ID and page data of the "LS" and "LM" lines
    int overlongLineBytes = 0;           // before every answer, this many bytes without "\r"
    bool lineFlood = false;              // once a line has arrived, endless lines ("TX#n") until the connection ends
    // Lines counted from the last change of the faults, which also ends the noise:
    int answeredLines = -1;              // byte streams: the device answers this many lines, then falls silent.
                                         // Below 0: all
    int noiseBytesPerSecond = 0;         // byte streams: from the first line the device leaves unanswered (silent:
                                         // the first line), random bytes at this rate, a line end among them now
                                         // and then. 0: none
    QByteArray unfinishedLine;           // byte streams: these bytes, no line end, once the first line has arrived.
                                         // Empty: none
    int answerPieceBytes = 0;            // byte streams: every answer leaves in pieces of this many bytes, one
                                         // millisecond apart. 0: whole
    bool crlfLineEnds = false;           // answer lines end with "\r\n" (datagram lines are separated by it)
    QByteArray replacedLine;             // byte streams: every answer line that begins with this goes out as
    QByteArray replacement;              // these bytes instead (a line end inside makes two lines). Empty: none
    int pauseAfterReplacementMs = 0;     // what follows the first replaced line of an answer leaves this much later
    bool emptyDatagrams = false;         // a zero-length datagram before every datagram answer
    bool lowerCaseMac = false;           // the identification reports the MAC in lower case
    std::optional<qint64> reportedCount; // the "VT" line reports this for all three counts

    // The raw commands of the service tools.
    std::optional<int> refusedEepromPage; // "UL" for this lighthead page is answered "UL#1", the page unchanged
    bool refusedFirmwareData = false;     // the data of an "UF" command is answered "UR#1"

    // The bootloader's own (UDP 16388 and serial records); silent and
    // replyDelayMs above apply to it as well.
    int lostBootloaderReplies = 0;     // this many replies are not sent; their requests still take effect
    bool wrongSequence = false;        // replies name the sequence number after the request's
    int refusedCommand = 0;            // requests of this command (3 connect, 4 data, 7 erase, 9 reset) are refused
    int refusedPiece = 0;              // the n-th data piece after an erase (from 1) is refused
    bool repliesFromOtherPort = false; // UDP replies leave from another port of the controller's address
    QString repliesFromAddress;        // UDP replies leave from this local address (port 16388) instead
    int shortDatagramBytes = 0;        // UDP replies are cut to this many bytes; 0: whole
};

// The lighthead's 1-Wire EEPROM as the controller reads it.
struct LightheadImage
{
    QByteArray id;           // 8 bytes, family code first; a family of 0 means no lighthead
    QList<QByteArray> pages; // 32 bytes each, as many as the family has
};

struct ControllerConfig
{
    QString mac; // 12 hexadecimal digits, as the "VI" line reports it
    QString vendor = "Norvake";
    QString family = "NWLUX";
    QString hardwareVersion = "2.0";
    QString firmwareVersion = "1.3";
    QString model = "VANT-NWLU4";
    QString name;
    int group = 1;                // 0 to 255
    QString idCheckMode = "Auto"; // the "VA" line
    bool dhcp = false;
    QString address; // IPv4; a network controller listens on it (TCP) and answers datagrams from it
    QString mask = "255.255.255.0";
    quint16 tcpPort = 30313;
    int currentOutputs = 4; // 0 to 64 each
    int voltageOutputs = 1;
    int triggerInputs = 4;
    double maxContinuousCurrentMa = 5000;
    double maxPulseCurrentMa = 20000;
    double minOutputVoltage = 5;
    double maxOutputVoltage = 48;
    LightheadImage lighthead;    // empty id: no lighthead
    std::optional<int> analogId; // reported as "LA" when set
    int bootloaderImageSize = 0; // program bytes the bootloader expects; 0: a piece shorter than 24 bytes ends them
    int restartMs = 2000;        // from the bootloader's reset until the application (and its TCP port) is back
    ControllerFaults faults;
    QString serialNodeName; // serial: name of the link in the link folder (ttyUSB0, ttyS3, ttyACM1);
                            // empty: the first free ttyUSB<k>
};

struct TriggerInput
{
    int delayUs = 2;
    int onTimeUs = 1;
    int offTimeUs = 200;
    int mode = 1;   // 1 enabled, 0 disabled
    int active = 1; // 1 or 0
    quint16 eventCount = 0;
};

struct VoltageOutput
{
    int voltage = 0; // volts
    int autosense = 0;
    double optimalVoltage = 0;
    double measuredVoltage = 0;
};

struct CurrentOutput
{
    int currentMa = 0;
    int triggerIndex = 255; // 255: none
    double loadCurrentMa = 0;
    double loadVoltage = 0;
};

// Values as the device holds them, in its wire units.
struct ControllerState
{
    int runningModeCode = 0; // 0 off, 1 external trigger, 2 continuous, 3 software trigger, 4 external switch,
                             // 5 internal trigger
    int triggerEdgeCode = 0; // 0 positive, 1 negative
    std::vector<TriggerInput> triggerInputs;
    std::vector<VoltageOutput> voltageOutputs;
    std::vector<CurrentOutput> currentOutputs;
    int faultCode = 0;
    double temperature = 32.5;
    double inputVoltage = 24.0;
    double maxInputPower = 60.0;
    int storeCount = 0;       // "SP" commands taken
    int eepromEraseCount = 0; // "Norvake#E#" commands taken
    int resetCount = 0;       // "Norvake#B#" commands taken, each a restart into the bootloader
};

// What the controller's bootloader did and holds.
struct BootloaderState
{
    bool active = false;          // the bootloader runs (the application is down)
    bool restarting = false;      // between the bootloader's reset and the application's return
    int entries = 0;              // restarts into the bootloader
    int restarts = 0;             // returns to the application
    int eraseCount = 0;           // erases of the program memory taken
    QByteArray image;             // the data pieces taken since the last erase, in order
    int pieces = 0;               // how many
    bool applicationValid = true; // false from an erase until the image is complete
    QList<QByteArray> requests;   // every request as it arrived (records with their line ends)
};

// A report the device sends as an "XL" line.
struct DeviceMessage
{
    int priority = 0;
    int code = 0;
    int number1 = 0;
    int number2 = 0;
};

// A believable configuration for controller n (distinct MAC, name and, for a
// network controller, the address 10.231.n.2 of the private namespace).
ControllerConfig DefaultNetworkConfig(int n);
ControllerConfig DefaultSerialConfig(int n);

// The state a freshly powered controller of this configuration holds.
ControllerState InitialState(const ControllerConfig& config);

} // namespace lucor::sim
