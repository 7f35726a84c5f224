// The physical output panel, driven through the main window with stand-in
// controllers.
#include "WindowFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QSpinBox>

namespace lucor::test {
namespace {

using OutputPanel = WindowTest;

// Returns the first label visible within the panel whose text starts with the given prefix, or
// null. Hidden labels count as absent, so a header the panel has hidden reads as missing.
QLabel* Header(QWidget* panel, const char* start)
{
    for (QLabel* label : panel->findChildren<QLabel*>())
        if (label->isVisibleTo(panel) && label->text().startsWith(QString::fromUtf8(start)))
            return label;
    return nullptr;
}

// Reads the row of a widget in the panel's layout, which this helper assumes is a QGridLayout; the
// row starts at -1 before the lookup.
int GridRow(QWidget* panel, QWidget* widget)
{
    auto* grid = qobject_cast<QGridLayout*>(panel->layout());
    int row = -1, column = -1, rowSpan = 0, columnSpan = 0;
    grid->getItemPosition(grid->indexOf(widget), &row, &column, &rowSpan, &columnSpan);
    return row;
}

// With nothing selected there are no rows and no headers. Each mode, 0 included, must pass through
// OnModeChanged without rows to touch, and both string exports stay empty.
TEST_F(OutputPanel, EmptyWithoutController)
{
    CPhysOutputWidget* panel = Outputs();
    EXPECT_TRUE(panel->ChannelRows().empty());
    EXPECT_TRUE(panel->VoltageRows().empty());
    EXPECT_EQ(Header(panel, "Current"), nullptr);
    for (int mode : {1, 2, 4, 8, 16, 32, 64, 0})
        panel->OnModeChanged(mode);
    QList<QStringList> channels;
    QStringList voltages;
    panel->GetChannelStrings(channels);
    panel->GetVoltageStrings(voltages);
    EXPECT_TRUE(channels.empty());
    EXPECT_TRUE(voltages.empty());
}

// The current spin works in milliamperes: its 1.5 A range gives a maximum of 1500, and the value
// 500 is 0.5 A. A measured 0.01234 A reads "12.3", and 23.96 V reads "24.0".
TEST_F(OutputPanel, ShowsMilliamperesAndVoltsWithTheirRanges)
{
    ShowOne([](FakeControllerState& device) {
        device.channels[0].loadCurrent = 0.01234;
        device.channels[0].loadVoltage = 23.96;
        device.channels[0].triggerIndex = -1;
        device.channels[1].triggerIndex = 1;
        device.channels[2].triggerIndex = 9; // not an input of this controller
        device.voltages[0].voltage = Range(12, 48, 23.6);
        device.voltages[0].autosense = true;
        device.voltages[0].optimal = 21.4;
        device.voltages[0].measured = 23.94;
    });

    CPhysOutputWidget* panel = Outputs();
    ASSERT_EQ(panel->ChannelRows().size(), 4u);
    ASSERT_EQ(panel->VoltageRows().size(), 1u);
    const ChannelRow& channel = panel->ChannelRows()[0];
    EXPECT_EQ(channel.nameLabel->text(), "Load Channel 1");
    EXPECT_EQ(channel.currentSpin->maximum(), 1500);
    EXPECT_EQ(channel.currentSpin->value(), 500);
    EXPECT_EQ(channel.measuredCurrentLabel->text(), "12.3");
    EXPECT_EQ(channel.measuredVoltageLabel->text(), "24.0");
    // The combo holds "None" plus two triggers, so stored index -1 shows "None" and stored index 1
    // shows "Trigger 2". The index 9 matches no entry and leaves no selection.
    ASSERT_EQ(channel.triggerCombo->count(), 3);
    EXPECT_EQ(channel.triggerCombo->currentText(), "None");
    EXPECT_EQ(panel->ChannelRows()[1].triggerCombo->currentText(), "Trigger 2");
    EXPECT_EQ(panel->ChannelRows()[2].triggerCombo->currentIndex(), -1);

    const VoltageRow& voltage = panel->VoltageRows()[0];
    EXPECT_EQ(voltage.nameLabel->text(), "Voltage Output 1");
    // A set voltage of 23.6 rounds to 24, an optimal 21.4 reads "21", and a measured 23.94 reads
    // "23.9".
    EXPECT_EQ(voltage.voltageSpin->value(), 24);
    EXPECT_EQ(voltage.voltageSpin->minimum(), 12);
    EXPECT_TRUE(voltage.autosenseBox->isChecked());
    EXPECT_EQ(voltage.optimalVoltageLabel->text(), "21");
    EXPECT_EQ(voltage.measuredVoltageLabel->text(), "23.9");

    ASSERT_NE(Header(panel, "Current"), nullptr);
    EXPECT_EQ(Header(panel, "Current")->text(), "Current\n0 - 1500[mA]");
    EXPECT_EQ(Header(panel, "Max Voltage")->text(), "Max Voltage\n12 - 48[V]");
    // The current header takes row 0 and the four channel rows follow, so the voltage header lands
    // in row 5.
    EXPECT_EQ(GridRow(panel, Header(panel, "Current")), 0);
    EXPECT_EQ(GridRow(panel, Header(panel, "Max Voltage")), 5);
}

// Combo positions are shifted by one against the stored index: position 0 ("None") stores -1 and
// position 2 stores 1. 1234 mA is applied as 1.234 A, and the voltage shown as 24 is applied as
// 24.0. The exported strings pair each current field with its trigger index, and the voltage field
// with the autosense flag as "1".
TEST_F(OutputPanel, AppliesEditsAndTheTriggerAssignment)
{
    FakeControllerState& s = ShowOne([](FakeControllerState& device) {
        device.channels[0].triggerIndex = 0;
        device.channels[2].triggerIndex = 7;
        device.voltages[0].voltage = Range(12, 48, 23.6);
    });
    CPhysOutputWidget* panel = Outputs();
    panel->ChannelRows()[0].triggerCombo->setCurrentIndex(0); // "None"
    panel->ChannelRows()[1].triggerCombo->setCurrentIndex(2); // "Trigger 2"
    panel->ChannelRows()[1].currentSpin->setValue(1234);
    panel->VoltageRows()[0].autosenseBox->setChecked(true);
    window->ApplyToController(HandleOf(fakes[0]));
    EXPECT_EQ(s.channels[0].triggerIndex, -1);
    EXPECT_EQ(s.channels[1].triggerIndex, 1);
    // No selection leaves the stored assignment as it was.
    EXPECT_EQ(s.channels[2].triggerIndex, 7);
    EXPECT_DOUBLE_EQ(s.channels[1].current.value, 1.234);
    EXPECT_DOUBLE_EQ(s.voltages[0].voltage.value, 24.0);
    EXPECT_TRUE(s.voltages[0].autosense);

    QList<QStringList> channels;
    QStringList voltages;
    panel->GetChannelStrings(channels);
    panel->GetVoltageStrings(voltages);
    ASSERT_EQ(channels.size(), 4);
    EXPECT_EQ(channels[0], (QStringList{"500", "-1"}));
    EXPECT_EQ(channels[1], (QStringList{"1234", "1"}));
    EXPECT_EQ(voltages, (QStringList{"24", "1"}));
}

// A channel with a circuit is named "description (ChN)". An empty description falls back to "Load
// Channel N", and markup is shown literally because the label uses plain text.
TEST_F(OutputPanel, ChannelNamesFromTheLightheadCircuitsAsPlainText)
{
    ShowOne([](FakeControllerState& device) {
        device.channels[0].hasCircuit = true;
        device.channels[0].circuitDescription = "RED";
        device.channels[1].hasCircuit = true; // empty description
        device.channels[2].hasCircuit = true;
        device.channels[2].circuitDescription = "<b>IR</b>";
    });
    const auto& rows = Outputs()->ChannelRows();
    EXPECT_EQ(rows[0].nameLabel->text(), "RED (Ch1)");
    EXPECT_EQ(rows[1].nameLabel->text(), "Load Channel 2");
    EXPECT_EQ(rows[2].nameLabel->text(), "<b>IR</b> (Ch3)");
    EXPECT_EQ(rows[2].nameLabel->textFormat(), Qt::PlainText);
    EXPECT_EQ(rows[3].nameLabel->text(), "Load Channel 4");
}

// Without channels the current header is hidden and the voltage header moves up to row 0. Once the
// voltages are gone too, reselecting rebuilds an empty panel, and both apply and export must cope
// with having no rows.
TEST_F(OutputPanel, ControllerWithoutOutputs)
{
    FakeControllerState& s = ShowOne([](FakeControllerState& s) { s.channels.clear(); });
    CPhysOutputWidget* panel = Outputs();
    EXPECT_TRUE(panel->ChannelRows().empty());
    ASSERT_NE(Header(panel, "Max Voltage"), nullptr);
    EXPECT_EQ(GridRow(panel, Header(panel, "Max Voltage")), 0);
    EXPECT_EQ(Header(panel, "Current"), nullptr);

    s.voltages.clear();
    // Clearing the selection before Select(0) makes the panel load the controller again from its
    // emptied state.
    window->m_controllersTree->clearSelection();
    Select(0);
    EXPECT_TRUE(panel->VoltageRows().empty());
    EXPECT_EQ(Header(panel, "Max Voltage"), nullptr);
    window->ApplyToController(HandleOf(fakes[0]));
    QStringList voltages;
    panel->GetVoltageStrings(voltages);
    EXPECT_TRUE(voltages.empty());
}

// A handle that is not the shown controller is ignored by both calls. The spin keeps 500 instead
// of taking 1000 mA, the other controller keeps 1.0, and the shown one keeps 0.5 because the edit
// to 100 is never applied.
TEST_F(OutputPanel, ShowAndApplyIgnoreOtherControllers)
{
    FakeControllerState& s = ShowOne();
    CFakeController other;
    DescribeNetworkController(other.State());
    other.State().channels[0].current.value = 1.0;
    Outputs()->ShowControllerValues(HandleOf(other));
    EXPECT_EQ(Outputs()->ChannelRows()[0].currentSpin->value(), 500);
    Outputs()->ChannelRows()[0].currentSpin->setValue(100);
    Outputs()->ApplyToController(HandleOf(other));
    EXPECT_DOUBLE_EQ(other.State().channels[0].current.value, 1.0);
    EXPECT_DOUBLE_EQ(s.channels[0].current.value, 0.5);
}

// Each flag is the enabled state expected for the current spins, the trigger combos and the
// voltage spin under that mode.
struct OutputModeCase
{
    int mode;
    bool current;
    bool trigger;
    bool voltage;
};

class OutputPanelModes : public WindowTest, public ::testing::WithParamInterface<OutputModeCase>
{
};

TEST_P(OutputPanelModes, EnableTheRowsOfTheMode)
{
    const OutputModeCase& c = GetParam();
    ShowOne([](FakeControllerState& device) {
        // Modes 32 and 64 are added to the available modes so that findData can locate them in the
        // mode combo.
        device.availableModes |= 32 | 64;
        device.runningMode = 1;
    });
    window->m_modeCB->setCurrentIndex(window->m_modeCB->findData(c.mode));
    CPhysOutputWidget* panel = Outputs();
    for (const ChannelRow& row : panel->ChannelRows()) {
        EXPECT_EQ(row.currentSpin->isEnabledTo(panel), c.current) << c.mode;
        EXPECT_EQ(row.triggerCombo->isEnabledTo(panel), c.trigger) << c.mode;
        // The name labels stay enabled in every mode; only the editing widgets follow it.
        EXPECT_TRUE(row.nameLabel->isEnabledTo(panel));
    }
    EXPECT_EQ(panel->VoltageRows()[0].voltageSpin->isEnabledTo(panel), c.voltage) << c.mode;
}

// Mode 32 changes nothing: the rows keep the states of "Off" shown before.
INSTANTIATE_TEST_SUITE_P(Modes, OutputPanelModes,
                         ::testing::Values(OutputModeCase{1, false, false, false}, OutputModeCase{2, true, true, true},
                                           OutputModeCase{4, true, false, true}, OutputModeCase{8, true, true, true},
                                           OutputModeCase{16, true, true, true}, OutputModeCase{64, true, true, true},
                                           OutputModeCase{32, false, false, false}));

} // namespace
} // namespace lucor::test
