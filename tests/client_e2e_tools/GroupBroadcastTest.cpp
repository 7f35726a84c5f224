// The Broadcast button over the real library: simulated controllers of the
// group take the shown parameters, one that does not is listed, another
// group's controller stays as it was.
#include "SimulatedWindow.h"

#include "main/CPhysOutputWidget.h"
#include "main/CTriggerWidget.h"

#include <QCheckBox>
#include <QComboBox>
#include <QSpinBox>

#include <string>
#include <vector>

namespace lucor::test {
namespace {

constexpr int kExternalSwitch = 16;
constexpr int kExternalSwitchCode = 4; // as the device holds it
constexpr int kNegativeEdge = 2;
constexpr int kNoTrigger = 255; // a channel without trigger input, as the device holds it

// Values the panels can show, different from what a fresh controller holds.
struct TriggerValues
{
    int delayUs;
    int onTimeUs;
    int offTimeUs;
    bool enabled;
};
struct ChannelValues
{
    int currentMa;
    int triggerIndex; // -1: none
};
const TriggerValues kTriggers[] = {
    {100, 500, 1000, true}, {20, 40, 300, false}, {7, 3, 250, true}, {1000, 1, 200, true}};
const ChannelValues kChannels[] = {{300, 0}, {0, -1}, {1250, 3}, {45, 1}};
constexpr int kVoltage = 24;

// How the library lists a controller whose answer lacks the count of the
// bytes it took: its shortened "VI" line names neither MAC nor address.
QString RefusalRow(const QString& name)
{
    return QString() + "   " + QStringLiteral("0.0.0.0").leftJustified(16) + "   " +
           QStringLiteral("VANT-NWLU4").leftJustified(11) + "   " + name;
}

class SimulatedBroadcast : public SimulatedWindowTest
{
protected:
    // Controller n of the defaults in the group, on link n % 2; the third
    // and fourth at further addresses of their links.
    int Add(int n, int group, const QString& name = QString())
    {
        sim::ControllerConfig config =
            n >= 2 ? NetworkOnLink(addresses, n, n % 2, n + 1) : sim::DefaultNetworkConfig(n);
        config.group = group;
        if (!name.isEmpty())
            config.name = name;
        return AddNetwork(config);
    }

    // Finds the controllers and connects the first.
    void FindAndConnectFirst(int expectedRows)
    {
        StartSimulator();
        ASSERT_TRUE(SearchUntil(true, false, [&] { return Rows() >= expectedRows; }));
        ASSERT_EQ(Rows(), expectedRows);
        ASSERT_TRUE(SelectNamed("Line 1"));
        ASSERT_TRUE(ConnectSelected());
        ASSERT_TRUE(window->m_broadcastButton->isEnabled());
    }

    CTriggerWidget* Trigger() const { return window->TriggerPanel(); }
    CPhysOutputWidget* Outputs() const { return window->PhysOutputPanel(); }

    // Edits the panels to the values above.
    void EditPanels()
    {
        window->m_modeCB->setCurrentIndex(window->m_modeCB->findData(kExternalSwitch));
        Trigger()->EdgeBox()->setCurrentIndex(Trigger()->EdgeBox()->findData(kNegativeEdge));
        const std::vector<TriggerRow>& triggers = Trigger()->Rows();
        ASSERT_EQ(triggers.size(), 4u);
        for (size_t i = 0; i < triggers.size(); ++i) {
            triggers[i].delaySpin->setValue(kTriggers[i].delayUs);
            triggers[i].onTimeSpin->setValue(kTriggers[i].onTimeUs);
            triggers[i].offTimeSpin->setValue(kTriggers[i].offTimeUs);
            triggers[i].enableBox->setChecked(kTriggers[i].enabled);
        }
        const std::vector<ChannelRow>& channels = Outputs()->ChannelRows();
        ASSERT_EQ(channels.size(), 4u);
        for (size_t j = 0; j < channels.size(); ++j) {
            channels[j].currentSpin->setValue(kChannels[j].currentMa);
            channels[j].triggerCombo->setCurrentIndex(kChannels[j].triggerIndex + 1);
        }
        ASSERT_EQ(Outputs()->VoltageRows().size(), 1u);
        Outputs()->VoltageRows()[0].voltageSpin->setValue(kVoltage);
        Outputs()->VoltageRows()[0].autosenseBox->setChecked(true);
    }

    // What the panels show, one "name=value" each.
    std::vector<std::string> Shown() const
    {
        std::vector<std::string> shown;
        const auto add = [&shown](const std::string& name, int value) {
            shown.push_back(name + "=" + std::to_string(value));
        };
        add("mode", window->m_modeCB->currentData().toInt());
        add("edge", Trigger()->EdgeBox()->currentData().toInt());
        for (size_t i = 0; i < Trigger()->Rows().size(); ++i) {
            const TriggerRow& row = Trigger()->Rows()[i];
            const std::string input = std::to_string(i);
            add("delay" + input, row.delaySpin->value());
            add("on" + input, row.onTimeSpin->value());
            add("off" + input, row.offTimeSpin->value());
            add("enabled" + input, row.enableBox->isChecked());
        }
        for (size_t j = 0; j < Outputs()->ChannelRows().size(); ++j) {
            const ChannelRow& row = Outputs()->ChannelRows()[j];
            add("current" + std::to_string(j), row.currentSpin->value());
            add("trigger" + std::to_string(j), row.triggerCombo->currentIndex() - 1);
        }
        for (const VoltageRow& row : Outputs()->VoltageRows()) {
            add("voltage", row.voltageSpin->value());
            add("autosense", row.autosenseBox->isChecked());
        }
        return shown;
    }

    // The values above, as the panels show them.
    static std::vector<std::string> Edited()
    {
        std::vector<std::string> values = {"mode=" + std::to_string(kExternalSwitch),
                                           "edge=" + std::to_string(kNegativeEdge)};
        for (int i = 0; i < 4; ++i) {
            const std::string input = std::to_string(i);
            values.push_back("delay" + input + "=" + std::to_string(kTriggers[i].delayUs));
            values.push_back("on" + input + "=" + std::to_string(kTriggers[i].onTimeUs));
            values.push_back("off" + input + "=" + std::to_string(kTriggers[i].offTimeUs));
            values.push_back("enabled" + input + "=" + (kTriggers[i].enabled ? "1" : "0"));
        }
        for (int j = 0; j < 4; ++j) {
            values.push_back("current" + std::to_string(j) + "=" + std::to_string(kChannels[j].currentMa));
            values.push_back("trigger" + std::to_string(j) + "=" + std::to_string(kChannels[j].triggerIndex));
        }
        values.push_back("voltage=" + std::to_string(kVoltage));
        values.push_back("autosense=1");
        return values;
    }

    // Whether the simulated controller holds the values above.
    void ExpectHoldsTheEditedValues(int device) const
    {
        const sim::ControllerState s = simulator.State(device);
        EXPECT_EQ(s.runningModeCode, kExternalSwitchCode);
        EXPECT_EQ(s.triggerEdgeCode, 1);
        ASSERT_EQ(s.triggerInputs.size(), 4u);
        for (int i = 0; i < 4; ++i) {
            const sim::TriggerInput& t = s.triggerInputs[i];
            EXPECT_EQ((std::vector<int>{t.delayUs, t.onTimeUs, t.offTimeUs, t.mode}),
                      (std::vector<int>{kTriggers[i].delayUs, kTriggers[i].onTimeUs, kTriggers[i].offTimeUs,
                                        kTriggers[i].enabled ? 1 : 0}))
                << "device " << device << " input " << i;
        }
        ASSERT_EQ(s.currentOutputs.size(), 4u);
        for (int j = 0; j < 4; ++j) {
            EXPECT_EQ(s.currentOutputs[j].currentMa, kChannels[j].currentMa) << "device " << device << " channel " << j;
            EXPECT_EQ(s.currentOutputs[j].triggerIndex,
                      kChannels[j].triggerIndex < 0 ? kNoTrigger : kChannels[j].triggerIndex)
                << "device " << device << " channel " << j;
        }
        ASSERT_EQ(s.voltageOutputs.size(), 1u);
        EXPECT_EQ(s.voltageOutputs[0].voltage, kVoltage);
        EXPECT_EQ(s.voltageOutputs[0].autosense, 1);
    }

    // Presses Broadcast, confirms, and OKs the result box; the time from the
    // confirmation to the result is kept.
    void Press()
    {
        QElapsedTimer clock;
        CModalScript script({[&clock](QWidget* modal) {
                                 clock.start();
                                 CModalScript::Answer(QMessageBox::Yes)(modal);
                             },
                             [&](QWidget* modal) {
                                 callMs = clock.elapsed();
                                 timeoutAtResult = OperationTimeout();
                                 CModalScript::Answer(QMessageBox::Ok)(modal);
                             }});
        QTest::mouseClick(window->m_broadcastButton, Qt::LeftButton);
        EXPECT_TRUE(script.Done());
        seen = script.Seen();
    }

    // Copies of the broadcast that reached the controller (one through
    // each address of the namespace on its link).
    int BroadcastCopies(int index) const
    {
        int copies = 0;
        for (const sim::ReceivedDatagram& datagram : simulator.ReceivedDatagrams())
            copies += datagram.bytes.startsWith("Norvake#G#") && datagram.reached.contains(index) ? 1 : 0;
        return copies;
    }

    CNetnsChanges addresses;

    qint64 callMs = 0;
    double timeoutAtResult = 0;
    std::vector<SeenBox> seen;
};

TEST_F(SimulatedBroadcast, TheGroupTakesTheShownValuesAndReadsThemBack)
{
    const int first = Add(0, 26);
    const int second = Add(1, 26);
    FindAndConnectFirst(2);
    EditPanels();
    ASSERT_EQ(Shown(), Edited());

    Press();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1].title, "Success");
    EXPECT_EQ(seen[1].text, "Broadcast successfull");
    // The library collected answers for the 3 s of the broadcast; 10 s is
    // back before the result shows.
    EXPECT_GE(callMs, 3000);
    EXPECT_LT(callMs, 3000 + ScaledMs(1500));
    EXPECT_EQ(timeoutAtResult, 10.0);
    EXPECT_EQ(OperationTimeout(), 10.0);
    ExpectHoldsTheEditedValues(first);
    ExpectHoldsTheEditedValues(second);

    // Read back from both: the first as it stays connected, the second
    // connected afresh.
    window->m_modeCB->setCurrentIndex(window->m_modeCB->findData(1));
    Trigger()->Rows()[0].delaySpin->setValue(555);
    ASSERT_TRUE(ReadSelected());
    EXPECT_EQ(Shown(), Edited());
    ASSERT_TRUE(SelectNamed("Line 2"));
    ASSERT_TRUE(ConnectSelected());
    EXPECT_EQ(Shown(), Edited());
}

TEST_F(SimulatedBroadcast, OnlyTheControllerThatDidNotTakeThemIsListed)
{
    Add(0, 5);
    // Its name as the controller keeps it, in Latin-1.
    const QString refusingName = QStringLiteral("Zelle \u00d6");
    const int refusing = Add(1, 5, refusingName);
    const int third = Add(2, 5);
    const int otherGroup = Add(3, 6);
    FindAndConnectFirst(4);
    const sim::ControllerState untouched = simulator.State(otherGroup);
    sim::ControllerFaults faults;
    faults.shortLines = true; // its answer no longer tells how many bytes it took
    simulator.SetFaults(refusing, faults);
    simulator.ClearReceived();
    EditPanels();

    Press();
    ASSERT_EQ(seen.size(), 2u);
    const SeenBox& box = seen[1];
    EXPECT_EQ(box.title, "Unsuccessful controller list");
    EXPECT_EQ(box.icon, QMessageBox::Warning);
    EXPECT_EQ(box.fontFamily, "Courier New");
    EXPECT_GE(box.width, 500);
    // One row for each copy of the broadcast the refusing controller answered.
    const int copies = BroadcastCopies(refusing);
    ASSERT_GT(copies, 0);
    EXPECT_EQ(box.text, QString(RefusalRow(refusingName) + "\n").repeated(copies));
    EXPECT_GE(callMs, 3000);
    EXPECT_LT(callMs, 3000 + ScaledMs(1500));
    EXPECT_EQ(OperationTimeout(), 10.0);

    ExpectHoldsTheEditedValues(third);
    EXPECT_GT(BroadcastCopies(otherGroup), 0) << "it heard the broadcast and kept to its group";
    const sim::ControllerState other = simulator.State(otherGroup);
    EXPECT_EQ(other.runningModeCode, untouched.runningModeCode);
    EXPECT_EQ(other.triggerEdgeCode, untouched.triggerEdgeCode);
    EXPECT_EQ(other.voltageOutputs[0].voltage, untouched.voltageOutputs[0].voltage);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(other.triggerInputs[i].delayUs, untouched.triggerInputs[i].delayUs) << i;
        EXPECT_EQ(other.currentOutputs[i].currentMa, untouched.currentOutputs[i].currentMa) << i;
    }
}

} // namespace
} // namespace lucor::test
