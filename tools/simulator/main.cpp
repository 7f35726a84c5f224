// lucor-sim: simulated controllers until the program is stopped (SIGINT,
// SIGTERM or SIGHUP). Prints one line per controller saying where it
// listens, then "ready".
#include "simulator/CSimulator.h"
#include "simulator/LightheadImage.h"
#include "simulator/ProgrammingFile.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QSet>

#include <csignal>
#include <cstdio>

using namespace lucor::sim;

namespace {

// Everything the command line sets, read once by Parse and then laid over each controller by
// Configure.
struct Options
{
    int networkCount = 2;
    int serialCount = 1;
    QStringList addresses;
    QString serialDir;
    QString firmwareFile;
    // Indices run over network controllers first and serial ones after them.
    QSet<int> faulty; // empty: every controller
    // Starts from ControllerConfig's defaults, so an option left out leaves the default in place.
    // Only some of its fields are copied by Configure.
    ControllerConfig shared;
    bool noLighthead = false;
};

// Every bad option and every startup failure ends here with exit status 1.
[[noreturn]] void Fail(const QString& message)
{
    std::fprintf(stderr, "lucor-sim: %s\n", qPrintable(message));
    std::exit(1);
}

int NumberOption(const QCommandLineParser& parser, const QString& name)
{
    bool ok = false;
    // Empty text or a non-number fails, so "--group abc" stops the program. The network and serial
    // options carry default values, so they are read even when absent.
    const int value = parser.value(name).toInt(&ok);
    if (!ok)
        Fail(QString("--%1 takes a number").arg(name));
    return value;
}

// The value of an option that names one of a few choices.
template <typename T>
T ChoiceOption(const QCommandLineParser& parser, const QString& name, const QList<QPair<QString, T>>& choices)
{
    // Collects the choice names as it searches so that the error can list them; the first match
    // returns.
    QStringList names;
    for (const auto& choice : choices) {
        if (parser.value(name) == choice.first)
            return choice.second;
        names += choice.first;
    }
    // Fail does not return, so the function needs no return after it.
    Fail(QString("--%1 takes one of: %2").arg(name, names.join(", ")));
}

QList<double> NumberList(const QCommandLineParser& parser, const QString& name, int count)
{
    QList<double> values;
    for (const QString& item : parser.value(name).split(',')) {
        bool ok = false;
        // A failed item appends 0 and then stops the loop, so the count check below catches it.
        // With count 3, "4,x,4" leaves two values and fails, and so does "4,1,4,2" with four.
        values.append(item.toDouble(&ok));
        if (!ok)
            break;
    }
    if (values.size() != count)
        Fail(QString("--%1 takes %2 numbers separated by commas").arg(name).arg(count));
    return values;
}

Options Parse(const QCoreApplication& app)
{
    QCommandLineParser parser;
    parser.setApplicationDescription("Simulated strobe controllers: network controllers on UDP 30311 and TCP 30313 "
                                     "(their bootloaders on UDP 16388), serial controllers on pseudo-terminals. "
                                     "Runs until stopped.");
    parser.addHelpOption();
    parser.addOptions({
        {"network", "Number of network controllers (default 2).", "n", "2"},
        {"serial", "Number of serial controllers (default 1).", "m", "1"},
        {"address", "Address of the next network controller (repeatable; default 10.231.k.2).", "ipv4"},
        {"serial-dir", "Folder for device-node links of the serial controllers (ttyUSB0, ...).", "dir"},
        {"firmware-file", "Write a firmware programming file (*.fw_update) that these controllers take.", "path"},
        {"faulty", "Apply the fault options only to this controller index (repeatable).", "index"},
        {"model", "Model text.", "text"},
        {"firmware", "Firmware version text.", "text"},
        {"hardware", "Hardware version text.", "text"},
        {"group", "Group number (0 to 255).", "n"},
        {"counts", "Current outputs, voltage outputs and trigger inputs.", "c,v,t"},
        {"limits", "Continuous and pulse current (mA), minimum and maximum voltage (V).", "mA,mA,V,V"},
        {"analog-id", "Analog lighthead ID to report.", "n"},
        {"no-lighthead", "Report no lighthead."},
        {"image-size", "Program bytes the bootloader expects (default: a piece under 24 bytes ends them).", "bytes"},
        {"restart", "From the bootloader's reset until the application is back (default 2000).", "ms"},
        {"silent", "Fault: answer nothing."},
        {"no-handshake-answer", "Fault: ignore the opening handshake."},
        {"reply-delay", "Fault: send every answer this late.", "ms"},
        {"handshake-delay", "Fault: send the answer to \"+\" this late instead.", "ms"},
        {"drop-after", "Fault: drop a TCP connection at its n-th line (serial: fall silent).", "n"},
        {"close-after-answer", "Fault: close a TCP connection once the answer to this command has left.", "command"},
        {"short-lines", "Fault: cut answer lines after their first field."},
        {"garbage-lines", "Fault: garbage before every answer line."},
        {"nul-bytes", "Fault: a NUL byte inside every answer line."},
        {"nul-place",
         "Where the NUL byte goes: before-tag, inside-tag, after-tag (default), in-last-field, after-line-end.",
         "place"},
        {"spoiled-hex", "Fault: the hexadecimal field of \"LS\" and \"LM\" lines: digit-lost or not-hex.", "how"},
        {"overlong-line", "Fault: this many bytes without a line end before every answer.", "bytes"},
        {"line-flood", "Fault: endless lines once a line has arrived."},
        {"answered-lines", "Fault: answer this many lines, then fall silent.", "n"},
        {"noise", "Fault: random bytes at this rate from the first line left unanswered.", "bytes/s"},
        {"unfinished-line", "Fault: these bytes without a line end once the first line has arrived.", "text"},
        {"answer-pieces", "Fault: every answer leaves in pieces of this many bytes, 1 ms apart.", "bytes"},
        {"crlf", "Fault: end answer lines with CR LF."},
        {"empty-datagrams", "Fault: a zero-length datagram before every datagram answer."},
        {"lower-case-mac", "Fault: report the MAC in lower case."},
        {"reported-count", "Fault: report this number for all three counts.", "n"},
        {"refused-eeprom-page", "Fault: refuse the \"UL\" write of this lighthead page.", "n"},
        {"refused-firmware-data", "Fault: answer the data of an \"UF\" command with \"UR#1\"."},
        {"lost-bootloader-replies", "Fault: the bootloader loses this many replies.", "n"},
        {"wrong-sequence", "Fault: bootloader replies name the next sequence number."},
        {"refused-command", "Fault: the bootloader refuses this command (3, 4, 7 or 9).", "n"},
        {"refused-piece", "Fault: the bootloader refuses the n-th data piece after an erase.", "n"},
        {"replies-from-other-port", "Fault: bootloader replies leave from another port."},
        {"replies-from-address", "Fault: bootloader replies leave from this local address.", "ipv4"},
        {"short-datagrams", "Fault: bootloader replies are cut to this many bytes.", "bytes"},
    });
    // Handles "--help" and unknown options itself, exiting from there.
    parser.process(app);

    Options options;
    options.networkCount = NumberOption(parser, "network");
    options.serialCount = NumberOption(parser, "serial");
    options.addresses = parser.values("address");
    options.serialDir = parser.value("serial-dir");
    options.firmwareFile = parser.value("firmware-file");
    for (const QString& index : parser.values("faulty"))
        options.faulty.insert(index.toInt());
    // Only the options actually set overwrite the defaults in the shared configuration.
    ControllerConfig& c = options.shared;
    if (parser.isSet("model"))
        c.model = parser.value("model");
    if (parser.isSet("firmware"))
        c.firmwareVersion = parser.value("firmware");
    if (parser.isSet("hardware"))
        c.hardwareVersion = parser.value("hardware");
    if (parser.isSet("group"))
        c.group = NumberOption(parser, "group");
    if (parser.isSet("counts")) {
        const QList<double> counts = NumberList(parser, "counts", 3);
        // The truncation turns "4.7" into 4.
        c.currentOutputs = int(counts[0]);
        c.voltageOutputs = int(counts[1]);
        c.triggerInputs = int(counts[2]);
    }
    if (parser.isSet("limits")) {
        const QList<double> limits = NumberList(parser, "limits", 4);
        c.maxContinuousCurrentMa = limits[0];
        c.maxPulseCurrentMa = limits[1];
        c.minOutputVoltage = limits[2];
        c.maxOutputVoltage = limits[3];
    }
    if (parser.isSet("analog-id"))
        c.analogId = NumberOption(parser, "analog-id");
    // Kept apart from the configuration so that Configure can apply it after any lighthead rebuilt
    // for new counts.
    options.noLighthead = parser.isSet("no-lighthead");
    if (parser.isSet("image-size"))
        c.bootloaderImageSize = NumberOption(parser, "image-size");
    if (parser.isSet("restart"))
        c.restartMs = NumberOption(parser, "restart");

    ControllerFaults& f = c.faults;
    f.silent = parser.isSet("silent");
    f.noHandshakeAnswer = parser.isSet("no-handshake-answer");
    // Each absent fault option restores the ControllerFaults default, such as 0 for never, or -1
    // for answered-lines meaning all.
    f.replyDelayMs = parser.isSet("reply-delay") ? NumberOption(parser, "reply-delay") : 0;
    if (parser.isSet("handshake-delay"))
        f.handshakeDelayMs = NumberOption(parser, "handshake-delay");
    f.dropAfterLines = parser.isSet("drop-after") ? NumberOption(parser, "drop-after") : 0;
    // An unset option gives empty text, which the fault reads as never.
    f.closeAfterAnswerTo = parser.value("close-after-answer").toLatin1();
    f.shortLines = parser.isSet("short-lines");
    f.garbageLines = parser.isSet("garbage-lines");
    f.nulBytes = parser.isSet("nul-bytes");
    if (parser.isSet("nul-place"))
        f.nulPlace = ChoiceOption<NulPlace>(parser, "nul-place",
                                            {{"before-tag", NulPlace::BeforeTag},
                                             {"inside-tag", NulPlace::InsideTag},
                                             {"after-tag", NulPlace::AfterTag},
                                             {"in-last-field", NulPlace::InLastField},
                                             {"after-line-end", NulPlace::AfterLineEnd}});
    if (parser.isSet("spoiled-hex"))
        f.spoiledHex = ChoiceOption<HexSpoil>(
            parser, "spoiled-hex", {{"digit-lost", HexSpoil::DigitLost}, {"not-hex", HexSpoil::NotHexadecimal}});
    f.overlongLineBytes = parser.isSet("overlong-line") ? NumberOption(parser, "overlong-line") : 0;
    f.lineFlood = parser.isSet("line-flood");
    f.noiseBytesPerSecond = parser.isSet("noise") ? NumberOption(parser, "noise") : 0;
    f.answeredLines = parser.isSet("answered-lines") ? NumberOption(parser, "answered-lines") : -1;
    f.unfinishedLine = parser.value("unfinished-line").toLatin1();
    f.answerPieceBytes = parser.isSet("answer-pieces") ? NumberOption(parser, "answer-pieces") : 0;
    f.crlfLineEnds = parser.isSet("crlf");
    f.emptyDatagrams = parser.isSet("empty-datagrams");
    f.lowerCaseMac = parser.isSet("lower-case-mac");
    if (parser.isSet("reported-count"))
        f.reportedCount = parser.value("reported-count").toLongLong();
    if (parser.isSet("refused-eeprom-page"))
        f.refusedEepromPage = NumberOption(parser, "refused-eeprom-page");
    f.refusedFirmwareData = parser.isSet("refused-firmware-data");
    f.lostBootloaderReplies =
        parser.isSet("lost-bootloader-replies") ? NumberOption(parser, "lost-bootloader-replies") : 0;
    f.wrongSequence = parser.isSet("wrong-sequence");
    f.refusedCommand = parser.isSet("refused-command") ? NumberOption(parser, "refused-command") : 0;
    f.refusedPiece = parser.isSet("refused-piece") ? NumberOption(parser, "refused-piece") : 0;
    f.repliesFromOtherPort = parser.isSet("replies-from-other-port");
    // Empty text leaves this fault unused.
    f.repliesFromAddress = parser.value("replies-from-address");
    f.shortDatagramBytes = parser.isSet("short-datagrams") ? NumberOption(parser, "short-datagrams") : 0;
    return options;
}

// The shared options laid over a controller's own defaults.
ControllerConfig Configure(ControllerConfig config, const Options& options, int index)
{
    const ControllerConfig& shared = options.shared;
    const ControllerConfig defaults;
    // These are copied unconditionally; an absent option carries the default and changes nothing.
    config.model = shared.model;
    config.firmwareVersion = shared.firmwareVersion;
    config.hardwareVersion = shared.hardwareVersion;
    config.group = shared.group;
    config.maxContinuousCurrentMa = shared.maxContinuousCurrentMa;
    config.maxPulseCurrentMa = shared.maxPulseCurrentMa;
    config.minOutputVoltage = shared.minOutputVoltage;
    config.maxOutputVoltage = shared.maxOutputVoltage;
    config.analogId = shared.analogId;
    config.bootloaderImageSize = shared.bootloaderImageSize;
    config.restartMs = shared.restartMs;
    // The counts and the lighthead are replaced only when --counts differs from the defaults. This
    // keeps a controller's own lighthead when the counts are unchanged. When they change, the
    // lighthead is rebuilt with one circuit per current output.
    if (shared.currentOutputs != defaults.currentOutputs || shared.voltageOutputs != defaults.voltageOutputs ||
        shared.triggerInputs != defaults.triggerInputs) {
        config.currentOutputs = shared.currentOutputs;
        config.voltageOutputs = shared.voltageOutputs;
        config.triggerInputs = shared.triggerInputs;
        // Parsing the MAC text back as hexadecimal yields the value ConfigWithMac used, so the
        // lighthead serial stays tied to the MAC.
        config.lighthead = DefaultLighthead(config.currentOutputs, config.mac.toULongLong(nullptr, 16));
    }
    // Comes after the counts so that no-lighthead wins over a rebuilt lighthead.
    if (options.noLighthead)
        config.lighthead = LightheadImage();
    // An empty --faulty set gives the faults to every controller; otherwise only the listed
    // indices get them.
    if (options.faulty.isEmpty() || options.faulty.contains(index))
        config.faults = shared.faults;
    return config;
}

void Print(const QString& line)
{
    std::printf("%s\n", qPrintable(line));
    // Flushed so that a process reading through a pipe sees each line, "ready" above all, as soon
    // as it is printed.
    std::fflush(stdout);
}

QString OrDash(const QString& text)
{
    // A dash keeps every field of the line filled.
    return text.isEmpty() ? QString("-") : text;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    app.setApplicationName("lucor-sim");
    // Bad options end the program here, before signals are touched or any controller exists.
    const Options options = Parse(app);

    // Block the stop signals before the simulator's thread starts, so that
    // only sigwait below takes them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    for (int s : {SIGINT, SIGTERM, SIGHUP})
        sigaddset(&stopSignals, s);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    CSimulator simulator;
    // Set before any serial controller is added.
    simulator.SetSerialLinkDir(options.serialDir);
    for (int n = 0; n < options.networkCount; ++n) {
        ControllerConfig config = Configure(DefaultNetworkConfig(n), options, n);
        // The --address values go to the network controllers in order; the rest keep 10.231.n.2.
        if (n < options.addresses.size())
            config.address = options.addresses[n];
        // A negative result means the controller was refused, with the reason in LastError.
        if (simulator.AddNetworkController(config) < 0)
            Fail(simulator.LastError());
    }
    for (int m = 0; m < options.serialCount; ++m) {
        // Serial indices continue after the network ones, matching --faulty and the printed index.
        const int index = options.networkCount + m;
        if (simulator.AddSerialController(Configure(DefaultSerialConfig(m), options, index)) < 0)
            Fail(simulator.LastError());
    }
    // The controllers share vendor, model, hardware and image size: one file fits them all.
    if (!options.firmwareFile.isEmpty() && simulator.ControllerCount() > 0) {
        // Written before Start, so the file is complete before "ready" appears; an existing file
        // is truncated.
        QFile file(options.firmwareFile);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            file.write(ProgrammingFileFor(simulator.Config(0))) < 0 || !file.flush())
            Fail(QString("cannot write %1: %2").arg(options.firmwareFile, file.errorString()));
    }
    // Started only after every controller has been added.
    if (!simulator.Start())
        Fail(simulator.LastError());

    for (int i = 0; i < simulator.ControllerCount(); ++i) {
        const ControllerEndpoint e = simulator.Endpoint(i);
        const QString mac = simulator.Config(i).mac;
        // Network lines name the controller's TCP port and the shared UDP port; serial lines name
        // the pseudo-terminal, its link and its COM name, or a dash where one is empty.
        if (e.kind == ControllerKind::Network) {
            Print(QString("network index=%1 mac=%2 address=%3 tcp=%4 udp=%5")
                      .arg(i)
                      .arg(mac, e.address)
                      .arg(e.tcpPort)
                      .arg(CSimulator::kUdpPort));
        } else {
            Print(QString("serial index=%1 mac=%2 pty=%3 link=%4 com=%5")
                      .arg(i)
                      .arg(mac, e.terminalPath, OrDash(e.linkPath), OrDash(e.comName)));
        }
    }
    // Printed after the controller lines and just before "ready".
    if (!options.firmwareFile.isEmpty() && simulator.ControllerCount() > 0)
        Print(QString("firmware file=%1").arg(options.firmwareFile));
    Print("ready");

    int received = 0;
    // The main thread waits here until one of the three stop signals arrives; which one is not
    // used.
    sigwait(&stopSignals, &received);
    // The simulator is stopped before main returns 0.
    simulator.Stop();
    return 0;
}
