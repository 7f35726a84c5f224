// The device's side of the text protocol and the datagram commands, without
// a transport.
#include "simulator/CDevice.h"
#include "simulator/LightheadImage.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace lucor::sim;

namespace {

// Fixture around one CDevice with no transport: each helper calls the device directly and returns
// its answer as a list of lines, so a test compares whole answers without sockets or timing.
class DeviceTest : public ::testing::Test
{
protected:
    DeviceTest() : device(DefaultNetworkConfig(0)) {}

    // The device takes a line only once it ends in a carriage return, so one is appended; only the
    // answer's lines are kept and its rawBytes count is dropped.
    QList<QByteArray> Send(const QByteArray& line) { return device.OnLine(line + '\r').lines; }
    // Answers are joined in sending order, and a command with no answer adds nothing, so a batch
    // of writes closed by SP yields just the lines SP produces.
    QList<QByteArray> SendAll(const QList<QByteArray>& lines)
    {
        QList<QByteArray> answers;
        for (const QByteArray& line : lines)
            answers += Send(line);
        return answers;
    }
    // moved is optional; the address-change test passes a flag that ends up true exactly when the
    // controller's address changed.
    QList<QByteArray> Datagram(const QByteArray& command, bool* moved = nullptr)
    {
        return device.OnDatagramCommand(command, moved);
    }
    QByteArray Mac() const { return device.Config().mac.toLatin1(); }

    CDevice device;
};

// An end line is two bytes whose second is '!', such as "P!" or "A!"; the read tests use this to
// count how many sections a read closed.
QList<QByteArray> EndLines(const QList<QByteArray>& lines)
{
    QList<QByteArray> ends;
    for (const QByteArray& line : lines) {
        if (line.size() == 2 && line[1] == '!')
            ends += line;
    }
    return ends;
}

} // namespace

TEST_F(DeviceTest, WrittenParametersAreReadBack)
{
    // Parameter writes are not answered one by one; only SP answers, so the whole batch yields a
    // single "S!".
    const QList<QByteArray> answers =
        SendAll({"PE#1", "PT#1#10#100#1000", "PN#1#0", "PO#0#24#1", "PC#2#350", "PI#2#255", "PI#1#3", "PM#0#3", "SP"});
    EXPECT_EQ(answers, QList<QByteArray>({"S!"}));
    // RP lists every trigger input as a PT line then a PN line, the voltage output, every current
    // output as a PC line then a PI line, and the mode, then "P!"; inputs 0, 2 and 3 and outputs
    // 0, 1 and 3 were not written and show the defaults.
    EXPECT_EQ(Send("RP"),
              QList<QByteArray>({"PE#1",         "PT#0#2#1#200", "PN#0#1",       "PT#1#10#100#1000", "PN#1#0",
                                 "PT#2#2#1#200", "PN#2#1",       "PT#3#2#1#200", "PN#3#1",           "PO#0#24#1",
                                 "PC#0#0",       "PI#0#0",       "PC#1#0",       "PI#1#3",           "PC#2#350",
                                 "PI#2#255",     "PC#3#0",       "PI#3#3",       "PM#0#3",           "P!"}));
    // The one SP in the batch counts as one store.
    EXPECT_EQ(device.State().storeCount, 1);
    EXPECT_EQ(device.State().currentOutputs[2].currentMa, 350);
}

TEST_F(DeviceTest, ValuesBeyondTheDeviceLimitsAreClampedAndReported)
{
    // One row: writes sent to a fresh device, a line RP must contain afterwards, and the XL
    // reports expected before "S!".
    struct Case
    {
        QList<QByteArray> writes;
        QByteArray readBack;
        QList<QByteArray> reports;
    };
    // Low values rise to the minimum (PT 1, 0 and 199 become 2, 1 and 200) and high ones fall to
    // the maximum, with one XL report for each time field; the third field of an XL report is the
    // channel. The current limit follows the mode set by PM: 30000 becomes 20000 with mode 1, and
    // 6000 becomes 5000 with mode 2. The last four rows are changed or ignored without any report,
    // and in the final row the out-of-range channel, the non-numeric field and the missing field
    // leave the input at its default.
    const std::vector<Case> cases = {
        {{"PT#0#1#0#199"}, "PT#0#2#1#200", {"XL#1#1001#0#0", "XL#1#1003#0#0", "XL#1#1005#0#0"}},
        {{"PT#1#2000000#2000000#2000000"},
         "PT#1#1000000#1000000#1000000",
         {"XL#1#1002#1#0", "XL#1#1004#1#0", "XL#1#1006#1#0"}},
        {{"PC#0#30000", "PM#0#1"}, "PC#0#20000", {"XL#1#1008#0#0"}},
        {{"PC#1#6000", "PM#0#2"}, "PC#1#5000", {"XL#1#1007#1#0"}},
        {{"PO#0#4#0"}, "PO#0#5#0", {"XL#1#1009#0#0"}},
        {{"PM#0#1", "PO#0#60#0"}, "PO#0#48#0", {"XL#1#1011#0#0"}},
        {{"PI#0#7"}, "PI#0#255", {}},
        {{"PM#0#9"}, "PM#0#0", {}},
        {{"PE#256"}, "PE#1", {}},
        {{"PC#9#100", "PT#0#x#1#300", "PT#0#5#5"}, "PT#0#2#1#200", {}},
    };
    for (const Case& c : cases) {
        // A fresh device for every row, so no row's writes or reports carry into the next one.
        device = CDevice(DefaultNetworkConfig(0));
        QList<QByteArray> answers = SendAll(c.writes);
        answers += Send("SP");
        QList<QByteArray> expected = c.reports;
        expected += "S!";
        // Streaming the joined writes names the failing row in the test output.
        EXPECT_EQ(answers, expected) << c.writes.join(' ').constData();
        EXPECT_TRUE(Send("RP").contains(c.readBack)) << c.readBack.constData();
    }
}

TEST_F(DeviceTest, ReadsCarryTheirSectionAndOnlyItsEndLine)
{
    ControllerConfig config = device.Config();
    // A distinct analog ID, so its LA line can be recognised in the read-all answer.
    config.analogId = 17;
    device.SetConfig(config);
    // RA merges all the sections, ending with the one "A!" and none of the separate section end
    // lines.
    const QList<QByteArray> all = Send("RA");
    EXPECT_EQ(EndLines(all), QList<QByteArray>({"A!"}));
    EXPECT_EQ(all.last(), "A!");
    EXPECT_TRUE(all.contains("LS#" + config.lighthead.id.toHex().toUpper()));
    EXPECT_TRUE(all.contains("LA#17"));
    EXPECT_TRUE(all.contains("TH#32.5"));
    EXPECT_TRUE(all.contains("NN#0#3"));
    for (const QByteArray& line : all)
        EXPECT_FALSE(line.startsWith("LM#")) << "pages come only with a lighthead read";

    const QList<QByteArray> lighthead = Send("RL");
    // The ID line, then one LM line for each of the 16 pages, then LA, then "L!".
    ASSERT_EQ(lighthead.size(), 1 + 16 + 1 + 1);
    // Pages are written as upper-case hexadecimal, numbered from 0.
    EXPECT_EQ(lighthead[1], "LM#0#" + config.lighthead.pages[0].toHex().toUpper());
    EXPECT_EQ(lighthead.last(), "L!");
    EXPECT_EQ(Send("RT").last(), "T!");

    // A default-constructed image has no pages, so RL gives only the ID line, LA and the end line.
    config.lighthead = LightheadImage();
    device.SetConfig(config);
    EXPECT_EQ(Send("RL"), QList<QByteArray>({"LS#0000000000000000", "LA#17", "L!"}));
}

TEST_F(DeviceTest, TriggerActiveStatesAndSoftwareTriggers)
{
    // This command is answered only by its end line.
    EXPECT_EQ(Send("N#1#0"), QList<QByteArray>({"N!"}));
    // Both the N command on input 1 and the PN write on input 2 show up in RN; inputs 0 and 3 were
    // not touched and keep their default value.
    EXPECT_EQ(SendAll({"PN#2#0", "RN"}), QList<QByteArray>({"NN#0#3", "NN#1#1", "NN#2#2", "NN#3#3", "N!"}));

    ControllerState state = device.State();
    // Setting the counter to the 16-bit maximum means the next trigger on input 0 has to wrap it.
    state.triggerInputs[0].eventCount = 65535;
    device.SetState(state);
    // Not even the out-of-range index 9 produces an answer.
    EXPECT_TRUE(SendAll({"XT#0", "XT#1", "XT#1", "XT#9"}).isEmpty()) << "software triggers are not answered";
    // 65535 + 1 wraps to 0.
    EXPECT_EQ(device.State().triggerInputs[0].eventCount, 0) << "the counter has 16 bits";
    // Input 1 was triggered twice.
    EXPECT_TRUE(Send("RT").contains("TR#1#2"));
}

TEST_F(DeviceTest, QueuedDeviceMessagesComeBeforeTheNextEndLine)
{
    // The queued message comes out as "XL#2#4#0#0".
    device.QueueMessage({2, 4, 0, 0});
    // Neither "+" nor a software trigger ends with an end line, so the queued message is still
    // held after them.
    EXPECT_EQ(SendAll({"+", "XT#0"}), QList<QByteArray>({"+"}));
    const QList<QByteArray> status = Send("RT");
    ASSERT_GE(status.size(), 2);
    // The message goes out just before the next end line, here "T!", so it is the second-to-last
    // line.
    EXPECT_EQ(status[status.size() - 2], "XL#2#4#0#0");
    // Sending the message removes it from the queue.
    EXPECT_FALSE(Send("RT").contains("XL#2#4#0#0")) << "sent once";
}

TEST_F(DeviceTest, EepromPagesAndFirmwareChunks)
{
    // A full page is 32 bytes, sent as 64 hexadecimal digits.
    const QByteArray page = QByteArray(32, '\x5A').toHex();
    // "UL#0" reports that the page was accepted, followed by the "U!" end line.
    EXPECT_EQ(Send("UL#3#" + page), QList<QByteArray>({"UL#0", "U!"}));
    EXPECT_TRUE(Send("RL").contains("LM#3#" + page.toUpper()));
    // Each of these is refused with "UL#1": page 16 and page -1 lie outside pages 0 to 15, one
    // byte is too short, 'G' is not a hexadecimal digit, and the last line has no data at all.
    for (const QByteArray& bad : {QByteArray("UL#16#") + page, QByteArray("UL#-1#") + page, QByteArray("UL#0#5A"),
                                  QByteArray("UL#0#") + QByteArray(64, 'G'), QByteArray("UL#0")})
        EXPECT_EQ(Send(bad), QList<QByteArray>({"UL#1", "U!"})) << bad.constData();

    // "UF#5#" announces a five-byte payload and gets no lines back; rawBytes tells the caller that
    // the next five bytes must go to OnRawPayload, not OnLine.
    const CDevice::Answer announce = device.OnLine("UF#5#\r");
    EXPECT_EQ(announce.rawBytes, 5);
    EXPECT_TRUE(announce.lines.isEmpty());
    // The payload is taken as bytes, so the carriage return inside it does not end a line.
    EXPECT_EQ(device.OnRawPayload("ab\rcd").lines, QList<QByteArray>({"UR#0", "U!"}));
    // An announced length of zero is refused with "UR#1".
    EXPECT_EQ(Send("UF#0#"), QList<QByteArray>({"UR#1", "U!"}));
}

TEST_F(DeviceTest, SerialProbeIdentificationAndDatagramCommands)
{
    // The probe is answered by a single "*#1" line with no end line.
    EXPECT_EQ(Send("*"), QList<QByteArray>({"*#1"}));
    const QList<QByteArray> identification = Send("RV");
    EXPECT_EQ(identification,
              QList<QByteArray>({"VV#Norvake#NWLUX#2.0#1.3", "VI#" + Mac() + "#F#0AE70002#FFFFFF00", "VN#Line 1",
                                 "VA#Auto", "VT#VANT-NWLU4#4#1#4", "VL#5000#20000#5#48", "VG#01", "V!"}));
    // The "&" prefix carries a datagram command over the text protocol: "&#1", then the command's
    // answer, then "Norvake!". The serial number matches in either case, as the next command sends
    // it in lower case.
    EXPECT_EQ(Send("&Norvake#E#" + Mac()), QList<QByteArray>({"&#1", "Norvake#E#" + Mac(), "Norvake!"}));
    EXPECT_EQ(Send("&Norvake#B#" + Mac().toLower()),
              QList<QByteArray>({"&#1", "Norvake#B#" + Mac().toLower(), "Norvake!"}));
    // Text that is no datagram command is answered by "&#1" and an echo of the text, with no
    // closing line.
    EXPECT_EQ(Send("&hello"), QList<QByteArray>({"&#1", "hello"}));
    // After the E and B commands, the erase and reset counters stand at one each.
    EXPECT_EQ(device.State().eepromEraseCount, 1);
    EXPECT_EQ(device.State().resetCount, 1);
    EXPECT_TRUE(Datagram("Norvake#E#000000000000").isEmpty()) << "another device's serial number";
    // Discovery answers with the same identification lines as RV, minus the "V!" end line.
    EXPECT_EQ(Datagram("Norvake#D"), identification.mid(0, 7));
}

TEST_F(DeviceTest, AddressChangeTakesTheSettingsForItsOwnSerialNumber)
{
    struct Case
    {
        QByteArray command; // %1 stands for the serial number
        bool answered;
        QString address;
        bool dhcp;
        QString name;
        int group;
    };
    // The group is a hexadecimal last field ("1a" is 26, "ff" is 255); without one the group stays
    // 1, and "12c" leaves it at 1 too. With D the device takes DHCP and keeps its address but
    // still takes the name and group. Since only the last field is the group, the name "a#b" keeps
    // its inner '#'. A wrong serial number, a three-part address or a missing name leaves
    // everything as it was, with no answer.
    const std::vector<Case> cases = {
        {"Norvake#I#%1#F#10.231.1.9#255.255.0.0#Line 9#1a", true, "10.231.1.9", false, "Line 9", 26},
        {"Norvake#I#%1#F#10.231.1.9#255.255.0.0#Line 9", true, "10.231.1.9", false, "Line 9", 1},
        {"Norvake#I#%1#D#10.9.9.9#255.0.0.0#Auto#05", true, "10.231.0.2", true, "Auto", 5},
        {"Norvake#I#%1#F#10.231.1.9#255.255.0.0#a#b#ff", true, "10.231.1.9", false, "a#b", 255},
        {"Norvake#I#%1#F#10.231.1.9#255.255.0.0#Big#12c", true, "10.231.1.9", false, "Big", 1},
        {"Norvake#I#000000000000#F#10.231.1.9#255.255.0.0#Other#02", false, "10.231.0.2", false, "Line 1", 1},
        {"Norvake#I#%1#F#10.231.1#255.255.0.0#Bad#02", false, "10.231.0.2", false, "Line 1", 1},
        {"Norvake#I#%1#F#10.231.1.9#255.255.0.0", false, "10.231.0.2", false, "Line 1", 1},
    };
    for (const Case& c : cases) {
        // A fresh device for every row, so moved and the config show only that row's effect.
        device = CDevice(DefaultNetworkConfig(0));
        QByteArray command = c.command;
        // The serial number is sent in lower case, so matching must ignore case.
        command.replace("%1", Mac().toLower());
        bool moved = false;
        const QList<QByteArray> answer = Datagram(command, &moved);
        const ControllerConfig& after = device.Config();
        SCOPED_TRACE(command.constData());
        EXPECT_EQ(!answer.isEmpty(), c.answered);
        EXPECT_EQ(after.address, c.address);
        // The flag must be set exactly when the address changed; with DHCP the address stays put,
        // so the flag stays clear.
        EXPECT_EQ(moved, c.address != "10.231.0.2");
        EXPECT_EQ(after.dhcp, c.dhcp);
        EXPECT_EQ(after.name, c.name);
        EXPECT_EQ(after.group, c.group);
        if (c.answered) {
            EXPECT_TRUE(answer.contains("VN#" + c.name.toLatin1())) << "answers with its new identification";
        }
    }
}

TEST_F(DeviceTest, GroupBroadcastIsTakenByItsGroupOnly)
{
    QByteArray body(72, '\0');
    body[1] = 3;                            // software trigger
    body[2] = 1;                            // negative edge
    body[3] = 1;                            // autosense
    body[4] = 24;                           // 24 V
    body[8] = 1;                            // input 0 enabled, input 1 disabled
    body[12] = 10;                          // delay of input 0
    body[28] = 100;                         // on time
    body[44] = char(0xE8), body[45] = 0x03; // off time 1000
    // Offsets 60 and 61 hold each output's trigger input index; output 0 follows input 0.
    body[60] = 0;
    body[61] = char(0xFF);                  // channel 1 on no input
    body[64] = char(0x5E), body[65] = 0x01; // 350 mA on channel 0
    // The body is carried as hexadecimal after the group field (01) and a further field (00).
    const QByteArray datagram = "Norvake#G#01#00#" + body.toHex().toUpper();

    // A datagram for group 02 is ignored by this group-1 device.
    EXPECT_TRUE(Datagram("Norvake#G#02#00#" + body.toHex()).isEmpty()) << "another group";
    const QList<QByteArray> answer = Datagram(datagram);
    ASSERT_FALSE(answer.isEmpty());
    // The last field gives the length of the received body in hexadecimal: 72 bytes is 48.
    EXPECT_EQ(answer.last(), "VG#01#48");
    const ControllerState& s = device.State();
    EXPECT_EQ(s.runningModeCode, 3);
    EXPECT_EQ(s.triggerEdgeCode, 1);
    EXPECT_EQ(s.voltageOutputs[0].voltage, 24);
    EXPECT_EQ(s.voltageOutputs[0].autosense, 1);
    EXPECT_EQ(s.triggerInputs[0].mode, 1);
    EXPECT_EQ(s.triggerInputs[1].mode, 0);
    EXPECT_EQ(s.triggerInputs[0].delayUs, 10);
    EXPECT_EQ(s.triggerInputs[0].onTimeUs, 100);
    EXPECT_EQ(s.triggerInputs[0].offTimeUs, 1000);
    EXPECT_EQ(s.triggerInputs[1].offTimeUs, 200) << "zero times are clamped to the device's minimum";
    EXPECT_EQ(s.currentOutputs[0].currentMa, 350);
    EXPECT_EQ(s.currentOutputs[1].triggerIndex, 255);

    device = CDevice(DefaultNetworkConfig(0));
    // A 10-byte body is answered with "0A", and "XYZ" with "00".
    EXPECT_EQ(Datagram("Norvake#G#01#00#" + body.left(10).toHex()).last(), "VG#01#0A");
    EXPECT_EQ(Datagram("Norvake#G#01#00#XYZ").last(), "VG#01#00");
    // Neither short body changed the mode, so a body that is not 72 bytes long is not applied.
    EXPECT_EQ(device.State().runningModeCode, 0) << "a body of the wrong length is not applied";
}
