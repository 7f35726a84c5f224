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
class QPushButton;
class QSpinBox;

namespace lucor {

class CLucorClient;

// The widgets of one trigger input.
struct TriggerRow
{
    QCheckBox* enableBox = nullptr;
    QSpinBox* delaySpin = nullptr;
    QSpinBox* onTimeSpin = nullptr;
    QSpinBox* offTimeSpin = nullptr;
    QLabel* frequencyLabel = nullptr;
    QPushButton* triggerButton = nullptr;
    QLabel* counterLabel = nullptr;
    QCheckBox* activeBox = nullptr;
};

// Editor of the trigger side of the selected controller: edge, inputs with
// their times, software triggers and trigger-active states.
class CTriggerWidget : public QWidget, public ILuObserver
{
    Q_OBJECT

public:
    CTriggerWidget(CLucorClient* mainWindow, Qt::WindowFlags flags = Qt::WindowFlags());
    ~CTriggerWidget() override;

    void AttachController(ILuController controller) override;
    void DetachController(ILuController controller) override;
    void ShowControllerValues(ILuController controller) override;
    void ApplyToController(ILuController controller) override;

    // Enables the widgets for a running-mode bit; other values change nothing.
    void OnModeChanged(int runningMode);

    // For the group broadcast: per row the on, off and delay numbers as
    // decimal texts (what the fields hold, not what they display) and "1"/"0".
    void GetTriggerStrings(QList<QStringList>& list) const;
    QString GetTriggerEdgeString() const;
    void SetRefreshPending(bool pending) { m_refreshPending = pending; }

    const std::vector<TriggerRow>& Rows() const { return m_rows; }
    QComboBox* EdgeBox() const { return m_edgeCB; }
    QComboBox* SoftwareTriggerBox() const { return m_swTriggerCB; }
    QCheckBox* ManualOffTimeBox() const { return m_manualOffTimeCB; }

public slots:
    void OnTriggerButton();
    void OnSoftwareTriggerTimer();
    void OnOffTimeChanged(int state);

private:
    void EnableTriggerRows(bool on);
    void EnableFirstRow();
    void ShowRepeatedTriggering();
    void RemoveHeaders();
    int RowCount(const ILuTiming& timing) const;

    QGridLayout* m_gridLayout;
    QLabel* m_edgeLabel;
    QComboBox* m_edgeCB;
    QLabel* m_swTriggerLabel;
    QComboBox* m_swTriggerCB;
    QLabel* m_label0;
    QLabel* m_label1;
    QLabel* m_label2;
    QLabel* m_label3;
    QCheckBox* m_manualOffTimeCB;
    QLabel* m_label4;
    QLabel* m_label6;
    QLabel* m_label7;
    std::vector<TriggerRow> m_rows;
    CLucorClient* m_mainWindow;
    ILuController m_controller;
    double m_timeFactor = 1000000.0;
    int m_triggerIndex = 0;
    bool m_refreshPending = false;
};

} // namespace lucor
