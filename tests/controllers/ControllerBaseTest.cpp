// The object model of the controller base: neutral answers, resets, the
// connection settings and the bounds on what a device may report.
#include "ControllerSamples.h"
#include "FakeConnection.h"

#include "model/CDIDLighthead.h"
#include "model/ILuLightheadCircuit.h"

#include "files/CDIDLightheadXMLWriter.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>

using namespace lucor;
using namespace lucor::test;

namespace {

// Each test gets a base controller with four current outputs, two voltage outputs and three
// trigger inputs; its ranges are rebuilt from those counts.
class ControllerBaseTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        controller.SetChannelCounts(4, 2, 3);
        controller.ResetRanges();
    }

    // No connection is given, which makes this a dummy controller, as
    // DummyControllerOpensWithoutAConnection checks.
    CBaseController controller{&IdleApi(), nullptr};
};

TEST_F(ControllerBaseTest, NewControllerDefaults)
{
    CBaseController fresh(&IdleApi(), nullptr);
    EXPECT_EQ(fresh.GetRunningMode(), RUNNING_MODE_OFF);
    EXPECT_EQ(fresh.GetTriggerEdge(), 0);
    fresh.SetTriggerEdge(2);
    // The edge of a base controller is 0, and SetTriggerEdge leaves it there;
    // TriggerEdgeChangesOnlyBetweenSettings shows the other side.
    EXPECT_EQ(fresh.GetTriggerEdge(), 0) << "no edge setting until one is set";
    EXPECT_EQ(fresh.GetUserDefinedGroup(), "666");
    EXPECT_EQ(fresh.GetFaultText(), "");
    EXPECT_EQ(fresh.GetLightheadCount(), 0);
    EXPECT_EQ(fresh.GetSignatureCount(), 0);
    EXPECT_EQ(fresh.GetState(), TRANSACTION_STATE_IDLE);
    EXPECT_EQ(fresh.GetTransaction(), 0);
    EXPECT_FALSE(fresh.IsConnectable());
    EXPECT_FALSE(fresh.IsLightheadAutoDetectable());
    EXPECT_EQ(fresh.GetAvailableTransactionTypes(), 0x13);
    EXPECT_EQ(fresh.GetCurrentUnit(), 0.001);
    EXPECT_EQ(fresh.GetTimeUnit(), 1e-6);
}

TEST_F(ControllerBaseTest, HandlesOfOneControllerReachTheSameObject)
{
    ILuController* asController = &controller;
    // Both interfaces must lead back to the same object. Casting them back to the base class
    // compares object addresses, which differ from the interface pointers themselves when classes
    // inherit several bases.
    EXPECT_EQ(static_cast<CLuControllerBase*>(asController->GetTiming()), &controller);
    EXPECT_EQ(static_cast<CLuControllerBase*>(asController->GetPhysOutput()), &controller);
}

TEST_F(ControllerBaseTest, IndexOutsideTheListsGivesNeutralValues)
{
    controller.AddStatusInfo("ID Check Mode", "strict");
    controller.SetConnection(CONNECTION_NETWORK, {"10.0.0.2", "255.0.0.0", "DHCP"});
    // -1 and 99 lie outside every list. Getters must answer with empty strings, null pointers,
    // zeros, false or trigger index -1, and setters must ignore the index; the checks after the
    // loop show that the valid entries survived.
    for (int i : {-1, 99}) {
        SCOPED_TRACE(i);
        EXPECT_EQ(controller.GetStatusInfoName(i), "");
        EXPECT_EQ(controller.GetStatusInfoValue(i), "");
        EXPECT_EQ(controller.GetSignature(i), nullptr);
        EXPECT_EQ(controller.GetLighthead(i), nullptr);
        EXPECT_EQ(controller.GetTriggerMode(i), 0);
        EXPECT_EQ(controller.GetTriggerActive(i), 0);
        EXPECT_EQ(controller.GetTriggerDelayTime(i), nullptr);
        EXPECT_EQ(controller.GetTriggerOnTime(i), nullptr);
        EXPECT_EQ(controller.GetTriggerOffTime(i), nullptr);
        EXPECT_EQ(controller.GetTriggerEventCount(i), 0);
        EXPECT_EQ(controller.GetVoltageOutputParams(i), nullptr);
        EXPECT_FALSE(controller.GetVoltageOutputAutosense(i));
        EXPECT_EQ(controller.GetVoltageOutputOptimal(i), 0.0);
        EXPECT_EQ(controller.GetVoltageOutputMeasure(i), 0.0);
        EXPECT_EQ(controller.GetCurrentOutputParams(i), nullptr);
        EXPECT_EQ(controller.GetLoadCurrentMeasure(i), 0.0);
        EXPECT_EQ(controller.GetLoadVoltageMeasure(i), 0.0);
        EXPECT_EQ(controller.GetTriggerIndex(i), -1);
        // Setters ignore the index.
        controller.SetTriggerMode(i, 1);
        controller.SetTriggerActive(i, 1);
        controller.SetVoltageOutputAutosense(i, true);
        controller.SetTriggerIndex(i, 1);
    }
    // The network connection set above holds three parameters, so index 3 is past the end.
    EXPECT_EQ(controller.GetConnectionParam(3), "");
    EXPECT_EQ(controller.GetConnectionParam(2), "DHCP");
    EXPECT_EQ(controller.GetStatusInfoValue(0), "strict");
}

TEST_F(ControllerBaseTest, TriggerEdgeChangesOnlyBetweenSettings)
{
    // A defaults reset keeps a base controller's edge at 0. A network controller has edge 1 after
    // ResetRanges and accepts 2, but refuses 0, so a set edge cannot return to none.
    controller.ResetParamsToDefault();
    EXPECT_EQ(controller.GetTriggerEdge(), 0) << "defaults cannot give an edge to a controller without one";
    CLuControllerNWLUX network(&IdleApi(), nullptr);
    network.ResetRanges();
    EXPECT_EQ(network.GetTriggerEdge(), 1);
    network.SetTriggerEdge(2);
    EXPECT_EQ(network.GetTriggerEdge(), 2);
    network.SetTriggerEdge(0);
    EXPECT_EQ(network.GetTriggerEdge(), 2);
}

TEST_F(ControllerBaseTest, DefaultsDisableTriggersWhileAValueResetEnablesThem)
{
    controller.SetVoltageOutputAutosense(0, false);
    controller.ResetParamsToDefault();
    for (int i = 0; i < controller.GetTriggerInputCount(); ++i)
        EXPECT_EQ(controller.GetTriggerMode(i), 0);
    for (int i = 0; i < controller.GetVoltageOutputsCount(); ++i)
        EXPECT_TRUE(controller.GetVoltageOutputAutosense(i));
    for (int i = 0; i < controller.GetCurrentOutputsCount(); ++i)
        EXPECT_EQ(controller.GetTriggerIndex(i), 0);

    controller.SetTriggerIndex(2, 1);
    controller.ResetValues();
    for (int i = 0; i < controller.GetTriggerInputCount(); ++i) {
        EXPECT_EQ(controller.GetTriggerMode(i), 1);
        EXPECT_EQ(controller.GetTriggerActive(i), 1);
    }
    EXPECT_EQ(controller.GetTriggerIndex(2), 0);
    EXPECT_TRUE(controller.GetVoltageOutputAutosense(0)) << "a value reset keeps autosense";
}

TEST_F(ControllerBaseTest, DefaultsTakeTheRangeMinimum)
{
    // After a defaults reset, the running mode is off, and each time and the voltage drop back to
    // their range minimum, whatever was set before.
    auto network = MakeNetworkController();
    network->GetTriggerOnTime(1)->SetValue(0.5);
    network->GetVoltageOutputParams(0)->SetValue(24.0);
    network->SetRunningMode(RUNNING_MODE_CONTINUOUS);
    network->ResetParamsToDefault();
    EXPECT_EQ(network->GetRunningMode(), RUNNING_MODE_OFF);
    EXPECT_DOUBLE_EQ(network->GetTriggerOnTime(1)->GetValue(), 1e-6);
    EXPECT_DOUBLE_EQ(network->GetTriggerDelayTime(1)->GetValue(), 2e-6);
    EXPECT_DOUBLE_EQ(network->GetTriggerOffTime(1)->GetValue(), 200e-6);
    EXPECT_EQ(network->GetVoltageOutputParams(0)->GetValue(), 5.0);
}

TEST_F(ControllerBaseTest, NetworkConnectionAlwaysCarriesAMask)
{
    // A network connection given only an address still answers with empty strings for the mask and
    // the third parameter.
    controller.SetConnection(CONNECTION_NETWORK, {"127.0.0.1"});
    EXPECT_EQ(controller.GetConnectionType(), CONNECTION_NETWORK);
    EXPECT_EQ(controller.GetConnectionParam(0), "127.0.0.1");
    EXPECT_EQ(controller.GetConnectionParam(1), "");
    EXPECT_EQ(controller.GetConnectionParam(2), "");

    // Switching to a serial connection drops the network parameters, so nothing of the earlier
    // mask remains at index 1.
    controller.SetConnection(CONNECTION_SERIAL, {"COM3"});
    EXPECT_EQ(controller.GetConnectionParam(1), "");
    EXPECT_EQ(controller.GetConnectionParam(0), "COM3");
}

TEST_F(ControllerBaseTest, Reachability)
{
    // A serial port counts as connectable without being opened, while a network entry needs an
    // address that parses.
    controller.SetConnection(CONNECTION_SERIAL, {"COM200"});
    EXPECT_TRUE(controller.IsConnectable());
    controller.SetConnection(CONNECTION_NETWORK, {"not an address"});
    EXPECT_FALSE(controller.IsConnectable());
    // The loopback interface holds 127.0.0.1/8.
    controller.SetConnection(CONNECTION_NETWORK, {"127.0.0.9", "255.0.0.0"});
    EXPECT_TRUE(controller.IsConnectable());
    // With connection type 2 and no mask, the same loopback address is not connectable.
    controller.SetConnection(2, {"127.0.0.9"});
    EXPECT_FALSE(controller.IsConnectable());
}

TEST_F(ControllerBaseTest, ChannelWithoutCircuitHasNoCircuitIndex)
{
    // Both outputs start at 7, so the -1 results show that they are overwritten when no circuit
    // drives the channel.
    int lighthead = 7;
    int circuit = 7;
    EXPECT_FALSE(controller.GetCircuitIndex(0, &lighthead, &circuit));
    EXPECT_EQ(lighthead, -1);
    EXPECT_EQ(circuit, -1);

    auto network = MakeNetworkController();
    CDIDLightheadFormat format = SampleLighthead();
    // The lambda builds the record with the sample lighthead in place, so the import happens in
    // one call.
    network->ImportParams([&] {
        DeviceRecord record = network->GetWorkRecord();
        record.lightheadImage = ImageOf(format);
        return record;
    }());
    ASSERT_EQ(network->GetLightheadCount(), 1);
    // Channel 1 is the second channel of circuit 0, yet it still reports lighthead 0 and circuit
    // 0.
    EXPECT_TRUE(network->GetCircuitIndex(1, &lighthead, &circuit));
    EXPECT_EQ(lighthead, 0);
    EXPECT_EQ(circuit, 0);
    EXPECT_TRUE(network->GetCircuitIndex(2, &lighthead, &circuit));
    EXPECT_EQ(circuit, 1);
    EXPECT_FALSE(network->GetCircuitIndex(3, &lighthead, &circuit));
    EXPECT_EQ(lighthead, -1);
    EXPECT_FALSE(network->GetCircuitIndex(4, &lighthead, &circuit)) << "outside the channels";
}

TEST_F(ControllerBaseTest, DeviceCountsAreBounded)
{
    CBaseController fresh(&IdleApi(), nullptr);
    // The maximum count and zero voltage outputs are accepted.
    EXPECT_TRUE(fresh.SetChannelCounts(MAX_DEVICE_COUNT, 0, 1));
    EXPECT_EQ(fresh.GetCurrentOutputsCount(), MAX_DEVICE_COUNT);
    // A negative count, an oversized count, or a count at the largest int is refused as a whole.
    // Each time, all three counts keep their earlier values, so nothing is resized in part.
    for (auto counts : {std::array<int, 3>{-1, 1, 1},
                        {1, 100000, 1},
                        {1, 1, MAX_DEVICE_COUNT + 1},
                        {std::numeric_limits<int>::max(), 1, 1}}) {
        EXPECT_FALSE(fresh.SetChannelCounts(counts[0], counts[1], counts[2]));
        EXPECT_EQ(fresh.GetCurrentOutputsCount(), MAX_DEVICE_COUNT) << "nothing resized";
        EXPECT_EQ(fresh.GetVoltageOutputsCount(), 0);
        EXPECT_EQ(fresh.GetTriggerInputCount(), 1);
    }
}

TEST_F(ControllerBaseTest, LimitsThatAreNotFiniteAreRefused)
{
    auto network = MakeNetworkController();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Any NaN or infinite argument is refused, in any position.
    EXPECT_FALSE(network->SetControllerLimits(nan, 1.0, 1.0, 1.0));
    EXPECT_FALSE(network->SetControllerLimits(1.0, inf, 1.0, 1.0));
    EXPECT_FALSE(network->SetControllerLimits(1.0, 1.0, -inf, 1.0));
    EXPECT_FALSE(network->SetControllerLimits(1.0, 1.0, 1.0, nan));
    // The ranges are rebuilt from the limits still in force, which are the earlier 20 A pulse and
    // 48 V maximum.
    network->ResetRanges();
    EXPECT_EQ(network->GetCurrentOutputParams(0)->GetMax(), 20.0) << "the earlier limits stay";
    EXPECT_EQ(network->GetVoltageOutputParams(0)->GetMax(), 48.0);
}

TEST_F(ControllerBaseTest, DummyControllerOpensWithoutAConnection)
{
    QElapsedTimer clock;
    clock.start();
    // A dummy opens and reports open with no connection behind it.
    EXPECT_TRUE(controller.IsDummy());
    EXPECT_TRUE(controller.OpenConnection(&clock, 1.0));
    EXPECT_TRUE(controller.IsConnectionOpen(&clock, 1.0));
    controller.CloseConnection(&clock, 1.0);

    auto* connection = new CFakeConnection;
    CBaseController real(&IdleApi(), connection);
    EXPECT_FALSE(real.IsDummy());
    connection->open = false;
    EXPECT_FALSE(real.IsConnectionOpen(&clock, 1.0));
    EXPECT_TRUE(real.OpenConnection(&clock, 2.0));
    // The elapsed time is measured after the call and so overstates what was spent before it. The
    // wait passed to the connection must therefore be at least 2.0 s minus that time, that is, the
    // remaining budget and not the whole of it.
    const double spentSeconds = static_cast<double>(clock.nsecsElapsed()) / 1e9;
    ASSERT_EQ(connection->openWaits.size(), 1);
    EXPECT_GE(connection->openWaits[0], 2.0 - spentSeconds) << "the remaining time of the budget";
    EXPECT_TRUE(real.IsConnectionOpen(&clock, 1.0));
    real.CloseConnection(&clock, 1.0);
    // CloseConnection closes the connection exactly once.
    EXPECT_EQ(connection->closes, 1);
}

TEST_F(ControllerBaseTest, BaseTransactionBookkeeping)
{
    QElapsedTimer clock;
    clock.start();
    const char send[] = "UL#1#00\r";
    char reply[4] = {'x', 'x', 'x', 'x'};
    // Records 8 bytes to send, a reply buffer of capacity 3, and a two-byte end marker.
    controller.SetBuffersForRawSend(send, 8, reply, 3, "U!", 2);
    EXPECT_EQ(controller.RawSendBytes(), QByteArray("UL#1#00\r"));
    EXPECT_EQ(controller.RawEndMarkerBytes(), QByteArray("U!"));
    controller.CopyToRawReplyBuffer("UL#0\rU!\r");
    // The reply is cut to the capacity of 3, so the fourth byte keeps its 'x'.
    EXPECT_EQ(QByteArray(reply, 4), QByteArray("UL#x")) << "only as much as the buffer takes";

    EXPECT_TRUE(controller.StartTransaction(TRANSACTION_RAW_SEND, &clock, 1.0));
    EXPECT_EQ(controller.GetTransaction(), TRANSACTION_RAW_SEND);
    EXPECT_TRUE(controller.TransactionStep(&clock, 1.0));
    EXPECT_TRUE(controller.TransactionStep(&clock, 1.0));
    EXPECT_EQ(controller.GetStepCount(), 2);
    // Finishing clears the transaction type and the raw buffers together.
    EXPECT_TRUE(controller.FinishTransaction(&clock, 1.0));
    EXPECT_EQ(controller.GetTransaction(), 0);
    EXPECT_TRUE(controller.RawSendBytes().isEmpty()) << "the buffers serve one transaction";

    controller.StartTransaction(TRANSACTION_READ_ALL, &clock, 1.0);
    // StartTransaction resets the step count from the 2 of the earlier transaction to 0.
    EXPECT_EQ(controller.GetStepCount(), 0);
    controller.SetBuffersForRawSend(send, 8, reply, 4, nullptr, 0);
    // ResetTransaction clears the transaction and the raw buffers just as finishing does.
    controller.ResetTransaction();
    EXPECT_EQ(controller.GetTransaction(), 0);
    EXPECT_TRUE(controller.RawSendBytes().isEmpty());
}

TEST_F(ControllerBaseTest, RawSendBuffersWithoutBytes)
{
    char reply[2] = {'x', 'x'};
    // Negative lengths give empty send and marker bytes, and a reply capacity of 0 lets nothing be
    // copied.
    controller.SetBuffersForRawSend("abc", -5, reply, 0, "U!", -1);
    EXPECT_TRUE(controller.RawSendBytes().isEmpty()) << "a negative length counts as 0";
    EXPECT_TRUE(controller.RawEndMarkerBytes().isEmpty());
    controller.CopyToRawReplyBuffer("data");
    EXPECT_EQ(reply[0], 'x');
    // Null pointers with positive lengths must also give empty bytes, and copying must write
    // nothing.
    controller.SetBuffersForRawSend(nullptr, 10, nullptr, 10, nullptr, 10);
    EXPECT_TRUE(controller.RawSendBytes().isEmpty());
    controller.CopyToRawReplyBuffer("data");
}

TEST_F(ControllerBaseTest, LightheadDefinitionFile)
{
    QTemporaryDir folder;
    const QString path = folder.filePath("ring.lucor_did");
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        CDIDLightheadFormat format = SampleLighthead();
        CDIDLightheadXMLWriter writer(&format);
        ASSERT_TRUE(writer.Write(&file));
    }
    // encodeName gives the file name in the local 8-bit encoding that the std::string interface
    // expects.
    const std::string name = QFile::encodeName(path).toStdString();

    auto network = MakeNetworkController();
    // The network controller refuses any definition file and keeps no lighthead, while the base
    // controller loads the written file, its model and its two circuits.
    EXPECT_FALSE(network->LoadLightheadDefFromFile(name)) << "the network model identifies its lightheads itself";
    EXPECT_EQ(network->GetLightheadCount(), 0);

    EXPECT_FALSE(controller.LoadLightheadDefFromFile(name + ".missing"));
    ASSERT_TRUE(controller.LoadLightheadDefFromFile(name));
    ASSERT_EQ(controller.GetLightheadCount(), 1);
    ILuLighthead* lighthead = controller.GetLighthead(0);
    EXPECT_EQ(lighthead->GetModel(), "RING-70");
    ASSERT_EQ(lighthead->GetCircuitCount(), 2);
    EXPECT_EQ(lighthead->GetCircuit(0)->GetJoinedChannels(), (std::vector<int>{0, 1}));

    // A file that does not read whole keeps the lighthead, its circuits and
    // what they say.
    QFile good(path);
    ASSERT_TRUE(good.open(QIODevice::ReadOnly));
    const QByteArray complete = good.readAll();
    ILuLightheadCircuit* circuit = lighthead->GetCircuit(1);
    // The file is cut in half, cut before its last closing circuit tag, or followed by a second
    // root, and it is replaced by another version, a different root, text that is not XML, and a
    // document declaring an entity. Loading must refuse each one without touching the lighthead,
    // its circuit objects or their channels.
    const QByteArray broken[] = {
        complete.left(complete.size() / 2),
        complete.left(complete.lastIndexOf("</circuit>")),
        complete + "<lucor_did version=\"1.0\"/>",
        "<lucor_did version=\"2.0\"/>",
        "<lucor_params version=\"1.0\"/>",
        "not xml",
        "<?xml version=\"1.0\"?><!DOCTYPE lucor_did [<!ENTITY a \"a\">]><lucor_did version=\"1.0\"/>",
    };
    const QString brokenPath = folder.filePath("broken.lucor_did");
    for (const QByteArray& content : broken) {
        SCOPED_TRACE(content.toStdString());
        QFile file(brokenPath);
        // Truncate makes each content replace the previous one whole.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
        file.close();
        EXPECT_FALSE(controller.LoadLightheadDefFromFile(QFile::encodeName(brokenPath).toStdString()));
        ASSERT_EQ(controller.GetLightheadCount(), 1);
        EXPECT_EQ(controller.GetLighthead(0), lighthead);
        EXPECT_EQ(lighthead->GetModel(), "RING-70");
        ASSERT_EQ(lighthead->GetCircuitCount(), 2);
        EXPECT_EQ(lighthead->GetCircuit(1), circuit);
        EXPECT_EQ(circuit->GetJoinedChannels(), (std::vector<int>{2}));
    }
    // A directory and a special file that cannot be read as ordinary files are refused, and the
    // loaded lighthead stays.
    for (const std::string& unreadable :
         {QFile::encodeName(folder.path()).toStdString(), std::string("/proc/self/mem")}) {
        EXPECT_FALSE(controller.LoadLightheadDefFromFile(unreadable)) << unreadable;
        EXPECT_EQ(controller.GetLighthead(0), lighthead);
    }
}

TEST_F(ControllerBaseTest, StatusInformationIsAppended)
{
    // Adding a name that is already present appends a second entry instead of replacing the first,
    // so the count is 2 and the later value sits at index 1.
    controller.AddStatusInfo("DHCP", "Yes");
    controller.AddStatusInfo("DHCP", "No");
    EXPECT_EQ(controller.GetStatusInfoCount(), 2);
    EXPECT_EQ(controller.GetStatusInfoValue(1), "No");
}

} // namespace
