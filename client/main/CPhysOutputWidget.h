#pragma once

#include "main/ILuObserver.h"

#include <QList>
#include <QStringList>
#include <QWidget>

#include <vector>

class QCheckBox;
class QComboBox;
class QGridLayout;
class QLabel;
class QSpinBox;

namespace lucor {

// The widgets of one current output (load channel).
struct ChannelRow
{
    QLabel* nameLabel = nullptr;
    QSpinBox* currentSpin = nullptr;
    QComboBox* triggerCombo = nullptr;
    QLabel* measuredCurrentLabel = nullptr;
    QLabel* measuredVoltageLabel = nullptr;
};

// The widgets of one voltage output.
struct VoltageRow
{
    QLabel* nameLabel = nullptr;
    QSpinBox* voltageSpin = nullptr;
    QCheckBox* autosenseBox = nullptr;
    QLabel* optimalVoltageLabel = nullptr;
    QLabel* measuredVoltageLabel = nullptr;
};

// Editor of the output side of the selected controller: channel currents
// with their trigger, and the voltage outputs.
class CPhysOutputWidget : public QWidget, public ILuObserver
{
    Q_OBJECT

public:
    explicit CPhysOutputWidget(QWidget* parent, Qt::WindowFlags flags = Qt::WindowFlags());
    ~CPhysOutputWidget() override;

    void AttachController(ILuController controller) override;
    void DetachController(ILuController controller) override;
    void ShowControllerValues(ILuController controller) override;
    void ApplyToController(ILuController controller) override;

    // Enables the rows for a running-mode bit; other values change nothing.
    void OnModeChanged(int runningMode);

    // For the group broadcast, numbers as decimal texts: per channel the
    // current and the trigger index; the voltage and "1"/"0" of the first
    // voltage output.
    void GetChannelStrings(QList<QStringList>& list) const;
    void GetVoltageStrings(QStringList& list) const;

    const std::vector<ChannelRow>& ChannelRows() const { return m_channelRows; }
    const std::vector<VoltageRow>& VoltageRows() const { return m_voltageRows; }

private:
    void EnableChannelRows(bool on);
    void EnableVoltageRows(bool on);
    void ShowChannelName(const ILuController& controller, const ILuPhysOutput& output, int channel);

    QGridLayout* m_gridLayout;
    QLabel* m_label1;
    QLabel* m_label2;
    QLabel* m_label3;
    QLabel* m_label4;
    QLabel* m_label5;
    QLabel* m_label6;
    QLabel* m_label7;
    QLabel* m_label8;
    std::vector<ChannelRow> m_channelRows;
    std::vector<VoltageRow> m_voltageRows;
    ILuController m_controller;
    double m_currentFactor = 1000.0;
    double m_voltageFactor = 1.0;
};

} // namespace lucor
