// The trigger panel, driven through the main window with stand-in
// controllers.
#include "WindowFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>

#include <string>

namespace lucor::test {
namespace {

using TriggerPanel = WindowTest;

// Returns the first label under the panel whose text begins with start, or nullptr when none does;
// headers are matched by prefix because their second line carries a range that changes with the
// controller.
QLabel* Header(QWidget* panel, const char* start)
{
    for (QLabel* label : panel->findChildren<QLabel*>())
        if (label->text().startsWith(QString::fromUtf8(start)))
            return label;
    return nullptr;
}

// With no controller selected, the panel has no rows and hides its edge and software-trigger
// boxes. Every mode handler, the Fire handler and the timer handler must then run without effect.
// The edge string still reads "2" even though the edge box has no current item (index -1).
TEST_F(TriggerPanel, EmptyWithoutController)
{
    CTriggerWidget* panel = Trigger();
    EXPECT_TRUE(panel->Rows().empty());
    EXPECT_FALSE(panel->EdgeBox()->isVisibleTo(panel));
    EXPECT_FALSE(panel->SoftwareTriggerBox()->isVisibleTo(panel));
    EXPECT_EQ(panel->EdgeBox()->currentIndex(), -1);
    EXPECT_EQ(panel->SoftwareTriggerBox()->currentData().toInt(), 0);
    EXPECT_EQ(panel->layout()->objectName(), "m_gridLayout");
    for (int mode : {1, 2, 4, 8, 16, 32, 64, 0})
        panel->OnModeChanged(mode);
    panel->OnTriggerButton();
    panel->OnSoftwareTriggerTimer();
    QList<QStringList> strings;
    panel->GetTriggerStrings(strings);
    EXPECT_TRUE(strings.empty());
    EXPECT_EQ(panel->GetTriggerEdgeString(), "2");
}

// An empty trigger list with running mode 64 gives no rows and a hidden software-trigger box, and
// applying must write no edge, so edgeSets stays 0.
TEST_F(TriggerPanel, ControllerWithoutTriggerInputsShowsNothing)
{
    FakeControllerState& s = ShowOne([](FakeControllerState& device) {
        device.triggers.clear();
        device.runningMode = 64;
    });
    EXPECT_TRUE(Trigger()->Rows().empty());
    EXPECT_FALSE(Trigger()->SoftwareTriggerBox()->isVisibleTo(Trigger()));
    window->ApplyToController(HandleOf(fakes[0]));
    EXPECT_EQ(s.edgeSets, 0);
}

// Device values are in seconds and the spin boxes are in microseconds. For example, the fixture's
// delay Range(1e-6, 0.01, 100e-6) becomes minimum 1, maximum 10000 and value 100.
TEST_F(TriggerPanel, ShowsTimesInMicrosecondsWithTheirRanges)
{
    ShowOne([](FakeControllerState& device) {
        // The second input gets zero times and a negative counter, so its row shows a wrapped
        // counter and zero frequency; its mode 0 makes it come up unchecked.
        device.triggers[1].delay.value = 0;
        device.triggers[1].onTime = Range(0, 0.005, 0);
        device.triggers[1].offTime = Range(0, 1.0, 0);
        device.triggers[0].eventCount = 70000;
        device.triggers[1].eventCount = -1;
        device.triggers[1].mode = 0;
        device.triggerEdge = 2;
    });

    CTriggerWidget* panel = Trigger();
    // One row per trigger input of the controller.
    ASSERT_EQ(panel->Rows().size(), 2u);
    const TriggerRow& row = panel->Rows()[0];
    EXPECT_EQ(row.delaySpin->minimum(), 1);
    EXPECT_EQ(row.delaySpin->maximum(), 10000);
    EXPECT_EQ(row.delaySpin->value(), 100);
    EXPECT_EQ(row.onTimeSpin->value(), 100);
    EXPECT_EQ(row.offTimeSpin->value(), 800);
    EXPECT_EQ(row.offTimeSpin->minimum(), 50);
    EXPECT_EQ(row.offTimeSpin->correctionMode(), QAbstractSpinBox::CorrectToNearestValue);
    // The first row's delay, on time and off time (100 + 100 + 800 µs) add up to 1000 µs, which
    // matches the 1000.0 shown.
    EXPECT_EQ(row.frequencyLabel->text(), "1000.0");
    EXPECT_EQ(row.enableBox->text(), "Trigger 1");
    // A non-zero mode checks the enable box, while the second row's mode 0 leaves it unchecked.
    EXPECT_TRUE(row.enableBox->isChecked());
    EXPECT_FALSE(panel->Rows()[1].enableBox->isChecked());
    EXPECT_EQ(row.activeBox->text(), "Active 1");
    EXPECT_FALSE(row.activeBox->isEnabled());
    EXPECT_EQ(row.triggerButton->text(), "Fire");
    // The button has a fixed 32 x 23 size; the in-program-style test below checks that each of its
    // texts fits.
    EXPECT_EQ(row.triggerButton->size(), QSize(32, 23));

    // The device's counters are 16 bits wide; a zero period has no frequency.
    EXPECT_EQ(row.counterLabel->text(), "4464");
    // -1 read as 16 bits shows 65535, just as 70000 − 65536 gives the 4464 above.
    EXPECT_EQ(panel->Rows()[1].counterLabel->text(), "65535");
    EXPECT_EQ(panel->Rows()[1].frequencyLabel->text(), "0.0");

    // Headers take their ranges from the first row. The second row's off-time minimum is 0, yet
    // the off-time header shows 50, the first row's minimum.
    ASSERT_NE(Header(panel, "Delay Time"), nullptr);
    EXPECT_EQ(Header(panel, "Delay Time")->text(), QString::fromUtf8("Delay Time\n1 - 10000[µs]"));
    EXPECT_EQ(Header(panel, "On Time")->text(), QString::fromUtf8("On Time\n1 - 5000[µs]"));
    EXPECT_EQ(Header(panel, "     Off Time")->text(), QString::fromUtf8("     Off Time\n50 - 1000000[µs]"));
    // Edge 2 makes the edge box visible with the item "Negative".
    EXPECT_TRUE(panel->EdgeBox()->isVisibleTo(panel));
    EXPECT_EQ(panel->EdgeBox()->currentText(), "Negative");
    EXPECT_EQ(panel->GetTriggerEdgeString(), "2");
    EXPECT_TRUE(row.delaySpin->toolTip().startsWith("<body style="));
}

// While the manual box is unchecked, the off time written is the spin box's minimum (50 µs); only
// after it is checked does the typed 400 µs reach the device.
TEST_F(TriggerPanel, AppliesEditsAndTheOffTimeMinimumUnlessManual)
{
    FakeControllerState& s = ShowOne();
    CTriggerWidget* panel = Trigger();
    const TriggerRow& row = panel->Rows()[0];
    // Spin values are in µs, so 20, 30 and 400 arrive as 20e-6, 30e-6 and 400e-6 s.
    row.delaySpin->setValue(20);
    row.onTimeSpin->setValue(30);
    row.offTimeSpin->setValue(400);
    panel->Rows()[1].enableBox->setChecked(false);
    panel->EdgeBox()->setCurrentIndex(panel->EdgeBox()->findData(2));
    window->ApplyToController(HandleOf(fakes[0]));
    EXPECT_DOUBLE_EQ(s.triggers[0].delay.value, 20e-6);
    EXPECT_DOUBLE_EQ(s.triggers[0].onTime.value, 30e-6);
    EXPECT_DOUBLE_EQ(s.triggers[0].offTime.value, 50e-6);
    // The unchecked second row is written with mode 0.
    EXPECT_EQ(s.triggers[1].mode, 0);
    EXPECT_EQ(s.triggerEdge, 2);

    panel->ManualOffTimeBox()->setChecked(true);
    // Checking the manual box enables the first row's off-time spin box.
    EXPECT_TRUE(row.offTimeSpin->isEnabled());
    window->ApplyToController(HandleOf(fakes[0]));
    EXPECT_DOUBLE_EQ(s.triggers[0].offTime.value, 400e-6);

    QList<QStringList> strings;
    panel->GetTriggerStrings(strings);
    ASSERT_EQ(strings.size(), 2);
    // The values 30, 400, 20 and the checked box show each row's strings in the order on time, off
    // time, delay, enable flag; the unchecked second row ends in "0".
    EXPECT_EQ(strings[0], (QStringList{"30", "400", "20", "1"}));
    EXPECT_EQ(strings[1].last(), "0");
}

// An edge setting of 0 hides the edge box while the software-trigger box stays visible, and
// applying then writes no edge.
TEST_F(TriggerPanel, NoEdgeSettingLeavesTheEdgeAlone)
{
    FakeControllerState& s = ShowOne([](FakeControllerState& s) { s.triggerEdge = 0; });
    EXPECT_FALSE(Trigger()->EdgeBox()->isVisibleTo(Trigger()));
    EXPECT_TRUE(Trigger()->SoftwareTriggerBox()->isVisibleTo(Trigger()));
    window->ApplyToController(HandleOf(fakes[0]));
    EXPECT_EQ(s.edgeSets, 0);
}

// One row of the mode table: the mode value and, for each control, whether it is enabled after
// that mode is chosen (for manualChecked, whether it is checked).
struct ModeCase
{
    int mode;
    bool edge;
    bool softwareTrigger;
    bool manualChecked;
    bool manualEnabled;
    bool firstRowDelay;
    bool secondRowDelay;
    bool secondRowEnableBox;
};

class TriggerPanelModes : public WindowTest, public ::testing::WithParamInterface<ModeCase>
{
};

TEST_P(TriggerPanelModes, EnableTheFieldsOfTheMode)
{
    const ModeCase& c = GetParam();
    // Mode 64 is added to the available modes so that the mode combo lists it.
    ShowOne([](FakeControllerState& s) { s.availableModes |= 64; });
    window->m_modeCB->setCurrentIndex(window->m_modeCB->findData(c.mode));
    CTriggerWidget* panel = Trigger();
    EXPECT_EQ(panel->EdgeBox()->isEnabledTo(panel), c.edge);
    EXPECT_EQ(panel->SoftwareTriggerBox()->isEnabledTo(panel), c.softwareTrigger);
    EXPECT_EQ(panel->ManualOffTimeBox()->isChecked(), c.manualChecked);
    EXPECT_EQ(panel->ManualOffTimeBox()->isEnabledTo(panel), c.manualEnabled);
    EXPECT_EQ(panel->Rows()[0].delaySpin->isEnabledTo(panel), c.firstRowDelay);
    // The first row's off time is editable only in mode 64, where the manual box comes up checked.
    EXPECT_EQ(panel->Rows()[0].offTimeSpin->isEnabledTo(panel), c.mode == 64);
    EXPECT_EQ(panel->Rows()[1].delaySpin->isEnabledTo(panel), c.secondRowDelay);
    EXPECT_EQ(panel->Rows()[1].enableBox->isEnabledTo(panel), c.secondRowEnableBox);
    // The second row's off time stays disabled in every mode of the table.
    EXPECT_FALSE(panel->Rows()[1].offTimeSpin->isEnabledTo(panel));
}

// Modes 1 and 4 enable none of the checked controls. Mode 2 enables all but the software-trigger
// box, and mode 8 all but the edge box. Mode 16 enables only the second row's enable box. Mode 64
// enables the manual box (checked) and the first row's delay.
INSTANTIATE_TEST_SUITE_P(Modes, TriggerPanelModes,
                         ::testing::Values(ModeCase{1, false, false, false, false, false, false, false},
                                           ModeCase{2, true, false, false, true, true, true, true},
                                           ModeCase{4, false, false, false, false, false, false, false},
                                           ModeCase{8, false, true, false, true, true, true, true},
                                           ModeCase{16, false, false, false, false, false, false, true},
                                           ModeCase{64, false, false, true, true, true, false, false}));

// Mode 32 keeps the controls as the previous mode set them: after mode 4 disables the first row's
// delay, choosing 32 does not enable it again.
TEST_F(TriggerPanel, ModeTriggerChangesNothing)
{
    ShowOne([](FakeControllerState& s) { s.availableModes |= 32; });
    window->m_modeCB->setCurrentIndex(window->m_modeCB->findData(4));
    window->m_modeCB->setCurrentIndex(window->m_modeCB->findData(32));
    EXPECT_FALSE(Trigger()->Rows()[0].delaySpin->isEnabledTo(Trigger()));
}

// Both software-trigger modes fire: 8 ("Software Trigger") and 32 ("Trigger"),
// which the mode selection leaves alone.
class TriggerPanelFire : public WindowTest, public ::testing::WithParamInterface<int>
{
};

// In mode 8 or 32, a click on the second row's button records one software trigger with value 1
// and begins one transaction, 4. Its polling must end before the test does.
TEST_P(TriggerPanelFire, FireSendsOneSoftwareTriggerThenReadsStatus)
{
    const int mode = GetParam();
    FakeControllerState& s = ShowOne([mode](FakeControllerState& s) {
        // The mode is both offered and running, so the combo comes up on it.
        s.availableModes |= mode;
        s.runningMode = mode;
    });
    EXPECT_EQ(window->m_modeCB->currentData().toInt(), mode);
    EXPECT_TRUE(Trigger()->SoftwareTriggerBox()->isEnabled());
    const TriggerRow& row = Trigger()->Rows()[1];
    ASSERT_TRUE(row.triggerButton->isEnabled());
    QTest::mouseClick(row.triggerButton, Qt::LeftButton);
    EXPECT_EQ(s.softwareTriggers, std::vector<int>{1});
    EXPECT_EQ(s.begun, std::vector<int>{4});
    // Waits for the progress bar to hide, which shows the read-back transaction has finished.
    ASSERT_TRUE(WaitUntil([&] { return !Polling(); }));
}

// Names the instances Mode8 and Mode32.
INSTANTIATE_TEST_SUITE_P(SoftwareModes, TriggerPanelFire, ::testing::Values(8, 32),
                         [](const ::testing::TestParamInfo<int>& info) { return "Mode" + std::to_string(info.param); });

// Fire opens a modal box that disables the main window but stays usable itself, and it sends
// triggers repeatedly until OK. A timer clicks OK after 450 ms, so 2 to 6 triggers are expected,
// with none after the box closes.
TEST_F(TriggerPanel, RepeatedTriggeringRunsUntilOkEvenWithTheWindowDisabled)
{
    FakeControllerState& s = ShowOne([](FakeControllerState& s) { s.runningMode = 8; });
    // Index 1 of the software-trigger box is the repeated choice.
    Trigger()->SoftwareTriggerBox()->setCurrentIndex(1);
    bool boxUsable = false;
    bool windowDisabled = false;
    OnNextModal([&](QWidget* modal) {
        QMessageBox* box = ExpectMessageBox(modal);
        if (!box)
            return;
        EXPECT_EQ(box->text(), "Repeated software triggering started.\nPress OK to cancel.");
        windowDisabled = !window->isEnabled();
        boxUsable = box->isEnabled() && box->button(QMessageBox::Ok)->isEnabled();
        // The click is scheduled rather than made at once, so triggers have 450 ms to repeat; with
        // the box as context, the click is dropped if the box is already gone.
        QTimer::singleShot(450, box, [box] { QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton); });
    });
    QTest::mouseClick(Trigger()->Rows()[0].triggerButton, Qt::LeftButton);
    EXPECT_TRUE(windowDisabled);
    EXPECT_TRUE(boxUsable);
    EXPECT_TRUE(window->isEnabled());
    EXPECT_GE(s.softwareTriggers.size(), 2u);
    EXPECT_LE(s.softwareTriggers.size(), 6u);
    // Stopped with the box.
    const size_t sent = s.softwareTriggers.size();
    // A further 250 ms with no new trigger shows that the repetition stopped with the box.
    QTest::qWait(250);
    EXPECT_EQ(s.softwareTriggers.size(), sent);
    EXPECT_EQ(s.begun.back(), 4);
}

// An active state of 2 counts as active, so the box is checked and the button reads Stop. Clicking
// writes (0, 0) for input 0 and begins transactions 128 then 4, after which the button reads
// Start; the next click writes (0, 1).
TEST_F(TriggerPanel, AnyNonZeroActiveStateIsActive)
{
    FakeControllerState& s = ShowOne([](FakeControllerState& device) {
        device.triggerActiveAvailable = true;
        device.triggers[0].active = 2; // as the library stores a read state
    });
    CTriggerWidget* panel = Trigger();
    EXPECT_TRUE(panel->Rows()[0].activeBox->isChecked());
    EXPECT_EQ(panel->Rows()[0].triggerButton->text(), "Stop");
    EXPECT_EQ(panel->Rows()[1].triggerButton->text(), "Start");

    QTest::mouseClick(panel->Rows()[0].triggerButton, Qt::LeftButton);
    ASSERT_EQ(s.activeSets.size(), 1u);
    EXPECT_EQ(s.activeSets[0], std::make_pair(0, 0));
    EXPECT_EQ(s.begun, (std::vector<int>{128, 4}));
    ASSERT_TRUE(WaitUntil([&] { return !Polling(); }));
    EXPECT_EQ(panel->Rows()[0].triggerButton->text(), "Start");

    QTest::mouseClick(panel->Rows()[0].triggerButton, Qt::LeftButton);
    EXPECT_EQ(s.activeSets.back(), std::make_pair(0, 1));
}

using TriggerPanelInProgramStyle = WindowInProgramStyleTest;

// The fixed-size trigger buttons hold each of their texts whole.
TEST_F(TriggerPanelInProgramStyle, TriggerButtonsShowTheirTextsWhole)
{
    // Input 0 is active and input 1 is not, so mode 2 shows Stop and Start while mode 8 shows Fire
    // in both rows.
    FakeControllerState& s = ShowOne([](FakeControllerState& device) {
        device.triggerActiveAvailable = true;
        device.triggers[0].active = 1;
    });
    std::vector<QString> seen;
    for (int mode : {8, 2}) { // software trigger: "Fire"; external trigger: "Stop" and "Start"
        s.runningMode = mode;
        // Changing the fake's running mode changes nothing on screen until the panel shows the
        // controller's values again.
        Trigger()->ShowControllerValues(window->SelectedController());
        for (const TriggerRow& row : Trigger()->Rows()) {
            seen.push_back(row.triggerButton->text());
            EXPECT_TRUE(ShowsTextWhole(*row.triggerButton)) << "mode " << mode;
        }
    }
    EXPECT_EQ(seen, (std::vector<QString>{"Fire", "Fire", "Stop", "Start"}));
}

// In the fixture's mode 2, with no trigger-active support, the button is enabled, yet a click
// sends no trigger, writes no active state and begins no transaction.
TEST_F(TriggerPanel, WithoutTriggerActiveAButtonOutsideSoftwareModesDoesNothing)
{
    FakeControllerState& s = ShowOne();
    ASSERT_TRUE(Trigger()->Rows()[0].triggerButton->isEnabled());
    QTest::mouseClick(Trigger()->Rows()[0].triggerButton, Qt::LeftButton);
    EXPECT_TRUE(s.softwareTriggers.empty());
    EXPECT_TRUE(s.activeSets.empty());
    EXPECT_TRUE(s.begun.empty());
}

// With a refresh pending, the first press begins two transactions of 1 before the trigger's 4.
// That uses up the pending flag, so the next press begins only 4.
TEST_F(TriggerPanel, FirstPressAfterABroadcastReadsBackFirst)
{
    FakeControllerState& s = ShowOne([](FakeControllerState& s) { s.runningMode = 8; });
    Trigger()->SetRefreshPending(true);
    QTest::mouseClick(Trigger()->Rows()[0].triggerButton, Qt::LeftButton);
    EXPECT_EQ(s.begun, (std::vector<int>{1, 1, 4}));
    EXPECT_EQ(s.softwareTriggers.size(), 1u);
    ASSERT_TRUE(WaitUntil([&] { return !Polling(); }));
    s.begun.clear();
    QTest::mouseClick(Trigger()->Rows()[0].triggerButton, Qt::LeftButton);
    EXPECT_EQ(s.begun, std::vector<int>{4});
}

} // namespace
} // namespace lucor::test
