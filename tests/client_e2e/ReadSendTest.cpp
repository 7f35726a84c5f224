// Reading and sending through the main window against the simulator: what
// the panels show of a read, what a send puts on the wire, the running modes
// a controller offers and what each enables, and the time limit of a
// transaction that never ends.
#include "SimulatedWindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QSpinBox>

#include <algorithm>
#include <array>

namespace lucor::test {
namespace {

class ReadSend : public SimulatedWindowTest
{
protected:
    // Looks the spin box up in the panel on each call instead of keeping a pointer, so it returns
    // whatever spin box the first channel row holds at that moment.
    QSpinBox* Current() const { return window->PhysOutputPanel()->ChannelRows()[0].currentSpin; }
    QSpinBox* Delay() { return TriggerRowAt(0).delaySpin; }
    // A connected controller without lighthead, its first channel edited to
    // 1234 mA and its first delay to 55 µs, saved to the file (in folder)
    // and not sent.
    // Returns the controller's index.
    int SaveEdits(const QString& file)
    {
        // EXPECT rather than ASSERT because gtest's fatal assertions only compile in functions
        // returning void. A failure here is recorded, but the helper keeps going.
        EXPECT_TRUE(folder.isValid());
        // Running mode code 1 is the "External Trigger" of the mode table further down, in which
        // both the channel current and the first row's delay are enabled.
        const int net = StartConnected(WithoutLighthead(sim::DefaultNetworkConfig(0)),
                                       [](sim::ControllerState& s) { s.runningModeCode = 1; });
        // StartConnected may have hit a fatal assertion. The helper then returns at once, and each
        // caller stops on its own ASSERT_FALSE(HasFatalFailure()).
        if (HasFatalFailure())
            return net;
        // The edits change only the panels: the check on TakeLines below shows that neither they
        // nor the save put a line on the wire.
        Current()->setValue(1234);
        Delay()->setValue(55);
        // Queued before the click, because the click returns only after the file dialog it opens
        // has been answered.
        ChooseNextFile(file);
        QTest::mouseClick(window->m_saveButton, Qt::LeftButton);
        EXPECT_TRUE(QFileInfo::exists(file));
        // TakeLines drains what the device has received since the last take, so an empty result
        // means the save sent nothing.
        EXPECT_TRUE(TakeLines(net).empty());
        return net;
    }
    // Send writes the first channel's current and the first trigger input's
    // delay, and the device takes the current.
    void ExpectSent(int net, int currentMa, int delayUs)
    {
        // The lines include both the write and the read-back, so the two expected lines are
        // searched for rather than compared by position.
        Send();
        const std::vector<std::string> lines = TakeLines(net);
        // For example, currentMa 1234 gives "PC#0#1234\r", where 0 is the first channel.
        const std::string current = "PC#0#" + std::to_string(currentMa) + "\r";
        // Only the delay is edited, so on time and off time stay at 1 and 200, the minimums the
        // trigger panel shows as its ranges. For example, delayUs 55 gives "PT#0#55#1#200\r".
        const std::string timing = "PT#0#" + std::to_string(delayUs) + "#1#200\r";
        EXPECT_NE(std::find(lines.begin(), lines.end(), current), lines.end());
        EXPECT_NE(std::find(lines.begin(), lines.end(), timing), lines.end());
        // The device's state is checked for the current only; the delay is checked on the wire
        // alone.
        EXPECT_EQ(simulator.State(net).currentOutputs[0].currentMa, currentMa);
    }

    // Created with the fixture and removed with it, since QTemporaryDir deletes its folder on
    // destruction by default.
    QTemporaryDir folder;
};

// isVisibleTo(panel) rather than isVisible, so the answer does not depend on whether the window
// itself is on screen. The text must match exactly, line break and leading spaces included.
bool HasLabel(const QWidget* panel, const QString& text)
{
    for (const QLabel* label : panel->findChildren<QLabel*>()) {
        if (label->isVisibleTo(panel) && label->text() == text)
            return true;
    }
    return false;
}

// Keeps the item order, so a comparison with an expected list checks the order of the modes too.
QStringList ModeTexts(const QComboBox* box)
{
    QStringList texts;
    for (int i = 0; i < box->count(); ++i)
        texts << box->itemText(i);
    return texts;
}

// Reads the first space-separated word of the last-operation label as an integer, which the tests
// compare with milliseconds. Text that does not start with a number gives 0.
int ElapsedShown(const CLucorClient& window)
{
    return window.m_lastOpTime->text().section(' ', 0, 0).toInt();
}

TEST_F(ReadSend, ConnectReadsAndThePanelsShowTheDeviceValues)
{
    const int net = StartConnected(sim::DefaultNetworkConfig(0), [](sim::ControllerState& s) {
        s.runningModeCode = 1; // external trigger
        s.triggerEdgeCode = 1; // negative
        // The fields are delay 100, on time 100, off time 800, enabled, active and event count 12,
        // going by the checks below.
        s.triggerInputs[0] = {100, 100, 800, 1, 1, 12};
        s.triggerInputs[1] = {10, 20, 300, 0, 0, 65535};
        // Channel 1 has 350 mA and trigger index 0, which shows as "Trigger 1". Its measured 12.34
        // A and 23.96 V show with one decimal, as "12.3" and "24.0".
        s.currentOutputs[0] = {350, 0, 12.34, 23.96};
        // Trigger index 255 shows as "None" in the channel's combo.
        s.currentOutputs[1] = {1200, 255, 0, 0};
        // Voltage 24 V with autosense on. The optimal 22.6 shows rounded to "23", while the
        // measured 23.96 keeps one decimal.
        s.voltageOutputs[0] = {24, 1, 22.6, 23.96};
        // The temperature shows without decimals ("41"), while input voltage and max input power
        // keep theirs.
        s.temperature = 41.4;
        s.inputVoltage = 23.5;
        s.maxInputPower = 75.5;
        s.faultCode = 3;
    });
    ASSERT_FALSE(HasFatalFailure());
    CLucorClient& w = *window;
    EXPECT_EQ(w.m_modeCB->currentText(), "External Trigger");
    // The type, user name and light id come from DefaultNetworkConfig(0), not from the state set
    // above.
    EXPECT_EQ(w.m_typeLabel->text(), "VANT-NWLU4");
    EXPECT_EQ(w.m_userNameLabel->text(), "Line 1");
    EXPECT_EQ(w.m_temperatureLabel->text(), "41");
    EXPECT_EQ(w.m_inputVoltageLabel->text(), "23.5");
    EXPECT_EQ(w.m_maxInputPowerLabel->text(), "75.5");
    EXPECT_EQ(w.m_faultCodeLabel->text(), "3");
    EXPECT_EQ(w.m_lightIdLabel->text(), "RL-630-4");

    // Trigger side in microseconds, with the device's ranges.
    CTriggerWidget* trigger = w.TriggerPanel();
    // Four rows, although the state above sets only two inputs: the count comes from the default
    // configuration.
    ASSERT_EQ(trigger->Rows().size(), 4u);
    EXPECT_EQ(trigger->EdgeBox()->currentText(), "Negative");
    EXPECT_TRUE(HasLabel(trigger, QString::fromUtf8("Delay Time\n2 - 1000000[µs]")));
    EXPECT_TRUE(HasLabel(trigger, QString::fromUtf8("On Time\n1 - 1000000[µs]")));
    EXPECT_TRUE(HasLabel(trigger, QString::fromUtf8("     Off Time\n200 - 1000000[µs]")));
    const TriggerRow& first = TriggerRowAt(0);
    EXPECT_TRUE(first.enableBox->isChecked());
    EXPECT_EQ(first.delaySpin->value(), 100);
    EXPECT_EQ(first.onTimeSpin->value(), 100);
    EXPECT_EQ(first.offTimeSpin->value(), 800);
    EXPECT_EQ(first.delaySpin->minimum(), 2);
    EXPECT_EQ(first.onTimeSpin->minimum(), 1);
    EXPECT_EQ(first.offTimeSpin->minimum(), 200);
    EXPECT_EQ(first.offTimeSpin->maximum(), 1000000);
    // The frequency is 1000000 / (delay + on + off) in µs: 1000000 / (100 + 100 + 800) = 1000.0,
    // and for the second row 1000000 / (10 + 20 + 300) = 3030.3.
    EXPECT_EQ(first.frequencyLabel->text(), "1000.0");
    EXPECT_EQ(first.counterLabel->text(), "12");
    // Trigger-active firmware in an external-trigger mode: the buttons start
    // and stop listening.
    EXPECT_TRUE(first.activeBox->isChecked());
    EXPECT_EQ(first.triggerButton->text(), "Stop");
    const TriggerRow& second = TriggerRowAt(1);
    EXPECT_FALSE(second.enableBox->isChecked());
    EXPECT_EQ(second.frequencyLabel->text(), "3030.3");
    EXPECT_EQ(second.counterLabel->text(), "65535");
    EXPECT_FALSE(second.activeBox->isChecked());
    EXPECT_EQ(second.triggerButton->text(), "Start");

    // Output side in milliamperes and volts.
    CPhysOutputWidget* outputs = w.PhysOutputPanel();
    ASSERT_EQ(outputs->ChannelRows().size(), 4u);
    ASSERT_EQ(outputs->VoltageRows().size(), 1u);
    EXPECT_TRUE(HasLabel(outputs, "Current\n0 - 20000[mA]"));
    EXPECT_TRUE(HasLabel(outputs, "Max Voltage\n5 - 48[V]"));
    const ChannelRow& channel = outputs->ChannelRows()[0];
    EXPECT_EQ(channel.nameLabel->text(), "RED (Ch1)"); // from the lighthead's circuit
    EXPECT_EQ(channel.currentSpin->value(), 350);
    EXPECT_EQ(channel.currentSpin->maximum(), 20000);
    // Trigger index 0 from the device shows as "Trigger 1", so the combo's names count from one.
    EXPECT_EQ(channel.triggerCombo->currentText(), "Trigger 1");
    EXPECT_EQ(channel.measuredCurrentLabel->text(), "12.3");
    EXPECT_EQ(channel.measuredVoltageLabel->text(), "24.0");
    EXPECT_EQ(outputs->ChannelRows()[1].currentSpin->value(), 1200);
    EXPECT_EQ(outputs->ChannelRows()[1].triggerCombo->currentText(), "None");
    const VoltageRow& voltage = outputs->VoltageRows()[0];
    EXPECT_EQ(voltage.voltageSpin->value(), 24);
    EXPECT_EQ(voltage.voltageSpin->minimum(), 5);
    EXPECT_EQ(voltage.voltageSpin->maximum(), 48);
    EXPECT_TRUE(voltage.autosenseBox->isChecked());
    EXPECT_EQ(voltage.optimalVoltageLabel->text(), "23");
    EXPECT_EQ(voltage.measuredVoltageLabel->text(), "24.0");

    // Read again: the bar runs while it does, and the new values show; the
    // lighthead is known by now, so only the read-all goes out.
    sim::ControllerState changed = simulator.State(net);
    changed.temperature = 55.0;
    changed.triggerInputs[0].eventCount = 13;
    simulator.SetState(net, changed);
    QTest::mouseClick(w.m_readButton, Qt::LeftButton);
    EXPECT_TRUE(Polling());
    EXPECT_FALSE(w.m_readButton->isEnabled());
    ASSERT_TRUE(WaitForIdle());
    // The device wraps each transaction in "+" and "-" lines.
    EXPECT_EQ(TakeLines(net), (std::vector<std::string>{"+\r", "RA\r", "-\r"}));
    EXPECT_EQ(w.m_temperatureLabel->text(), "55");
    EXPECT_EQ(first.counterLabel->text(), "13");
    EXPECT_TRUE(w.m_readButton->isEnabled());
}

TEST_F(ReadSend, SendWritesExactlyTheEditsAndReadsThemBack)
{
    sim::ControllerConfig config = WithoutLighthead(sim::DefaultNetworkConfig(0));
    // Two inputs and two outputs keep the expected wire traffic short enough to list in full.
    config.triggerInputs = 2;
    config.currentOutputs = 2;
    const int net = StartConnected(config, [](sim::ControllerState& s) { s.runningModeCode = 1; });
    ASSERT_FALSE(HasFatalFailure());
    CLucorClient& w = *window;
    CTriggerWidget* trigger = w.TriggerPanel();
    // The mode first: choosing one resets the manual off time.
    w.m_modeCB->setCurrentIndex(w.m_modeCB->findText("Software Trigger"));
    trigger->EdgeBox()->setCurrentIndex(trigger->EdgeBox()->findText("Negative"));
    // Ticked after the mode is set; choosing the mode first would reset it.
    trigger->ManualOffTimeBox()->setChecked(true);
    TriggerRowAt(0).delaySpin->setValue(100);
    TriggerRowAt(0).onTimeSpin->setValue(250);
    TriggerRowAt(0).offTimeSpin->setValue(800);
    TriggerRowAt(1).enableBox->setChecked(false);
    const std::vector<ChannelRow>& channels = w.PhysOutputPanel()->ChannelRows();
    channels[0].currentSpin->setValue(1500);
    channels[0].triggerCombo->setCurrentIndex(channels[0].triggerCombo->findText("Trigger 2"));
    channels[1].currentSpin->setValue(350);
    channels[1].triggerCombo->setCurrentIndex(channels[1].triggerCombo->findText("None"));
    const VoltageRow& voltage = w.PhysOutputPanel()->VoltageRows()[0];
    voltage.voltageSpin->setValue(24);
    voltage.autosenseBox->setChecked(true);

    Send();
    // The write goes out in a fixed order: edge, then each trigger's timing and enable, then
    // voltage, then each channel's current and trigger, then mode and store (SP). The read-back
    // follows. The untouched second row is sent at its minimums, 2/1/200. "Trigger 2" is sent as
    // index 1, "None" as 255, and Software Trigger as mode 3.
    const std::vector<std::string> expected = {"+\r",
                                               "PE#1\r",
                                               "PT#0#100#250#800\r",
                                               "PN#0#1\r",
                                               "PT#1#2#1#200\r",
                                               "PN#1#0\r",
                                               "PO#0#24#1\r",
                                               "PC#0#1500\r",
                                               "PI#0#1\r",
                                               "PC#1#350\r",
                                               "PI#1#255\r",
                                               "PM#0#3\r",
                                               "SP\r",
                                               "-\r",
                                               "+\r",
                                               "RA\r",
                                               "-\r"};
    EXPECT_EQ(TakeLines(net), expected);

    const sim::ControllerState device = simulator.State(net);
    // SP stores the parameters, and the simulator counts each store.
    EXPECT_EQ(device.storeCount, 1);
    EXPECT_EQ(device.runningModeCode, 3);
    EXPECT_EQ(device.triggerEdgeCode, 1);
    EXPECT_EQ(device.triggerInputs[0].offTimeUs, 800);
    EXPECT_EQ(device.triggerInputs[1].mode, 0);
    EXPECT_EQ(device.currentOutputs[0].triggerIndex, 1);
    EXPECT_EQ(device.currentOutputs[1].triggerIndex, 255);
    EXPECT_EQ(device.voltageOutputs[0].autosense, 1);

    // The read-back shows what the device now holds.
    EXPECT_EQ(w.m_modeCB->currentText(), "Software Trigger");
    EXPECT_EQ(trigger->EdgeBox()->currentText(), "Negative");
    EXPECT_EQ(TriggerRowAt(0).onTimeSpin->value(), 250);
    // 1000000 / (100 + 250 + 800) = 869.56, shown as "869.6".
    EXPECT_EQ(TriggerRowAt(0).frequencyLabel->text(), "869.6");
    EXPECT_FALSE(TriggerRowAt(1).enableBox->isChecked());
    EXPECT_EQ(channels[0].currentSpin->value(), 1500);
    EXPECT_EQ(channels[0].triggerCombo->currentText(), "Trigger 2");
    EXPECT_EQ(channels[1].triggerCombo->currentText(), "None");
    EXPECT_EQ(voltage.voltageSpin->value(), 24);
    EXPECT_EQ(voltage.optimalVoltageLabel->text(), "24");
    EXPECT_TRUE(w.m_sendButton->isEnabled());
}

TEST_F(ReadSend, SendIsOneOperationThroughTheWriteAndTheReadBack)
{
    const int net = StartConnected(WithoutLighthead(sim::DefaultNetworkConfig(0)));
    ASSERT_FALSE(HasFatalFailure());
    sim::ControllerFaults late;
    // A 40 ms delay on every reply stretches the write and the read-back enough for the loop below
    // to see the bar while both run.
    late.replyDelayMs = 40;
    simulator.SetFaults(net, late);
    QSpinBox* current = window->PhysOutputPanel()->ChannelRows()[0].currentSpin;
    current->setValue(700);
    // Remembers how many lines came before, so mid(before) looks only at this send's lines.
    const int before = simulator.ReceivedLines(net).size();
    AnswerNextMessageBox(QMessageBox::Yes);
    // The click returns once the write has begun.
    QElapsedTimer beforeClick;
    beforeClick.start();
    QTest::mouseClick(window->m_sendButton, Qt::LeftButton);
    QElapsedTimer afterClick;
    afterClick.start();
    ASSERT_TRUE(Polling());
    // When the read-back is seen under way, with the bar still up.
    qint64 readBackSeen = -1;
    // Pumps events in 10 ms slices so the window's timers and the simulator's replies are handled,
    // and stops as soon as the bar goes down. ScaledMs bounds the wait.
    while (afterClick.elapsed() < ScaledMs(8000)) {
        QApplication::processEvents(QEventLoop::AllEvents, 10);
        if (!Polling())
            break;
        // Records the first moment the read-back's "RA" reached the device while the bar was still
        // up.
        if (readBackSeen < 0 && simulator.ReceivedLines(net).mid(before).contains("RA\r"))
            readBackSeen = afterClick.elapsed();
    }
    ASSERT_FALSE(Polling());
    ASSERT_GE(readBackSeen, 0);
    // The bar stayed up until the read-back had ended.
    const std::vector<std::string> lines = TakeLines(net);
    ASSERT_GE(lines.size(), 3u);
    // The read-back's three lines come last, after the write's store line.
    EXPECT_EQ(std::vector<std::string>(lines.end() - 3, lines.end()), (std::vector<std::string>{"+\r", "RA\r", "-\r"}));
    EXPECT_NE(std::find(lines.begin(), lines.end(), "SP\r"), lines.end());
    EXPECT_EQ(current->value(), 700);
    // The time shown is that of both transactions together.
    EXPECT_LE(ElapsedShown(*window), beforeClick.elapsed());
    EXPECT_GT(ElapsedShown(*window), readBackSeen);
}

TEST_F(ReadSend, ControllerWithoutTriggerInputsOrVoltageOutputs)
{
    sim::ControllerConfig config = WithoutLighthead(sim::DefaultNetworkConfig(0));
    config.triggerInputs = 0;
    config.voltageOutputs = 0;
    config.currentOutputs = 2;
    const int net = StartConnected(config);
    ASSERT_FALSE(HasFatalFailure());
    CTriggerWidget* trigger = window->TriggerPanel();
    CPhysOutputWidget* outputs = window->PhysOutputPanel();
    EXPECT_TRUE(trigger->Rows().empty());
    EXPECT_FALSE(trigger->SoftwareTriggerBox()->isVisibleTo(trigger));
    EXPECT_TRUE(outputs->VoltageRows().empty());
    ASSERT_EQ(outputs->ChannelRows().size(), 2u);
    QComboBox* combo = outputs->ChannelRows()[0].triggerCombo;
    // With no trigger inputs, "None" is the only choice a channel has.
    EXPECT_EQ(combo->count(), 1);
    EXPECT_EQ(combo->currentText(), "None");
    // Every mode with its enabled states, on panels without those rows.
    for (int i = 0; i < window->m_modeCB->count(); ++i)
        window->m_modeCB->setCurrentIndex(i);
    window->m_modeCB->setCurrentIndex(window->m_modeCB->findText("Off"));

    Send();
    // With no trigger or voltage rows, no PT, PN or PO lines go out. Off sends mode 0, and each
    // channel goes out with current 0 and trigger 255.
    EXPECT_EQ(TakeLines(net),
              (std::vector<std::string>{"+\r", "PE#0\r", "PC#0#0\r", "PI#0#255\r", "PC#1#0\r", "PI#1#255\r", "PM#0#0\r",
                                        "SP\r", "-\r", "+\r", "RA\r", "-\r"}));
    EXPECT_EQ(simulator.State(net).storeCount, 1);
}

TEST_F(ReadSend, CheckLimitsToTheLightheadWithoutSending)
{
    const int net = StartConnected(sim::DefaultNetworkConfig(0), [](sim::ControllerState& s) {
        s.runningModeCode = 3; // pulsed
    });
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(window->m_checkParamsButton->isEnabled());
    QSpinBox* current = window->PhysOutputPanel()->ChannelRows()[0].currentSpin;
    // The check limits the current of a channel driven by a trigger.
    ASSERT_EQ(window->PhysOutputPanel()->ChannelRows()[0].triggerCombo->currentText(), "Trigger 1");
    current->setValue(15000);
    QTest::mouseClick(window->m_checkParamsButton, Qt::LeftButton);
    // Two strings of 4 A each in parallel: 8 A for the circuit.
    EXPECT_EQ(current->value(), 8000);
    // The check touches only the panel: nothing goes on the wire and the device keeps 0 mA.
    EXPECT_TRUE(TakeLines(net).empty());
    EXPECT_EQ(simulator.State(net).currentOutputs[0].currentMa, 0);
}

TEST_F(ReadSend, ParameterFileKeepsTheEditsUntilTheyAreOpenedAndSent)
{
    const QString file = folder.filePath("edited.lucor_par");
    const int net = SaveEdits(file);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_FALSE(window->m_checkParamsButton->isEnabled()); // no lighthead

    // Read back what the device holds, then open the file again.
    Read();
    EXPECT_EQ(Current()->value(), 0);
    // Drains the read's lines, so the next check sees only what opening the file sent.
    TakeLines(net);
    ChooseNextFile(file);
    QTest::mouseClick(window->m_openButton, Qt::LeftButton);
    EXPECT_EQ(Current()->value(), 1234);
    EXPECT_EQ(Delay()->value(), 55);
    EXPECT_TRUE(TakeLines(net).empty());
    ExpectSent(net, 1234, 55);
}

// A parameter file cut short changes neither the controller's values nor
// what the panels show, so the next Send writes the edits, not the rest of
// the file.
TEST_F(ReadSend, ParameterFileThatDoesNotReadLeavesWhatIsSent)
{
    const QString file = folder.filePath("cut.lucor_par");
    const int net = SaveEdits(file);
    ASSERT_FALSE(HasFatalFailure());
    QFile saved(file);
    ASSERT_TRUE(saved.open(QIODevice::ReadWrite));
    // Halving the file leaves it cut off in the middle, so reading it fails before its end.
    ASSERT_TRUE(saved.resize(saved.size() / 2));
    saved.close();

    // New values unlike those in the file, so the checks can tell whether the half file's values
    // got through.
    Current()->setValue(777);
    Delay()->setValue(66);
    QString message;
    // The outer handler answers the file dialog. Only inside it is the inner handler registered,
    // so the inner one catches the message box that follows, records its text and closes it.
    OnNextModal([file, &message](QWidget* modal) {
        ChooseFileIn(modal, file);
        OnNextModal([&message](QWidget* box) {
            if (auto* shown = qobject_cast<QMessageBox*>(box))
                message = shown->text();
            box->close();
        });
    });
    QTest::mouseClick(window->m_openButton, Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([&message] { return !message.isEmpty(); }));
    // The message's last line is the reader's error text for a document that ends too early.
    EXPECT_TRUE(message.endsWith("\nPremature end of document.")) << message.toStdString();
    EXPECT_EQ(Current()->value(), 777);
    EXPECT_EQ(Delay()->value(), 66);
    EXPECT_TRUE(TakeLines(net).empty());
    ExpectSent(net, 777, 66);
}

TEST_F(ReadSend, SendAnsweredNoSendsNothing)
{
    const int net = StartConnected(WithoutLighthead(sim::DefaultNetworkConfig(0)));
    ASSERT_FALSE(HasFatalFailure());
    window->PhysOutputPanel()->ChannelRows()[0].currentSpin->setValue(900);
    AnswerNextMessageBox(QMessageBox::No);
    QTest::mouseClick(window->m_sendButton, Qt::LeftButton);
    // With No there is no transaction: no bar, no lines, and the device keeps 0 mA.
    EXPECT_FALSE(Polling());
    EXPECT_TRUE(TakeLines(net).empty());
    EXPECT_EQ(simulator.State(net).currentOutputs[0].currentMa, 0);
}

TEST_F(ReadSend, ChannelTriggerNoneIsAppliedAsMinusOneAndSentAs255)
{
    const int net = StartConnected(WithoutLighthead(sim::DefaultNetworkConfig(0)));
    ASSERT_FALSE(HasFatalFailure());
    const ILuController controller = ControllerOf(net);
    QComboBox* combo = window->PhysOutputPanel()->ChannelRows()[0].triggerCombo;
    ASSERT_EQ(combo->currentText(), "Trigger 1");
    combo->setCurrentIndex(combo->findText("None"));
    // Writes the panels into the library's controller without sending, which lets the -1 be
    // checked before any wire traffic.
    window->ApplyToController(controller);
    EXPECT_EQ(controller.GetPhysOutput().GetTriggerIndex(0), -1);

    Send();
    const std::vector<std::string> lines = TakeLines(net);
    EXPECT_NE(std::find(lines.begin(), lines.end(), "PI#0#255\r"), lines.end());
    EXPECT_EQ(simulator.State(net).currentOutputs[0].triggerIndex, 255);
    // After the read-back the library again holds -1 and the combo again shows "None", so 255 is
    // only the wire's form.
    EXPECT_EQ(controller.GetPhysOutput().GetTriggerIndex(0), -1);
    EXPECT_EQ(combo->currentText(), "None");
}

TEST_F(ReadSend, ModeListFollowsTheFirmware)
{
    sim::ControllerConfig current = sim::DefaultNetworkConfig(0);
    sim::ControllerConfig older = sim::DefaultNetworkConfig(1);
    // With firmware 1.2.9, the second network controller lacks "Internal Trigger".
    older.firmwareVersion = "1.2.9";
    // A search takes any model from a serial line.
    sim::ControllerConfig bench = sim::DefaultSerialConfig(0);
    bench.model = "VANT-LU1";
    bench.firmwareVersion = "1.10"; // reads as 1.1
    const int net0 = AddNetwork(current);
    const int net1 = AddNetwork(older);
    const int serial = AddSerial(bench);
    Start();
    FindAll();
    const QStringList withoutTriggerActive = {"Off", "External Trigger", "Continuous", "Software Trigger",
                                              "External Switch"};
    const struct
    {
        int index;
        QStringList modes;
    } cases[] = {{net0, withoutTriggerActive + QStringList{"Internal Trigger"}},
                 {net1, withoutTriggerActive},
                 {serial, withoutTriggerActive}};
    for (const auto& c : cases) {
        Select(c.index);
        EXPECT_EQ(ModeTexts(window->m_modeCB), c.modes) << c.index;
        // Not read yet: the library holds its mode as off.
        EXPECT_EQ(window->m_modeCB->currentText(), "Off") << c.index;
        const int software = window->m_modeCB->findText("Software Trigger");
        // The item data for Software Trigger is 8, while Send puts it on the wire as 3, as the
        // mode table below shows.
        EXPECT_EQ(window->m_modeCB->itemData(software).toInt(), 8);
        EXPECT_EQ(window->m_modeCB->itemData(software, Qt::ToolTipRole).toString(),
                  "Physical Outputs can only be triggered by the \"Fire\" button or the correlated API function.");
    }
}

// One mode's expected panel state, and the code Send writes for it.
struct ModeCase
{
    const char* text;
    int code; // on the wire
    bool edge;
    bool softwareTrigger;
    bool manualOffTime; // ticked
    bool manualOffTimeEnabled;
    // first row: enable box, delay, off time, button; second row: enable box, delay
    std::array<bool, 6> rows;
    bool channelCurrent;
    bool channelTrigger;
    bool voltage;
};

TEST_F(ReadSend, EachModeEnablesItsFieldsAndGoesOutAsItsCode)
{
    const int net = StartConnected(WithoutLighthead(sim::DefaultNetworkConfig(0)),
                                   [](sim::ControllerState& s) { s.runningModeCode = 1; });
    ASSERT_FALSE(HasFatalFailure());
    // Modes are chosen in this order, and each is sent before the next is chosen. The manual off
    // time comes out ticked only for Internal Trigger, although the mode table fills it in for
    // every other trigger mode as well.
    const ModeCase cases[] = {
        {"Off", 0, false, false, false, false, {0, 0, 0, 0, 0, 0}, false, false, false},
        {"External Trigger", 1, true, false, false, true, {1, 1, 0, 1, 1, 1}, true, true, true},
        {"Continuous", 2, false, false, false, false, {0, 0, 0, 0, 0, 0}, true, false, true},
        {"Software Trigger", 3, false, true, false, true, {1, 1, 0, 1, 1, 1}, true, true, true},
        {"External Switch", 4, false, false, false, false, {1, 0, 0, 0, 1, 0}, true, true, true},
        {"Internal Trigger", 5, false, false, true, true, {1, 1, 1, 1, 0, 0}, true, true, true},
    };
    CTriggerWidget* trigger = window->TriggerPanel();
    CPhysOutputWidget* outputs = window->PhysOutputPanel();
    for (const ModeCase& c : cases) {
        SCOPED_TRACE(c.text);
        window->m_modeCB->setCurrentIndex(window->m_modeCB->findText(c.text));
        EXPECT_EQ(trigger->EdgeBox()->isEnabledTo(trigger), c.edge);
        EXPECT_EQ(trigger->SoftwareTriggerBox()->isEnabledTo(trigger), c.softwareTrigger);
        EXPECT_EQ(trigger->ManualOffTimeBox()->isChecked(), c.manualOffTime);
        EXPECT_EQ(trigger->ManualOffTimeBox()->isEnabledTo(trigger), c.manualOffTimeEnabled);
        // Same order as the rows array in ModeCase.
        const QWidget* rowWidgets[] = {TriggerRowAt(0).enableBox,   TriggerRowAt(0).delaySpin,
                                       TriggerRowAt(0).offTimeSpin, TriggerRowAt(0).triggerButton,
                                       TriggerRowAt(1).enableBox,   TriggerRowAt(1).delaySpin};
        for (size_t k = 0; k < c.rows.size(); ++k)
            EXPECT_EQ(rowWidgets[k]->isEnabledTo(trigger), c.rows[k]) << "row widget " << k;
        const ChannelRow& channel = outputs->ChannelRows()[0];
        EXPECT_EQ(channel.currentSpin->isEnabledTo(outputs), c.channelCurrent);
        EXPECT_EQ(channel.triggerCombo->isEnabledTo(outputs), c.channelTrigger);
        EXPECT_EQ(outputs->VoltageRows()[0].voltageSpin->isEnabledTo(outputs), c.voltage);

        // Each mode is also sent, and the read-back must leave the combo on the same mode.
        Send();
        const std::vector<std::string> lines = TakeLines(net);
        const std::string mode = "PM#0#" + std::to_string(c.code) + "\r";
        EXPECT_NE(std::find(lines.begin(), lines.end(), mode), lines.end());
        EXPECT_EQ(simulator.State(net).runningModeCode, c.code);
        EXPECT_EQ(window->m_modeCB->currentText(), c.text);
    }
}

TEST_F(ReadSend, TransactionOfASilentDeviceIsAbortedAfterTenSeconds)
{
    const int serial = AddSerial(sim::DefaultSerialConfig(0));
    Start();
    FindAll(false, true);
    Connect(serial);
    ASSERT_FALSE(HasFatalFailure());
    // Drains the connect's lines, so the check at the end sees only the read.
    TakeLines(serial);
    // It answers the opening of the next read, then never again (lines count
    // from now on).
    sim::ControllerFaults faults;
    faults.dropAfterLines = 2;
    simulator.SetFaults(serial, faults);

    QTest::mouseClick(window->m_readButton, Qt::LeftButton);
    ASSERT_TRUE(Polling());
    EXPECT_FALSE(window->m_findButton->isEnabled());
    EXPECT_FALSE(window->m_readButton->isEnabled());
    EXPECT_FALSE(window->m_disconnectButton->isEnabled());
    EXPECT_FALSE(window->m_sendButton->isEnabled());
    EXPECT_FALSE(window->m_tabWidget->isTabEnabled(0));
    EXPECT_FALSE(window->m_tabWidget->isTabEnabled(1));
    EXPECT_FALSE(window->m_firmwareUpdateButton->isEnabled());
    EXPECT_FALSE(window->m_broadcastButton->isEnabled());
    // The bar sweeps once a second.
    const ProgressSweep sweep = WatchProgress(*window->m_progressBar, [&] { return Polling(); }, 2600);
    EXPECT_GE(sweep.wraps, 2);
    EXPECT_GT(sweep.highest, 800);
    EXPECT_LT(sweep.highest, 1000);

    // Waits 12 s, longer than the 10 s limit under test.
    ASSERT_TRUE(WaitForIdle(12000));
    // The shown time is at least the 10000 ms limit and at most a scaled 2000 ms past it.
    EXPECT_GE(ElapsedShown(*window), 10000);
    EXPECT_LT(ElapsedShown(*window), 10000 + ScaledMs(2000));
    // Aborted on the library's side only: nothing more went to the device.
    EXPECT_EQ(TakeLines(serial), (std::vector<std::string>{"+\r", "RA\r"}));
    // After the abort the library reports transaction 0.
    EXPECT_EQ(ControllerOf(serial).GetTransaction(), 0);
    EXPECT_TRUE(window->m_readButton->isEnabled());
    EXPECT_TRUE(window->m_findButton->isEnabled());
}

} // namespace
} // namespace lucor::test
