/*
 * Builds and keeps a grid of rows for a controller's physical outputs: one row per current channel
 * (set current, trigger, measured current and voltage) and one per voltage output (voltage,
 * autosense, optimal and measured voltage), each group under its own header row. AttachController
 * creates the rows from the controller's output counts and remembers that controller;
 * DetachController deletes those rows and hides the eight headers, which the constructor creates
 * once and every attach reuses. ShowControllerValues copies device values into the fields and
 * ApplyToController writes them back, both only for the attached controller and only over rows the
 * present output counts still cover. OnModeChanged enables rows by running mode, and the two
 * Get...Strings methods export field values as text.
 */
#include "main/CPhysOutputWidget.h"

#include "main/ClientDefs.h"
#include "main/DeviceText.h"
#include "main/PanelFields.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QLabel>
#include <QSpinBox>

namespace lucor {

namespace {

// Translated under the class's own context so it matches the tr() strings, and hidden until
// PlaceHeaders puts it in the grid.
QLabel* NewHeader(const char* text, QWidget* parent)
{
    auto* label = new QLabel(QCoreApplication::translate("CPhysOutputWidget", text), parent);
    label->hide();
    return label;
}

// Used for the per-row widgets, which are built anew on every attach.
void RemoveAndDelete(QGridLayout* layout, std::initializer_list<QWidget*> widgets)
{
    for (QWidget* widget : widgets) {
        layout->removeWidget(widget);
        delete widget;
    }
}

// Used for the headers, which live as long as the widget and are placed again on the next attach.
void RemoveAndHide(QGridLayout* layout, std::initializer_list<QWidget*> widgets)
{
    for (QWidget* widget : widgets) {
        layout->removeWidget(widget);
        widget->hide();
    }
}

// Fills the row left to right from column 0, so the name label sits in column 0 below the headers'
// columns 1 to 4.
void PlaceRow(QGridLayout* layout, int row, std::initializer_list<QWidget*> widgets)
{
    int column = 0;
    for (QWidget* widget : widgets)
        layout->addWidget(widget, row, column++);
}

// Headers stand above the value columns 1 to 4.
void PlaceHeaders(QGridLayout* layout, int row, std::initializer_list<QLabel*> headers)
{
    int column = 1;
    for (QLabel* header : headers) {
        layout->addWidget(header, row, column++);
        header->show();
    }
}

} // namespace

// No margins and 2-pixel spacing. The headers are children of this widget, so Qt deletes them with
// it.
CPhysOutputWidget::CPhysOutputWidget(QWidget* parent, Qt::WindowFlags flags) : QWidget(parent, flags)
{
    m_gridLayout = new QGridLayout(this);
    m_gridLayout->setObjectName(QStringLiteral("m_gridLayout"));
    m_gridLayout->setHorizontalSpacing(2);
    m_gridLayout->setVerticalSpacing(2);
    m_gridLayout->setContentsMargins(0, 0, 0, 0);

    m_label1 = NewHeader("Current\n[mA]", this);
    m_label2 = NewHeader("Trigger", this);
    m_label3 = NewHeader("Measured\nCurrent [mA]", this);
    m_label4 = NewHeader("Measured\nVoltage [V]", this);
    m_label5 = NewHeader("Max Voltage\n[V]", this);
    m_label6 = NewHeader("Optimal\nAutosense", this);
    m_label7 = NewHeader("Output\nVoltage [V]", this);
    m_label8 = NewHeader("Measured\nVoltage [V]", this);
}

// Row widgets were given no parent when created, but adding them to the layout makes them children
// of this widget, so Qt deletes them too.
CPhysOutputWidget::~CPhysOutputWidget() = default;

void CPhysOutputWidget::AttachController(ILuController controller)
{
    // Clears rows from an earlier attach first, so attaching twice never stacks two sets of rows
    // in the grid.
    if (!m_channelRows.empty() || !m_voltageRows.empty())
        DetachController(m_controller);
    m_controller = controller;
    // With a null controller the grid stays empty, and Show/Apply return early because they only
    // accept the stored controller.
    if (controller.IsNull())
        return;
    setUpdatesEnabled(false);
    const ILuPhysOutput output = controller.GetPhysOutput();
    // Each trigger combo holds "None" followed by one item per trigger input, so 2 inputs give 3
    // items.
    const int triggerCount = controller.GetTiming().GetTriggerInputCount();
    int gridRow = 0;

    const int channels = output.GetCurrentOutputsCount();
    if (channels > 0) {
        // The header's range comes from channel 0 alone, scaled by m_currentFactor like the spin
        // boxes.
        const IRangeValue range = output.GetCurrentOutputParams(0);
        m_label1->setText(RangeHeader(tr("Current\n%1 - %2[mA]"), range.GetMin(), range.GetMax(), m_currentFactor));
        PlaceHeaders(m_gridLayout, gridRow++, {m_label1, m_label2, m_label3, m_label4});
        // gridRow runs through both groups: with 2 channels and 1 voltage output, row 0 holds the
        // current headers, rows 1 and 2 the channels, row 3 the voltage headers and row 4 the
        // voltage output.
        m_channelRows.resize(channels);
        for (int i = 0; i < channels; ++i) {
            ChannelRow& row = m_channelRows[i];
            // A placeholder name that ShowChannelName replaces once the lighthead describes the
            // circuit.
            row.nameLabel = new QLabel(tr("Load Channel %1").arg(i + 1));
            // Circuit descriptions come from the lighthead: plain text only.
            row.nameLabel->setTextFormat(Qt::PlainText);
            row.currentSpin =
                NewFieldSpin("Current of the outgoing strobe on this channel.", Qt::AlignRight | Qt::AlignVCenter);
            row.triggerCombo = new QComboBox;
            row.triggerCombo->addItem(tr("None"));
            for (int k = 1; k <= triggerCount; ++k)
                row.triggerCombo->addItem(tr("Trigger %1").arg(k));
            // No trigger is selected until ShowControllerValues sets one from the device.
            row.triggerCombo->setCurrentIndex(-1);
            row.triggerCombo->setToolTip(PanelToolTip("Assigned Trigger Input which triggers this channel."));
            row.measuredCurrentLabel =
                NewValueLabel(QStringLiteral("0.0"), "Current that is measured at channel output.",
                              Qt::AlignRight | Qt::AlignVCenter);
            row.measuredVoltageLabel =
                NewValueLabel(QStringLiteral("0.0"), "Voltage that is measured at channel output.",
                              Qt::AlignRight | Qt::AlignVCenter);
            PlaceRow(
                m_gridLayout, gridRow++,
                {row.nameLabel, row.currentSpin, row.triggerCombo, row.measuredCurrentLabel, row.measuredVoltageLabel});
        }
    }

    const int voltages = output.GetVoltageOutputsCount();
    if (voltages > 0) {
        const IRangeValue range = output.GetVoltageOutputParams(0);
        m_label5->setText(RangeHeader(tr("Max Voltage\n%1 - %2[V]"), range.GetMin(), range.GetMax(), m_voltageFactor));
        PlaceHeaders(m_gridLayout, gridRow++, {m_label5, m_label6, m_label7, m_label8});
        m_voltageRows.resize(voltages);
        for (int j = 0; j < voltages; ++j) {
            VoltageRow& row = m_voltageRows[j];
            row.nameLabel = new QLabel(tr("Voltage Output %1").arg(j + 1));
            row.voltageSpin = NewFieldSpin("Output voltage for all channels.");
            row.autosenseBox = new QCheckBox;
            row.autosenseBox->setToolTip(
                PanelToolTip("Determines the optimal output voltage for the parameterized currents."));
            // The optimal voltage is shown with no decimals and the measured one with one decimal,
            // as in ShowControllerValues.
            row.optimalVoltageLabel = NewValueLabel(
                QString::asprintf("%.0f", 0.0), "Nominal output voltage, optimized by Optimal Autosense (if enabled).");
            row.measuredVoltageLabel =
                NewValueLabel(QString::asprintf("%.1f", 0.0), "Effective output voltage (measured).");
            PlaceRow(
                m_gridLayout, gridRow++,
                {row.nameLabel, row.voltageSpin, row.autosenseBox, row.optimalVoltageLabel, row.measuredVoltageLabel});
        }
    }
    setUpdatesEnabled(true);
}

// The argument is ignored: whatever rows are shown are removed, and the stored controller is reset
// to null.
void CPhysOutputWidget::DetachController(ILuController)
{
    // Headers are only hidden and kept for the next attach; row widgets are deleted.
    RemoveAndHide(m_gridLayout, {m_label1, m_label2, m_label3, m_label4});
    for (ChannelRow& row : m_channelRows)
        RemoveAndDelete(m_gridLayout, {row.nameLabel, row.currentSpin, row.triggerCombo, row.measuredCurrentLabel,
                                       row.measuredVoltageLabel});
    m_channelRows.clear();
    RemoveAndHide(m_gridLayout, {m_label5, m_label6, m_label7, m_label8});
    for (VoltageRow& row : m_voltageRows)
        RemoveAndDelete(m_gridLayout, {row.nameLabel, row.voltageSpin, row.autosenseBox, row.optimalVoltageLabel,
                                       row.measuredVoltageLabel});
    m_voltageRows.clear();
    m_controller = ILuController();
}

// Maps the channel to a lighthead and circuit; if any step fails or the description is empty, the
// label is left as it is. Description "Red" on channel 0 gives "Red (Ch1)".
void CPhysOutputWidget::ShowChannelName(const ILuController& controller, const ILuPhysOutput& output, int channel)
{
    int lighthead = -1;
    int circuit = -1;
    if (!output.GetCircuitIndex(channel, &lighthead, &circuit))
        return;
    const ILuLighthead head = controller.GetLighthead(lighthead);
    if (head.IsNull())
        return;
    const ILuLightheadCircuit led = head.GetCircuit(circuit);
    if (led.IsNull())
        return;
    const QString description = FromDevice(led.GetDescription());
    if (!description.isEmpty())
        m_channelRows[channel].nameLabel->setText(description + QString::asprintf(" (Ch%d)", channel + 1));
}

void CPhysOutputWidget::ShowControllerValues(ILuController controller)
{
    if (controller.IsNull() || controller != m_controller)
        return;
    const ILuPhysOutput output = controller.GetPhysOutput();

    // Bounded by both the rows built at attach time and the device's present count, so a count
    // that grew since then cannot index past m_channelRows.
    const int channels = qMin(static_cast<int>(m_channelRows.size()), output.GetCurrentOutputsCount());
    for (int i = 0; i < channels; ++i) {
        ChannelRow& row = m_channelRows[i];
        ShowChannelName(controller, output, i);
        const IRangeValue current = output.GetCurrentOutputParams(i);
        // The range is set before the value, so a new value is not clamped to the old range.
        SetFieldRange(row.currentSpin, current.GetMin(), current.GetMax(), m_currentFactor);
        row.currentSpin->setValue(ToField(current.GetValue(), m_currentFactor));
        // -1 selects "None"; an index the combo does not hold selects nothing.
        const int item = output.GetTriggerIndex(i) + 1;
        // Trigger index 1 gives item 2, "Trigger 2"; with 2 trigger inputs, index 3 gives item 4,
        // which is out of range and clears the selection.
        row.triggerCombo->setCurrentIndex(item >= 0 && item < row.triggerCombo->count() ? item : -1);
        // Only the measured current is scaled by m_currentFactor; the measured voltage is shown as
        // read.
        row.measuredCurrentLabel->setText(
            QString::asprintf("%0.1f", output.GetLoadCurrentMeasure(i) * m_currentFactor));
        row.measuredVoltageLabel->setText(QString::asprintf("%0.1f", output.GetLoadVoltageMeasure(i)));
    }

    const int voltages = qMin(static_cast<int>(m_voltageRows.size()), output.GetVoltageOutputsCount());
    for (int j = 0; j < voltages; ++j) {
        VoltageRow& row = m_voltageRows[j];
        const IRangeValue voltage = output.GetVoltageOutputParams(j);
        SetFieldRange(row.voltageSpin, voltage.GetMin(), voltage.GetMax(), m_voltageFactor);
        row.voltageSpin->setValue(ToField(voltage.GetValue(), m_voltageFactor));
        row.autosenseBox->setChecked(output.GetVoltageOutputAutosense(j));
        row.optimalVoltageLabel->setText(QString::asprintf("%.0f", output.GetVoltageOutputOptimal(j)));
        row.measuredVoltageLabel->setText(QString::asprintf("%0.1f", output.GetVoltageOutputMeasure(j)));
    }
}

// The reverse of ShowControllerValues: field values are unscaled by FromField and written to the
// attached controller only, over the same bounded row counts.
void CPhysOutputWidget::ApplyToController(ILuController controller)
{
    if (controller.IsNull() || controller != m_controller)
        return;
    const ILuPhysOutput output = controller.GetPhysOutput();

    const int channels = qMin(static_cast<int>(m_channelRows.size()), output.GetCurrentOutputsCount());
    for (int i = 0; i < channels; ++i) {
        const ChannelRow& row = m_channelRows[i];
        output.GetCurrentOutputParams(i).SetValue(FromField(row.currentSpin->value(), m_currentFactor));
        // Without a selection the stored assignment is left alone rather than
        // sending an index no device knows.
        if (row.triggerCombo->currentIndex() >= 0)
            output.SetTriggerIndex(i, row.triggerCombo->currentIndex() - 1);
    }

    const int voltages = qMin(static_cast<int>(m_voltageRows.size()), output.GetVoltageOutputsCount());
    for (int j = 0; j < voltages; ++j) {
        const VoltageRow& row = m_voltageRows[j];
        output.GetVoltageOutputParams(j).SetValue(FromField(row.voltageSpin->value(), m_voltageFactor));
        // Autosense is written per voltage output, independently of the voltage value set above.
        output.SetVoltageOutputAutosense(j, row.autosenseBox->isChecked());
    }
}

// The name label is left out, so channel names stay enabled in every mode.
void CPhysOutputWidget::EnableChannelRows(bool on)
{
    for (ChannelRow& row : m_channelRows)
        SetEnabled({row.currentSpin, row.triggerCombo, row.measuredCurrentLabel, row.measuredVoltageLabel}, on);
}

void CPhysOutputWidget::EnableVoltageRows(bool on)
{
    for (VoltageRow& row : m_voltageRows)
        SetEnabled({row.voltageSpin, row.autosenseBox, row.optimalVoltageLabel, row.measuredVoltageLabel}, on);
}

// Modes not listed leave every row as it was.
void CPhysOutputWidget::OnModeChanged(int runningMode)
{
    switch (runningMode) {
    case kModeOff:
        EnableChannelRows(false);
        EnableVoltageRows(false);
        break;
    case kModeExternalTrigger:
    case kModeSoftwareTrigger:
    case kModeExternalSwitch:
    case kModeInternalTrigger:
        EnableChannelRows(true);
        EnableVoltageRows(true);
        break;
    case kModeContinuous:
        // Continuously on: no trigger decides when a channel fires.
        EnableChannelRows(true);
        // Has to follow EnableChannelRows, which has just switched the trigger combos on with the
        // rest of the row.
        for (ChannelRow& row : m_channelRows)
            row.triggerCombo->setEnabled(false);
        EnableVoltageRows(true);
        break;
    default:
        break;
    }
}

// Appends one pair per channel: the spin value in field units, and the combo index minus one, so
// "None" gives "-1" and no selection gives "-2".
void CPhysOutputWidget::GetChannelStrings(QList<QStringList>& list) const
{
    for (const ChannelRow& row : m_channelRows)
        list.append({QString::number(row.currentSpin->value()), QString::number(row.triggerCombo->currentIndex() - 1)});
}

// Only the first voltage output is exported: its value, then "1" or "0" for autosense.
void CPhysOutputWidget::GetVoltageStrings(QStringList& list) const
{
    // A controller without voltage outputs has nothing to contribute.
    if (m_voltageRows.empty())
        return;
    const VoltageRow& row = m_voltageRows.front();
    list << QString::number(row.voltageSpin->value())
         << (row.autosenseBox->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
}

} // namespace lucor
