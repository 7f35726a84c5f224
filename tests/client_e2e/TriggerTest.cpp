// The trigger panel's buttons against the simulator: software triggers, once
// and repeated at 10 Hz, and the trigger-active states of the listening
// inputs.
#include "SimulatedWindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>

#include <algorithm>

namespace lucor::test {
namespace {

class TriggerTest : public SimulatedWindowTest
{
protected:
    int StartInMode(int modeCode, const std::function<void(sim::ControllerState&)>& adjust = nullptr)
    {
        return StartConnected(WithoutLighthead(sim::DefaultNetworkConfig(0)), [&](sim::ControllerState& s) {
            s.runningModeCode = modeCode;
            if (adjust)
                adjust(s);
        });
    }
    // Presses a row's button and waits for the status read that follows.
    void Press(int input)
    {
        QTest::mouseClick(TriggerRowAt(input).triggerButton, Qt::LeftButton);
        ASSERT_TRUE(WaitForIdle());
    }
    int Count(int index, int input) const { return simulator.State(index).triggerInputs[input].eventCount; }
    std::vector<int> Actives(int index) const
    {
        std::vector<int> actives;
        for (const sim::TriggerInput& input : simulator.State(index).triggerInputs)
            actives.push_back(input.active);
        return actives;
    }
};

TEST_F(TriggerTest, SinglePulseCountsInTheDeviceAndTheStatusReadShowsIt)
{
    const int net = StartInMode(3);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_TRUE(window->TriggerPanel()->SoftwareTriggerBox()->isEnabled());
    EXPECT_EQ(TriggerRowAt(1).triggerButton->text(), "Fire");
    ASSERT_TRUE(TriggerRowAt(1).triggerButton->isEnabled());

    Press(1);
    // The trigger needs no exchange; the status read brackets its own.
    EXPECT_EQ(TakeLines(net), (std::vector<std::string>{"XT#1\r", "+\r", "RT\r", "-\r"}));
    EXPECT_EQ(Count(net, 1), 1);
    EXPECT_EQ(Count(net, 0), 0);
    EXPECT_EQ(TriggerRowAt(1).counterLabel->text(), "1");
    EXPECT_EQ(TriggerRowAt(0).counterLabel->text(), "0");
}

TEST_F(TriggerTest, DeviceCounterWrapsAndTimesOutsideTheRangesAreHeldInThem)
{
    const int net = StartInMode(3, [](sim::ControllerState& s) {
        s.triggerInputs[0].eventCount = 65535;
        s.triggerInputs[1] = {0, 0, 0, 1, 1, 0};
    });
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(TriggerRowAt(0).counterLabel->text(), "65535");
    // A zero period never reaches the panel: the library holds the read
    // times at their range minimums (2 + 1 + 200 us).
    EXPECT_EQ(TriggerRowAt(1).delaySpin->value(), 2);
    EXPECT_EQ(TriggerRowAt(1).frequencyLabel->text(), "4926.1");
    Press(0);
    EXPECT_EQ(Count(net, 0), 0);
    EXPECT_EQ(TriggerRowAt(0).counterLabel->text(), "0");
}

TEST_F(TriggerTest, RepeatedTriggeringRunsAtTenHertzUntilOk)
{
    const int net = StartInMode(3);
    ASSERT_FALSE(HasFatalFailure());
    QComboBox* how = window->TriggerPanel()->SoftwareTriggerBox();
    how->setCurrentIndex(how->findText("Repeated 10Hz"));

    QString title;
    QString text;
    bool windowEnabled = true;
    bool boxEnabled = false;
    // The triggers seen once there are five, and the time since the click.
    int seenCount = 0;
    qint64 seenAfterMs = 0;
    QElapsedTimer clock;
    OnNextModal([&](QWidget* modal) {
        QMessageBox* box = ExpectMessageBox(modal);
        if (!box)
            return;
        title = box->windowTitle();
        text = box->text();
        windowEnabled = window->isEnabled();
        boxEnabled = box->isEnabled();
        // The box's own event loop runs the triggers: look on from there too.
        auto* watch = new QTimer(box);
        QObject::connect(watch, &QTimer::timeout, [&, box, watch] {
            const int seen = Count(net, 0);
            if (seen < 5)
                return;
            seenCount = seen;
            seenAfterMs = clock.elapsed();
            watch->stop();
            box->button(QMessageBox::Ok)->click();
        });
        watch->start(10);
    });
    clock.start();
    QTest::mouseClick(TriggerRowAt(0).triggerButton, Qt::LeftButton);
    ASSERT_TRUE(WaitForIdle());

    EXPECT_EQ(title, "LucorClient");
    EXPECT_EQ(text, "Repeated software triggering started.\nPress OK to cancel.");
    EXPECT_FALSE(windowEnabled);
    EXPECT_TRUE(boxEnabled);
    EXPECT_TRUE(window->isEnabled());
    // One trigger every 100 ms at most (a coarse timer may run a little early).
    EXPECT_LE(seenCount, seenAfterMs / 90 + 1);
    const int count = Count(net, 0);
    EXPECT_GE(count, 5);
    QTest::qWait(300);
    EXPECT_EQ(Count(net, 0), count);
    const std::vector<std::string> lines = TakeLines(net);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "XT#0\r"), count);
    EXPECT_EQ(TriggerRowAt(0).counterLabel->text(), QString::number(count));
}

TEST_F(TriggerTest, StartStopWritesTheActiveStatesAndAReadShowsThem)
{
    const int net = StartInMode(1, [](sim::ControllerState& s) { s.triggerInputs[1].active = 0; });
    ASSERT_FALSE(HasFatalFailure());
    // Read as listening (the device's states 3 and 1: mode and active bits).
    EXPECT_EQ(TriggerRowAt(0).triggerButton->text(), "Stop");
    EXPECT_TRUE(TriggerRowAt(0).activeBox->isChecked());
    EXPECT_EQ(TriggerRowAt(1).triggerButton->text(), "Start");
    EXPECT_FALSE(TriggerRowAt(1).activeBox->isChecked());
    EXPECT_TRUE(TriggerRowAt(0).triggerButton->toolTip().contains("Start/stop listening to trigger input"));

    // Stopping one input leaves the others as they are.
    Press(0);
    EXPECT_EQ(TakeLines(net), (std::vector<std::string>{"+\r", "N#0#0\r", "N#1#0\r", "N#2#1\r", "N#3#1\r", "-\r", "+\r",
                                                        "RT\r", "-\r"}));
    EXPECT_EQ(Actives(net), (std::vector<int>{0, 0, 1, 1}));
    EXPECT_EQ(TriggerRowAt(0).triggerButton->text(), "Start");
    EXPECT_FALSE(TriggerRowAt(0).activeBox->isChecked());

    Press(1);
    EXPECT_EQ(Actives(net), (std::vector<int>{0, 1, 1, 1}));
    EXPECT_EQ(TriggerRowAt(1).triggerButton->text(), "Stop");

    // What the device holds comes back with a read.
    sim::ControllerState changed = simulator.State(net);
    changed.triggerInputs[3].active = 0;
    simulator.SetState(net, changed);
    Read();
    const char* expected[] = {"Start", "Stop", "Stop", "Start"};
    for (int input = 0; input < 4; ++input) {
        EXPECT_EQ(TriggerRowAt(input).triggerButton->text(), expected[input]) << input;
        EXPECT_EQ(TriggerRowAt(input).activeBox->isChecked(), QString(expected[input]) == "Stop") << input;
    }
}

TEST_F(TriggerTest, PressOutsideTheSoftwareModesWithoutTriggerActiveSendsNothing)
{
    sim::ControllerConfig older = WithoutLighthead(sim::DefaultNetworkConfig(0));
    older.firmwareVersion = "1.2.9";
    const int net = StartConnected(older, [](sim::ControllerState& s) { s.runningModeCode = 1; });
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(window->m_modeCB->currentText(), "External Trigger");
    EXPECT_EQ(TriggerRowAt(0).triggerButton->text(), "Fire");
    ASSERT_TRUE(TriggerRowAt(0).triggerButton->isEnabled());
    QTest::mouseClick(TriggerRowAt(0).triggerButton, Qt::LeftButton);
    EXPECT_FALSE(Polling());
    EXPECT_TRUE(TakeLines(net).empty());
    EXPECT_EQ(Count(net, 0), 0);
    EXPECT_EQ(Actives(net), (std::vector<int>{1, 1, 1, 1}));
}

} // namespace
} // namespace lucor::test
