// The network controller model: device ranges, the versions rule, the
// description file, the record hand-overs and the lighthead they rebuild.
#include "ControllerSamples.h"
#include "FakeConnection.h"

#include "model/ILuLightheadCircuit.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

using namespace lucor;
using namespace lucor::test;

namespace {

TEST(NetworkModel, DeviceRanges)
{
    // With four channels, one voltage output and two trigger inputs, the channel loop runs over 0
    // to 3 and the trigger loop only over 0 and 1. The current range tops out at the 20 A passed
    // to SetControllerLimits, not at the 5 A.
    auto controller = MakeNetworkController(4, 1, 2);
    EXPECT_TRUE(controller->IsLightheadAutoDetectable());
    EXPECT_EQ(controller->GetControllerVendor(), "Vantrel");
    EXPECT_EQ(controller->GetTriggerEdge(), 1);
    for (int i = 0; i < 4; ++i) {
        IRangeValue* current = controller->GetCurrentOutputParams(i);
        EXPECT_EQ(current->GetMin(), 0.0);
        EXPECT_EQ(current->GetMax(), 20.0) << "the pulse limit";
        EXPECT_EQ(current->GetValue(), 0.0);
        // Before any import, every channel reads trigger index 0 through the getter, while the
        // work record below holds the cleared mapping; the test expects both.
        EXPECT_EQ(controller->GetTriggerIndex(i), 0);
    }
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(controller->GetTriggerMode(i), 1);
        EXPECT_EQ(controller->GetTriggerActive(i), 1);
        IRangeValue* delay = controller->GetTriggerDelayTime(i);
        IRangeValue* on = controller->GetTriggerOnTime(i);
        IRangeValue* off = controller->GetTriggerOffTime(i);
        // Times are in seconds. Delay and off time start at their minimums of 2 µs and 200 µs, on
        // time has a 1 µs minimum, and all three reach 1 s at most.
        EXPECT_DOUBLE_EQ(delay->GetMin(), 2e-6);
        EXPECT_DOUBLE_EQ(delay->GetValue(), 2e-6);
        EXPECT_DOUBLE_EQ(on->GetMin(), 1e-6);
        EXPECT_DOUBLE_EQ(off->GetMin(), 200e-6);
        EXPECT_DOUBLE_EQ(off->GetValue(), 200e-6);
        for (IRangeValue* range : {delay, on, off})
            EXPECT_DOUBLE_EQ(range->GetMax(), 1.0);
    }
    // The voltage output starts at its lower limit of 5 V, with the 48 V limit as its maximum.
    IRangeValue* voltage = controller->GetVoltageOutputParams(0);
    EXPECT_EQ(voltage->GetMin(), 5.0);
    EXPECT_EQ(voltage->GetMax(), 48.0);
    EXPECT_EQ(voltage->GetValue(), 5.0);

    // The work record is sized by the given counts: 2 trigger entries, 4 current entries and 1
    // voltage entry. Channel 3's entry still names trigger 3, although only inputs 0 and 1 exist.
    const DeviceRecord& work = controller->GetWorkRecord();
    EXPECT_EQ(work.triggerEntries.size(), 2u);
    EXPECT_EQ(work.currentEntries.size(), 4u);
    EXPECT_EQ(work.voltageEntries.size(), 1u);
    EXPECT_EQ(work.currentEntries[3].triggerIndex, 3) << "cleared: channel k on trigger k";
    EXPECT_EQ(controller->GetExchangeRecord().currentEntries.size(), 4u);
}

// The trigger-active feature is expected from firmware "1.3" upward, but not for "1.10" or an
// empty string. Each case uses a fresh controller, so no earlier case leaves the flag set.
TEST(NetworkModel, VersionsRule)
{
    struct Case
    {
        const char* firmware;
        bool triggerActive;
    } cases[] = {{"1.3", true}, {"1.3.2", true}, {"2.0", true}, {"1.2.9", false}, {"1.10", false}, {"", false}};
    for (const Case& c : cases) {
        auto controller = MakeNetworkController();
        controller->SetVersions(c.firmware, "HW-B");
        EXPECT_EQ(controller->IsTriggerActiveAvailable(), c.triggerActive) << c.firmware;
        // With the feature, the running modes go from 0x1F to 0x5F, which adds bit 0x40. The
        // transaction types go from 0x3F to 0xFF, which adds bits 0x40 and 0x80.
        EXPECT_EQ(controller->GetAvailableRunningModes(), c.triggerActive ? 0x5F : 0x1F) << c.firmware;
        EXPECT_EQ(controller->GetAvailableTransactionTypes(), c.triggerActive ? 0xFF : 0x3F) << c.firmware;
        EXPECT_EQ(controller->GetFirmwareVersion(), c.firmware);
        EXPECT_EQ(controller->GetHardwareVersion(), "HW-B");
    }
    // Once "1.3" has set the flag, a later "1.2" only replaces the reported version string.
    auto controller = MakeNetworkController();
    controller->SetVersions("1.3", "");
    controller->SetVersions("1.2", "");
    EXPECT_TRUE(controller->IsTriggerActiveAvailable()) << "never cleared";
    EXPECT_EQ(controller->GetFirmwareVersion(), "1.2");
}

// Every model maps to a file under "vantrel/". Slashes, backslashes, control characters and DEL
// become '_', and so does each pair of dots read from the left, while single dots and spaces stay.
// So "..." gives "__." and "../../" gives six underscores.
TEST(NetworkModel, DescriptionFileStaysInItsFolder)
{
    struct Case
    {
        std::string model;
        std::string file;
    } cases[] = {
        {"VANT-NWLU4", "vantrel/VANT-NWLU4.htm"},
        {"", "vantrel/.htm"},
        {"../../etc/passwd", "vantrel/______etc_passwd.htm"},
        {"a\\b/c", "vantrel/a_b_c.htm"},
        {"x\ny\tz\x7f", "vantrel/x_y_z_.htm"},
        {"...", "vantrel/__..htm"},
        {"NWLU 4.1", "vantrel/NWLU 4.1.htm"},
    };
    for (const Case& c : cases) {
        auto controller = MakeNetworkController();
        controller->SetControllerModel(c.model);
        EXPECT_EQ(controller->GetDescriptionFileName(), c.file);
    }
}

// The trigger command goes out as "XT#2\r" on the fake connection, and no wait is recorded,
// whatever the clock and the 1.0 argument allow.
TEST(NetworkModel, SoftwareTriggerIsWrittenWithoutWaiting)
{
    // The raw pointer stays with the test so that the written bytes and waits can be read back
    // after the controller gets the connection.
    auto* connection = new CFakeConnection;
    auto controller = MakeNetworkController(4, 1, 4, connection);
    QElapsedTimer clock;
    clock.start();
    EXPECT_TRUE(controller->SendTriggerCommand(2, &clock, 1.0));
    EXPECT_EQ(connection->device.written, (QList<QByteArray>{"XT#2\r"}));
    EXPECT_TRUE(connection->device.waits.isEmpty());

    // MakeNetworkController defaults to a null connection, so this send fails.
    auto dummy = MakeNetworkController();
    EXPECT_FALSE(dummy->SendTriggerCommand(0, &clock, 1.0)) << "nothing to write on";
}

// Export and import.

TEST(DeviceRecordTransfer, ImportOfAClearedRecord)
{
    // Every setting is moved off its default first, so the import of the cleared record below has
    // something to reset. The controller has 4 channels but only 3 trigger inputs.
    auto controller = MakeNetworkController(4, 1, 3);
    controller->SetRunningMode(RUNNING_MODE_CONTINUOUS);
    controller->SetTriggerEdge(2);
    controller->SetTriggerMode(1, 0);
    controller->GetTriggerOnTime(1)->SetValue(0.5);
    controller->SetVoltageOutputAutosense(0, true);
    controller->GetVoltageOutputParams(0)->SetValue(30.0);

    // Only this copy is cleared; the controller changes only through ImportParams.
    DeviceRecord cleared = controller->GetWorkRecord();
    ClearDeviceRecord(cleared);
    controller->ImportParams(cleared);

    // The defaults return: running mode off, trigger edge 1, and mode and active 1 on each trigger
    // input.
    EXPECT_EQ(controller->GetRunningMode(), RUNNING_MODE_OFF);
    EXPECT_EQ(controller->GetTriggerEdge(), 1);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(controller->GetTriggerMode(i), 1);
        EXPECT_EQ(controller->GetTriggerActive(i), 1);
        EXPECT_DOUBLE_EQ(controller->GetTriggerOnTime(i)->GetValue(), 1e-6) << "clamped to the minimum";
        // The off time likewise comes back at its 200 µs minimum.
        EXPECT_DOUBLE_EQ(controller->GetTriggerOffTime(i)->GetValue(), 200e-6);
    }
    // The cleared mapping puts channel k on trigger k. That only fits channels 0 to 2 when there
    // are 3 inputs.
    EXPECT_EQ(controller->GetTriggerIndex(0), 0);
    EXPECT_EQ(controller->GetTriggerIndex(2), 2);
    EXPECT_EQ(controller->GetTriggerIndex(3), -1) << "channel 3 has no trigger input 3";
    // The voltage returns to the 5 V minimum, and autosense is off.
    EXPECT_EQ(controller->GetVoltageOutputParams(0)->GetValue(), 5.0);
    EXPECT_FALSE(controller->GetVoltageOutputAutosense(0));
    EXPECT_EQ(controller->GetFaultCode(), 0);
    EXPECT_EQ(controller->GetLightheadCount(), 0);
    EXPECT_EQ(controller->GetSignatureCount(), 0);
    EXPECT_EQ(controller->GetStatusInfoCount(), 0) << "no analog ID reported";
}

// Flags are read differently per field: a trigger mode or active of 2 imports as 1, while an
// autosense of 2 imports as off. Measured values pass through unchanged.
TEST(DeviceRecordTransfer, ImportTakesOnlyExactFlags)
{
    auto controller = MakeNetworkController(2, 1, 2);
    DeviceRecord record = controller->GetWorkRecord();
    record.triggerEntries[0].mode = 2;
    record.triggerEntries[0].active = 2;
    record.triggerEntries[1].mode = 0;
    record.triggerEntries[1].active = 0;
    record.voltageEntries[0].autosense = 2;
    // 99 A lies above the 20 A pulse limit, so the range clamps it.
    record.currentEntries[0].current = 99.0;
    // 255 is the record's value for no trigger, as Export writes it, and it imports as -1.
    record.currentEntries[1].triggerIndex = 255;
    record.faultCode = 3;
    record.temperature = 41.5;
    record.inputVoltage = 23.9;
    record.maxInputPower = 120.0;
    record.voltageEntries[0].optimalVoltage = 12.5;
    record.currentEntries[0].loadCurrent = 0.0125;
    controller->ImportParams(record);

    EXPECT_EQ(controller->GetTriggerMode(0), 1) << "mode 2 imports as enabled";
    EXPECT_EQ(controller->GetTriggerActive(0), 1);
    EXPECT_EQ(controller->GetTriggerMode(1), 0);
    EXPECT_FALSE(controller->GetVoltageOutputAutosense(0)) << "autosense 2 imports as off";
    EXPECT_EQ(controller->GetCurrentOutputParams(0)->GetValue(), 20.0) << "clamped by the range";
    EXPECT_EQ(controller->GetTriggerIndex(1), -1);
    EXPECT_EQ(controller->GetFaultCode(), 3);
    EXPECT_EQ(controller->GetTemperature(), 41.5);
    EXPECT_EQ(controller->GetInputVoltage(), 23.9);
    EXPECT_EQ(controller->GetMaxInputPower(), 120.0);
    EXPECT_EQ(controller->GetVoltageOutputOptimal(0), 12.5);
    EXPECT_EQ(controller->GetLoadCurrentMeasure(0), 0.0125);
}

// Export only writes settings into a record that already holds status values. Fault code 7 and
// event count 9 are set beforehand to show that they survive.
TEST(DeviceRecordTransfer, Export)
{
    auto controller = MakeNetworkController(3, 1, 2);
    controller->SetRunningMode(RUNNING_MODE_INTERNAL_TRIGGER);
    controller->SetTriggerEdge(2);
    // Only a value of exactly 1 exports as 1 here: trigger mode 2 and trigger active 3 both leave
    // as 0.
    controller->SetTriggerMode(0, 2);
    controller->SetTriggerMode(1, 1);
    controller->SetTriggerActive(1, 3);
    controller->GetTriggerOnTime(1)->SetValue(100e-6);
    // Index -1 exports as 255, and so does index 2, because only inputs 0 and 1 exist. Index 1
    // exports as 1.
    controller->SetTriggerIndex(0, -1);
    controller->SetTriggerIndex(1, 2);
    controller->SetTriggerIndex(2, 1);
    controller->GetCurrentOutputParams(2)->SetValue(0.35);
    controller->GetVoltageOutputParams(0)->SetValue(24.0);
    controller->SetVoltageOutputAutosense(0, true);

    DeviceRecord record = controller->GetWorkRecord();
    record.faultCode = 7;
    record.triggerEntries[0].eventCount = 9;
    controller->ExportParams(record);
    EXPECT_EQ(record.runningMode, RUNNING_MODE_INTERNAL_TRIGGER);
    EXPECT_EQ(record.triggerEdge, 2);
    EXPECT_EQ(record.triggerEntries[0].mode, 0) << "mode 2 exports as disabled";
    EXPECT_EQ(record.triggerEntries[1].mode, 1);
    EXPECT_EQ(record.triggerEntries[1].active, 0);
    EXPECT_DOUBLE_EQ(record.triggerEntries[1].onTime, 100e-6);
    EXPECT_EQ(record.currentEntries[0].triggerIndex, 255);
    EXPECT_EQ(record.currentEntries[1].triggerIndex, 255) << "trigger 2 of 2 inputs";
    EXPECT_EQ(record.currentEntries[2].triggerIndex, 1);
    EXPECT_DOUBLE_EQ(record.currentEntries[2].current, 0.35);
    EXPECT_EQ(record.voltageEntries[0].voltage, 24.0);
    EXPECT_EQ(record.voltageEntries[0].autosense, 1);
    EXPECT_EQ(record.faultCode, 7) << "status values are not touched";
    EXPECT_EQ(record.triggerEntries[0].eventCount, 9);
}

// The analog ID lives in the status info list as a single "Analog ID" pair, written as decimal
// text. Later imports update that pair instead of adding another.
TEST(DeviceRecordTransfer, AnalogIdIsOnePairRefreshedByEveryImport)
{
    auto controller = MakeNetworkController();
    // This existing pair holds index 0, so the analog ID lands at index 1.
    controller->AddStatusInfo("ID Check Mode", "auto");
    DeviceRecord record = controller->GetWorkRecord();
    record.analogIdPresent = true;
    record.analogId = -12;
    controller->ImportParams(record);
    ASSERT_EQ(controller->GetStatusInfoCount(), 2);
    EXPECT_EQ(controller->GetStatusInfoName(1), "Analog ID");
    EXPECT_EQ(controller->GetStatusInfoValue(1), "-12");

    record.analogId = 161;
    controller->ImportParams(record);
    ASSERT_EQ(controller->GetStatusInfoCount(), 2);
    EXPECT_EQ(controller->GetStatusInfoValue(1), "161");

    // Clearing the present flag keeps the pair already added; its value still follows analogId,
    // here "0". In ImportOfAClearedRecord no pair existed, so none was added.
    record.analogIdPresent = false;
    record.analogId = 0;
    controller->ImportParams(record);
    EXPECT_EQ(controller->GetStatusInfoValue(1), "0");
}

// The lighthead through the reply lines, as a lighthead read brings it.
class LightheadImport : public ::testing::Test
{
protected:
    // Each line gets the trailing carriage return that HandleReplyLine receives from a device. It
    // is handled under the scope of the given transaction, by default a lighthead read.
    void Receive(const QStringList& lines, int transaction = TRANSACTION_READ_LIGHTHEAD)
    {
        for (const QString& line : lines)
            controller->HandleReplyLine(line + "\r", ScopeOfTransaction(transaction));
    }
    // What a finished read does with the work record.
    void Finish() { controller->ImportParams(controller->GetWorkRecord()); }

    // The fixture uses a default controller without a connection and the 16-page image of the
    // sample lighthead.
    std::unique_ptr<CLuControllerNWLUX> controller = MakeNetworkController();
    CEepromSignature pages = ImageOf(SampleLighthead());
};

TEST_F(LightheadImport, CompleteImageBuildsLightheadAndSignature)
{
    // Receiving the lines alone raises the new-lighthead flag, and the import in Finish then
    // builds the objects from the record.
    EXPECT_FALSE(controller->IsNewLightheadInRecord()) << "no lighthead reported";
    Receive(LightheadLines(SampleId(), pages));
    EXPECT_TRUE(controller->IsNewLightheadInRecord()) << "no signature yet";
    Finish();

    ASSERT_EQ(controller->GetSignatureCount(), 1);
    ILuSignatureBase* signature = controller->GetSignature(0);
    EXPECT_EQ(signature->GetFamily(), EEPROM_FAMILY_16_PAGES);
    EXPECT_TRUE(signature->ArePagesFull());
    ASSERT_EQ(controller->GetLightheadCount(), 1);
    ILuLighthead* lighthead = controller->GetLighthead(0);
    EXPECT_EQ(lighthead->GetVendor(), "Tavrin Lighting");
    EXPECT_EQ(lighthead->GetModel(), "RING-70");
    EXPECT_EQ(lighthead->GetSerialNumber(), "SN-0042");
    // The ID string follows SampleId, and its final "01" comes from the default last byte.
    EXPECT_EQ(lighthead->GetSignatureIdString(), "2310203040506001");
    ASSERT_EQ(lighthead->GetCircuitCount(), 2);
    // Circuit(0, 2) joins channels 0 and 1; Circuit(2, 1) uses channel 2 alone.
    EXPECT_EQ(lighthead->GetCircuit(0)->GetJoinedChannels(), (std::vector<int>{0, 1}));
    EXPECT_EQ(lighthead->GetCircuit(1)->GetJoinedChannels(), (std::vector<int>{2}));
    EXPECT_FALSE(controller->IsNewLightheadInRecord()) << "signature 0 holds it now";
}

// The checks compare pointers. An import carrying the known ID without pages must keep the
// lighthead, its circuits and the signature as the same objects.
TEST_F(LightheadImport, SameLightheadAgainLeavesEverythingInPlace)
{
    Receive(LightheadLines(SampleId(), pages));
    Finish();
    ILuLighthead* lighthead = controller->GetLighthead(0);
    const ILuLightheadCircuit* circuit = lighthead->GetCircuit(0);
    ILuSignatureBase* signature = controller->GetSignature(0);

    // A read-all clears the record; the device reports only the ID.
    DeviceRecord record = controller->GetWorkRecord();
    ClearDeviceRecord(record);
    QByteArray id = SampleId();
    // Only the ID is set here; the image carries no pages.
    record.lightheadImage.SetId(id);
    controller->ImportParams(record);
    EXPECT_EQ(controller->GetLighthead(0), lighthead);
    EXPECT_EQ(controller->GetLighthead(0)->GetCircuit(0), circuit) << "circuit handles survive";
    EXPECT_EQ(controller->GetSignature(0), signature);
}

// A new ID, ending in 02, with a changed description updates the existing lighthead and signature
// objects in place. The model, the circuit count and the ID string change, but the pointers do
// not.
TEST_F(LightheadImport, NewImageRebuildsInPlace)
{
    Receive(LightheadLines(SampleId(), pages));
    Finish();
    ILuSignatureBase* signature = controller->GetSignature(0);
    ILuLighthead* lighthead = controller->GetLighthead(0);

    CDIDLightheadFormat other = SampleLighthead();
    other.model = "BAR-30";
    other.circuits.pop_back();
    Receive(LightheadLines(SampleId('\x02'), ImageOf(other)));
    EXPECT_TRUE(controller->IsNewLightheadInRecord());
    Finish();
    EXPECT_EQ(controller->GetSignature(0), signature) << "signature 0 keeps its identity";
    EXPECT_EQ(controller->GetLighthead(0), lighthead);
    EXPECT_EQ(lighthead->GetModel(), "BAR-30");
    EXPECT_EQ(lighthead->GetCircuitCount(), 1);
    EXPECT_EQ(lighthead->GetSignatureIdString(), "2310203040506002");
}

TEST_F(LightheadImport, IncompletePagesAndMissingLighthead)
{
    Receive(LightheadLines(SampleId(), pages));
    Finish();

    QStringList partial = LightheadLines(SampleId('\x03'), pages);
    // Index 0 is the "LS" line, so index 5 is the "LM" line of page 4.
    partial.removeAt(5); // one page lost
    Receive(partial);
    EXPECT_EQ(controller->GetWorkRecord().lightheadImage.GetFamily(), 0) << "\"L!\" cleared the image";
    Finish();
    EXPECT_EQ(controller->GetLightheadCount(), 0) << "no lighthead ID: objects deleted";
    EXPECT_EQ(controller->GetSignatureCount(), 0);
}

// A formatted but empty 16-page image still yields a signature, but no description can be read
// from it, so no lighthead is created.
TEST_F(LightheadImport, ImageWithoutDescriptionKeepsOnlyTheSignature)
{
    CEepromSignature blank;
    blank.Init(EEPROM_FAMILY_16_PAGES);
    Receive(LightheadLines(SampleId(), blank));
    Finish();
    EXPECT_EQ(controller->GetSignatureCount(), 1);
    EXPECT_EQ(controller->GetLightheadCount(), 0);
}

TEST_F(LightheadImport, WritesUnderstandOnlyTheirEndAndMessages)
{
    // In the write-params scope a "PC" reply leaves the current alone. "S!" ends that scope, while
    // the trigger-active write ignores "S!" and ends on "N!".
    Receive({"PC#1#350", "PM#0#2"}, TRANSACTION_WRITE_PARAMS);
    EXPECT_EQ(controller->GetWorkRecord().currentEntries[1].current, 0.0);
    EXPECT_EQ(controller->HandleReplyLine("S!\r", ReplyScope::WRITE_PARAMS).kind, ReplyLine::END_LINE);
    EXPECT_EQ(controller->HandleReplyLine("S!\r", ReplyScope::WRITE_TRIGGER_ACTIVE).kind, ReplyLine::IGNORED);
    EXPECT_EQ(controller->HandleReplyLine("N!\r", ReplyScope::WRITE_TRIGGER_ACTIVE).kind, ReplyLine::END_LINE);
    // In the read-params scope, "PC#1#350" sets channel 1 to 0.35 A, so 350 is in thousandths of
    // an ampere.
    Receive({"PC#1#350"}, TRANSACTION_READ_PARAMS);
    EXPECT_DOUBLE_EQ(controller->GetWorkRecord().currentEntries[1].current, 0.35);
}

TEST_F(LightheadImport, WriteCommandsComeFromTheWorkRecord)
{
    // These replies fill the work record, and the write commands are built from it.
    Receive({"PE#1", "PT#0#10#100#1000", "PN#0#1", "PO#0#24#1", "PC#2#350", "PI#2#3", "PM#0#5"},
            TRANSACTION_READ_PARAMS);
    const std::vector<QByteArray> commands = controller->WriteParamsCommands();
    // The 12 commands are: 1 edge command, 4 trigger commands (a "PT" and "PN" pair per input), 1
    // voltage command, 4 channel commands (a "PC" and "PI" pair per channel), then "PM" and a
    // closing "SP".
    ASSERT_EQ(commands.size(), 1u + 4u + 1u + 4u + 2u);
    EXPECT_EQ(commands[0], "PE#1\r");
    EXPECT_EQ(commands[1], "PT#0#10#100#1000\rPN#0#1\r");
    EXPECT_EQ(commands[5], "PO#0#24#1\r");
    EXPECT_EQ(commands[8], "PC#2#350\rPI#2#3\r");
    // Channel 3 got no reply, so its command carries the cleared values: current 0 and trigger 3.
    EXPECT_EQ(commands[9], "PC#3#0\rPI#3#3\r");
    EXPECT_EQ(commands[10], "PM#0#5\r");
    EXPECT_EQ(commands[11], "SP\r");
    // One trigger-active command is built for each of the 4 trigger inputs.
    EXPECT_EQ(controller->WriteTriggerActiveCommands().size(), 4u);
}

} // namespace
