/*
 * Shows and edits the trigger inputs of one controller as rows of a grid under shared header
 * labels. AttachController builds one row of widgets per input, ShowControllerValues copies the
 * library's timing into the rows, ApplyToController writes them back, and DetachController deletes
 * the rows and hides the headers again. OnModeChanged enables widgets for each running mode from a
 * fixed table. A Fire button sends one software trigger, runs repeated triggers while a modal box
 * is open, or toggles the input's trigger-active state, and then starts a status read through the
 * main window. Times pass between library and fields scaled by m_timeFactor.
 */
#include "main/CTriggerWidget.h"

#include "main/CLucorClient.h"
#include "main/ClientDefs.h"
#include "main/FormFit.h"
#include "main/PanelFields.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>

#include <cstdint>

namespace lucor {

namespace {

// Running modes in which Fire sends software triggers; in the modes below it toggles
// trigger-active instead, when the timing offers that.
constexpr int kSoftwareTriggerModes = kModeSoftwareTrigger | kModeTrigger;
constexpr int kTriggerActiveModes = kModeExternalTrigger | kModeInternalTrigger;

// 100 ms gives the 10 Hz named in the software trigger choice.
constexpr int kRepeatIntervalMs = 100;

QSpinBox* TimeSpin(const char* toolTip)
{
    return NewFieldSpin(toolTip, Qt::AlignRight | Qt::AlignVCenter);
}

// The strobe frequency of one input; a zero period has none.
QString FrequencyText(double delay, double onTime, double offTime)
{
    // For example, a delay of 0.0001, an on time of 0.0002 and an off time of 0.0007 make a period
    // of 0.001, shown as "1000.0". A zero period shows "0.0" instead of dividing by zero.
    const double period = delay + onTime + offTime;
    return QString::asprintf("%.1f", period > 0.0 ? 1.0 / period : 0.0);
}

// The device counts events in 16 bits.
QString CounterText(int count)
{
    // A count of 70000 shows as 4464, and -1 shows as 65535.
    return QString::asprintf("%u", static_cast<unsigned>(static_cast<uint16_t>(count)));
}

} // namespace

// Only the headers are made here, and they stay hidden; rows exist only while a controller with
// trigger inputs is attached.
CTriggerWidget::CTriggerWidget(CLucorClient* mainWindow, Qt::WindowFlags flags)
    : QWidget(mainWindow, flags), m_mainWindow(mainWindow)
{
    m_gridLayout = new QGridLayout(this);
    m_gridLayout->setObjectName(QStringLiteral("m_gridLayout"));
    m_gridLayout->setHorizontalSpacing(3);
    m_gridLayout->setVerticalSpacing(3);
    m_gridLayout->setContentsMargins(0, 0, 0, 0);

    m_edgeLabel = new QLabel(QCoreApplication::translate("CLucorClientBase", "Trigger Edge"), this);
    m_edgeLabel->setObjectName(QStringLiteral("m_edgeLabel"));
    m_edgeCB = new QComboBox(this);
    // The item data are the edge codes the library reads and writes; index -1 shows no edge until
    // ShowControllerValues finds one.
    m_edgeCB->addItem(tr("Positive"), 1);
    m_edgeCB->addItem(tr("Negative"), 2);
    m_edgeCB->setCurrentIndex(-1);
    m_edgeCB->setToolTip(
        PanelToolTip("Select if the device reacts on positive or negative edges from an applied trigger signal."));

    m_swTriggerLabel = new QLabel(QCoreApplication::translate("CLucorClientBase", "Test SW Trigger"), this);
    m_swTriggerLabel->setObjectName(QStringLiteral("m_edgeLabel"));
    m_swTriggerLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_swTriggerCB = new QComboBox(this);
    // OnTriggerButton treats data 0 as a single pulse and anything else as repeated triggering.
    m_swTriggerCB->addItem(tr("Single Pulse"), 0);
    m_swTriggerCB->addItem(tr("Repeated 10Hz"), 1);
    m_swTriggerCB->setCurrentIndex(0);
    m_swTriggerCB->setToolTip(
        PanelToolTip("Select how to operate the software trigger.<br><i>Note: This feature is only "
                     "available in the running mode <b>Software Trigger</b>.</i>"));

    m_label0 = new QLabel(QCoreApplication::translate("CTriggerWidgetBase", "Enable\nTriggers"), this);
    m_label1 = new QLabel(QCoreApplication::translate("CTriggerWidgetBase", "Delay Time\n[µs]"), this);
    m_label2 = new QLabel(QCoreApplication::translate("CTriggerWidgetBase", "On Time\n[µs]"), this);
    m_label3 = new QLabel(QCoreApplication::translate("CTriggerWidgetBase", "\tOff Time\n[µs]"), this);
    m_manualOffTimeCB = new QCheckBox(this);
    connect(m_manualOffTimeCB, &QCheckBox::stateChanged, this, &CTriggerWidget::OnOffTimeChanged);
    m_label4 = new QLabel(QCoreApplication::translate("CTriggerWidgetBase", "Frequency\n[Hz]"), this);
    m_label6 = new QLabel(QCoreApplication::translate("CTriggerWidgetBase", "Event\nCounter"), this);
    m_label7 = new QLabel(QCoreApplication::translate("CTriggerWidgetBase", "Trigger\nStatus"), this);

    for (QWidget* header : WidgetList{m_edgeLabel, m_edgeCB, m_swTriggerLabel, m_swTriggerCB, m_label0, m_label1,
                                      m_label2, m_label3, m_manualOffTimeCB, m_label4, m_label6, m_label7})
        header->hide();
}

CTriggerWidget::~CTriggerWidget() = default;

int CTriggerWidget::RowCount(const ILuTiming& timing) const
{
    // The rows were built for the attached controller; never index past them.
    return qMin(static_cast<int>(m_rows.size()), timing.GetTriggerInputCount());
}

void CTriggerWidget::AttachController(ILuController controller)
{
    // Attaching again first removes the old rows, so rows never pile up.
    if (!m_rows.empty())
        DetachController(m_controller);
    m_controller = controller;
    if (controller.IsNull())
        return;
    const ILuTiming timing = controller.GetTiming();
    const int count = timing.GetTriggerInputCount();
    // Without trigger inputs the panel stays empty, and the Show and Apply calls return at once.
    if (count < 1)
        return;

    // The edge row appears only when the timing reports a non-zero edge.
    if (timing.GetTriggerEdge() != 0) {
        m_edgeLabel->show();
        m_edgeCB->setCurrentIndex(-1);
        m_edgeCB->show();
        m_gridLayout->addWidget(m_edgeLabel, 0, 0);
        m_gridLayout->addWidget(m_edgeCB, 0, 1, 1, 2);
    }
    m_swTriggerLabel->show();
    m_swTriggerCB->show();
    m_gridLayout->addWidget(m_swTriggerLabel, 0, 3);
    m_gridLayout->addWidget(m_swTriggerCB, 0, 4, 1, 3);

    // The header ranges come from input 0; each row's own range is set in ShowControllerValues.
    const IRangeValue delay = timing.GetTriggerDelayTime(0);
    const IRangeValue onTime = timing.GetTriggerOnTime(0);
    const IRangeValue offTime = timing.GetTriggerOffTime(0);
    m_label1->setText(RangeHeader(tr("Delay Time\n%1 - %2[µs]"), delay.GetMin(), delay.GetMax(), m_timeFactor));
    m_label2->setText(RangeHeader(tr("On Time\n%1 - %2[µs]"), onTime.GetMin(), onTime.GetMax(), m_timeFactor));
    // Five blanks leave room for the check box in the same cell.
    m_label3->setText(RangeHeader(tr("     Off Time\n%1 - %2[µs]"), offTime.GetMin(), offTime.GetMax(), m_timeFactor));

    m_gridLayout->addWidget(m_label0, 1, 0);
    m_gridLayout->addWidget(m_label1, 1, 1);
    m_gridLayout->addWidget(m_label2, 1, 2);
    m_gridLayout->addWidget(m_manualOffTimeCB, 1, 3, Qt::AlignLeft | Qt::AlignTop);
    m_gridLayout->addWidget(m_label3, 1, 3);
    m_gridLayout->addWidget(m_label4, 1, 4);
    m_gridLayout->addWidget(m_label6, 1, 6);
    m_gridLayout->addWidget(m_label7, 1, 7);
    for (QWidget* header :
         WidgetList{m_label0, m_label1, m_label2, m_label3, m_manualOffTimeCB, m_label4, m_label6, m_label7})
        header->show();

    m_rows.resize(count);
    for (int i = 0; i < count; ++i) {
        TriggerRow& row = m_rows[i];
        row.enableBox = new QCheckBox(tr("Trigger %1").arg(i + 1));
        row.enableBox->setToolTip(PanelToolTip("Enables/disables triggers on startup and on parameter change."));
        row.delaySpin = TimeSpin("Time interval between the receipt of a trigger signal and the initiation of an "
                                 "output pulse.<br><i>Note: The minimal delay is limited by hardware.</i>");
        row.onTimeSpin = TimeSpin("Length of the outgoing pulse, generated by the controller.<br><i>Note: Too "
                                  "high values can damage the lighthead!</i>");
        row.offTimeSpin = TimeSpin("Time after each outgoing pulse, where no triggers are accepted.<br><i>Note: "
                                   "This interval is needed to recharge the internal strobing-capacitors.</i>");
        row.frequencyLabel = NewValueLabel(QString::asprintf("%.1f", 0.0),
                                           "Frequency with which the physical output can be driven with the "
                                           "current configuration.",
                                           Qt::AlignRight | Qt::AlignVCenter);
        row.triggerButton = new QPushButton(tr("Fire"));
        // The index stored in a property lets one slot serve every Fire button.
        row.triggerButton->setProperty("triggerIndex", i);
        row.triggerButton->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        connect(row.triggerButton, &QPushButton::clicked, this, &CTriggerWidget::OnTriggerButton);
        row.counterLabel = NewValueLabel(QString::number(0), "Number of triggers received/generated.",
                                         Qt::AlignRight | Qt::AlignVCenter);
        row.activeBox = new QCheckBox(tr("Active %1").arg(i + 1));
        row.activeBox->setEnabled(false);
        row.activeBox->setToolTip(PanelToolTip("Current status of trigger."));

        // Grid rows 0 and 1 hold the headers, so input i goes in row 2 + i.
        const int gridRow = 2 + i;
        m_gridLayout->addWidget(row.enableBox, gridRow, 0);
        m_gridLayout->addWidget(row.delaySpin, gridRow, 1);
        m_gridLayout->addWidget(row.onTimeSpin, gridRow, 2);
        m_gridLayout->addWidget(row.offTimeSpin, gridRow, 3);
        m_gridLayout->addWidget(row.frequencyLabel, gridRow, 4);
        m_gridLayout->addWidget(row.triggerButton, gridRow, 5);
        // 32 x 23 pixels, as far as each of its texts fits, in the panel's font.
        row.triggerButton->setFixedSize(
            SizeForTexts(*row.triggerButton, {tr("Fire"), tr("Start"), tr("Stop")}, QSize(32, 23)));
        m_gridLayout->addWidget(row.counterLabel, gridRow, 6);
        m_gridLayout->addWidget(row.activeBox, gridRow, 7);
    }
}

void CTriggerWidget::RemoveHeaders()
{
    for (QWidget* header : WidgetList{m_label0, m_label1, m_label2, m_label3, m_label4, m_label6, m_label7, m_edgeLabel,
                                      m_edgeCB, m_swTriggerLabel, m_swTriggerCB, m_manualOffTimeCB}) {
        m_gridLayout->removeWidget(header);
        header->hide();
    }
}

void CTriggerWidget::DetachController(ILuController)
{
    // The argument is ignored: the rows built for the stored controller are removed. Clearing
    // m_controller afterwards makes the slots return early.
    RemoveHeaders();
    for (TriggerRow& row : m_rows) {
        // Each button is disconnected and removed from the layout before its widget is deleted.
        disconnect(row.triggerButton, &QPushButton::clicked, this, &CTriggerWidget::OnTriggerButton);
        for (QWidget* widget : WidgetList{row.enableBox, row.delaySpin, row.onTimeSpin, row.offTimeSpin,
                                          row.frequencyLabel, row.triggerButton, row.counterLabel, row.activeBox}) {
            m_gridLayout->removeWidget(widget);
            delete widget;
        }
    }
    m_rows.clear();
    m_controller = ILuController();
}

void CTriggerWidget::ShowControllerValues(ILuController controller)
{
    // A controller without trigger inputs has an empty panel.
    if (controller.IsNull() || m_rows.empty())
        return;
    const ILuTiming timing = controller.GetTiming();
    const int edge = timing.GetTriggerEdge();
    if (edge != 0)
        m_edgeCB->setCurrentIndex(m_edgeCB->findData(edge));

    const int mode = controller.GetRunningMode();
    // This enabled state later decides whether the Fire buttons are enabled.
    m_swTriggerCB->setEnabled((mode & kSoftwareTriggerModes) != 0);
    const bool triggerActiveButtons = timing.IsTriggerActiveAvailable() && (mode & kTriggerActiveModes) != 0;

    const int count = RowCount(timing);
    for (int i = 0; i < count; ++i) {
        TriggerRow& row = m_rows[i];
        // Trigger mode 1 means the input is enabled.
        row.enableBox->setChecked(timing.GetTriggerMode(i) == 1);

        const IRangeValue ranges[] = {timing.GetTriggerDelayTime(i), timing.GetTriggerOnTime(i),
                                      timing.GetTriggerOffTime(i)};
        QSpinBox* spins[] = {row.delaySpin, row.onTimeSpin, row.offTimeSpin};
        // The range is set before the value so the spin box does not clamp the new value to the
        // old range.
        for (int k = 0; k < 3; ++k)
            SetFieldRange(spins[k], ranges[k].GetMin(), ranges[k].GetMax(), m_timeFactor);
        double values[3];
        for (int k = 0; k < 3; ++k) {
            values[k] = ranges[k].GetValue();
            spins[k]->setValue(ToField(values[k], m_timeFactor));
        }

        // Enabled states relative to the panel, whatever its ancestors are.
        const bool rowEnabled = row.enableBox->isEnabledTo(this);
        // The off time can be edited only on an enabled row with manual off time checked.
        row.offTimeSpin->setEnabled(rowEnabled && m_manualOffTimeCB->isChecked());
        row.triggerButton->setEnabled(m_swTriggerCB->isEnabledTo(this));
        row.triggerButton->setText(tr("Fire"));
        row.triggerButton->setToolTip(PanelToolTip("Send software trigger on this channel."));

        row.frequencyLabel->setText(FrequencyText(values[0], values[1], values[2]));
        row.counterLabel->setText(CounterText(timing.GetTriggerEventCount(i)));

        // The library may keep an active input as any non-zero value.
        const bool active = timing.GetTriggerActive(i) != 0;
        row.activeBox->setChecked(active);
        // With trigger-active available in these modes, Fire becomes Start or Stop and follows the
        // row's enabled state.
        if (triggerActiveButtons) {
            row.triggerButton->setToolTip(
                PanelToolTip("Start/stop listening to trigger input for current session.<br><i>Note: This state is "
                             "reset to \"not active\" after restarting, or sending any further command to "
                             "controller.</i>"));
            row.triggerButton->setEnabled(rowEnabled);
            row.triggerButton->setText(active ? tr("Stop") : tr("Start"));
        }
    }
}

void CTriggerWidget::ApplyToController(ILuController controller)
{
    if (controller.IsNull() || m_rows.empty())
        return;
    const ILuTiming timing = controller.GetTiming();
    // The edge is written only when an edge is selected.
    if (m_edgeCB->currentIndex() >= 0)
        timing.SetTriggerEdge(m_edgeCB->currentData().toInt());

    const int count = RowCount(timing);
    for (int i = 0; i < count; ++i) {
        const TriggerRow& row = m_rows[i];
        timing.GetTriggerDelayTime(i).SetValue(FromField(row.delaySpin->value(), m_timeFactor));
        timing.GetTriggerOnTime(i).SetValue(FromField(row.onTimeSpin->value(), m_timeFactor));
        const IRangeValue offTime = timing.GetTriggerOffTime(i);
        // Unless manual off time is checked, each input gets the smallest off time its range
        // allows, whatever the spin shows.
        offTime.SetValue(m_manualOffTimeCB->isChecked() ? FromField(row.offTimeSpin->value(), m_timeFactor)
                                                        : offTime.GetMin());
        timing.SetTriggerMode(i, row.enableBox->isChecked() ? 1 : 0);
    }
}

// The state argument is ignored; the check box itself is read.
void CTriggerWidget::OnOffTimeChanged(int)
{
    if (m_controller.IsNull())
        return;
    for (TriggerRow& row : m_rows)
        row.offTimeSpin->setEnabled(row.enableBox->isEnabledTo(this) && m_manualOffTimeCB->isChecked());
}

void CTriggerWidget::OnTriggerButton()
{
    // The sender is null when the slot is called directly; then only the pending refresh below
    // runs.
    auto* button = qobject_cast<QPushButton*>(sender());
    if (m_controller.IsNull())
        return;
    // One transaction at a time for the whole program.
    if (m_mainWindow->IsTransactionPending())
        return;

    if (m_refreshPending) {
        // A group broadcast changed the device behind our back: read it back
        // before acting on it.
        m_mainWindow->OnReadController();
        // Each transaction is waited for before the next begins, so the device's values are read
        // in before Fire acts.
        m_controller.WaitForTransaction();
        m_controller.BeginTransaction(kReadAll);
        m_controller.WaitForTransaction();
        m_mainWindow->OnProcessTimer();
        m_mainWindow->UpdateControllerActions();
        m_refreshPending = false;
    }

    if (!button)
        return;
    // The index is kept in a member because the timer slot takes no arguments.
    m_triggerIndex = button->property("triggerIndex").toInt();

    if (m_controller.GetRunningMode() & kSoftwareTriggerModes) {
        if (m_swTriggerCB->currentData().toInt() == 0)
            OnSoftwareTriggerTimer();
        else
            ShowRepeatedTriggering();
    } else {
        const ILuTiming timing = m_controller.GetTiming();
        if (!timing.IsTriggerActiveAvailable())
            return;
        // An active input is written as 0 and an inactive one as 1, and the change is sent at
        // once.
        const bool active = timing.GetTriggerActive(m_triggerIndex) != 0;
        timing.SetTriggerActive(m_triggerIndex, active ? 0 : 1);
        m_controller.BeginTransaction(kWriteTriggerActive);
        m_controller.WaitForTransaction();
    }
    // Every path that gets this far, single, repeated or toggle, ends with a status read.
    m_mainWindow->StartTransaction(m_controller, kReadStatus);
}

void CTriggerWidget::ShowRepeatedTriggering()
{
    auto* timer = new QTimer(this);
    connect(timer, &QTimer::timeout, this, &CTriggerWidget::OnSoftwareTriggerTimer);
    // The timer keeps firing in the box's nested event loop; deleting it after the box closes
    // stops the triggers.
    timer->start(kRepeatIntervalMs);
    // The main window stays disabled while triggers repeat, so none of its other actions can run
    // meanwhile.
    m_mainWindow->setEnabled(false);
    {
        // Without a parent: a child of the disabled window would be disabled
        // with it, and the triggering could never be stopped.
        QMessageBox box(QMessageBox::Information, QStringLiteral("LucorClient"),
                        tr("Repeated software triggering started.\nPress OK to cancel."), QMessageBox::Ok);
        box.setWindowModality(Qt::ApplicationModal);
        box.exec();
    }
    m_mainWindow->setEnabled(true);
    delete timer;
}

void CTriggerWidget::OnSoftwareTriggerTimer()
{
    // Triggers stop once the controller is detached.
    if (!m_controller.IsNull())
        m_controller.SendSoftwareTrigger(m_triggerIndex);
}

void CTriggerWidget::EnableTriggerRows(bool on)
{
    for (TriggerRow& row : m_rows) {
        SetEnabled(
            {row.triggerButton, row.delaySpin, row.counterLabel, row.onTimeSpin, row.enableBox, row.frequencyLabel},
            on);
        // The off-time spins are always disabled here; where needed, OnOffTimeChanged and
        // EnableFirstRow enable them again.
        row.offTimeSpin->setEnabled(false);
    }
}

void CTriggerWidget::EnableFirstRow()
{
    if (m_rows.empty())
        return;
    TriggerRow& row = m_rows.front();
    // In internal trigger mode only input 0 is used, so its whole row is enabled again, including
    // the off time.
    SetEnabled({row.enableBox, row.delaySpin, row.onTimeSpin, row.offTimeSpin, row.frequencyLabel, row.triggerButton,
                row.counterLabel},
               true);
}

void CTriggerWidget::OnModeChanged(int runningMode)
{
    struct ModeStates
    {
        int mode;
        bool edge;
        bool softwareTrigger;
        bool manualOffTime;
        bool manualOffTimeEnabled;
        bool rows;
    };
    // One entry per running mode: edge, software trigger choice, manual off time checked and
    // enabled, and rows enabled. Checking the manual box may run OnOffTimeChanged before
    // EnableTriggerRows, which then disables the off-time spins again.
    static const ModeStates table[] = {
        {kModeOff, false, false, false, false, false},
        {kModeExternalTrigger, true, false, false, true, true},
        {kModeContinuous, false, false, false, false, false},
        {kModeSoftwareTrigger, false, true, false, true, true},
        {kModeExternalSwitch, false, false, false, false, false},
        {kModeInternalTrigger, false, false, true, true, false},
    };
    const ModeStates* states = nullptr;
    // The mode must equal an entry exactly, so combined bits match nothing and change nothing.
    for (const ModeStates& entry : table)
        if (entry.mode == runningMode)
            states = &entry;
    if (!states)
        return;

    m_edgeCB->setEnabled(states->edge);
    m_swTriggerCB->setEnabled(states->softwareTrigger);
    m_manualOffTimeCB->setChecked(states->manualOffTime);
    m_manualOffTimeCB->setEnabled(states->manualOffTimeEnabled);
    EnableTriggerRows(states->rows);
    // In external switch mode the rows stay disabled, but each enable box can still be switched.
    if (runningMode == kModeExternalSwitch)
        for (TriggerRow& row : m_rows)
            row.enableBox->setEnabled(true);
    if (runningMode == kModeInternalTrigger)
        EnableFirstRow();
}

void CTriggerWidget::GetTriggerStrings(QList<QStringList>& list) const
{
    for (const TriggerRow& row : m_rows)
        list.append({QString::number(row.onTimeSpin->value()), QString::number(row.offTimeSpin->value()),
                     QString::number(row.delaySpin->value()),
                     row.enableBox->isChecked() ? QStringLiteral("1") : QStringLiteral("0")});
}

QString CTriggerWidget::GetTriggerEdgeString() const
{
    // Any other text, including no selection, gives "2".
    return m_edgeCB->currentText() == QLatin1String("Positive") ? QStringLiteral("1") : QStringLiteral("2");
}

} // namespace lucor
