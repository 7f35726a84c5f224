// The group broadcast of the shown parameters.
#include "main/CLucorClient.h"

#include "main/CPhysOutputWidget.h"
#include "main/CTriggerWidget.h"
#include "main/ClientDefs.h"
#include "main/DeviceText.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QMessageBox>
#include <QSpacerItem>

namespace lucor {

namespace {

using BroadcastPairs = std::vector<std::pair<std::string, std::string>>;

// The library collects replies for the whole operation time-out.
constexpr double kBroadcastTimeout = 3.0;
constexpr double kOperationTimeout = 10.0;
constexpr int kFailureListWidth = 500;

// The running modes a group broadcast can carry; any other would reach the
// controllers as "off".
bool IsBroadcastMode(int mode)
{
    switch (mode) {
    case kModeOff:
    case kModeExternalTrigger:
    case kModeContinuous:
    case kModeSoftwareTrigger:
    case kModeExternalSwitch:
    case kModeInternalTrigger:
        return true;
    default:
        return false;
    }
}

QString Translate(const char* text)
{
    return QCoreApplication::translate("lucor::CLucorClient", text);
}

// The library pads the rows' columns with blanks.
QFont FixedFont()
{
    QFont font(QStringLiteral("Courier New"));
    font.setStyleHint(QFont::TypeWriter);
    return font;
}

void ShowBroadcastResult(const std::vector<std::string>& failures)
{
    if (failures.empty()) {
        QMessageBox box(QMessageBox::Information, Translate("Success"), Translate("Broadcast successfull"),
                        QMessageBox::Ok);
        box.setFont(FixedFont());
        box.exec();
        return;
    }
    QString text;
    for (const std::string& failure : failures)
        text += FromDevice(failure) + QLatin1Char('\n');
    QMessageBox box(QMessageBox::Warning, Translate("Unsuccessful controller list"), text, QMessageBox::Ok);
    box.setTextFormat(Qt::PlainText); // controllers name themselves
    box.setFont(FixedFont());
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout()))
        grid->addItem(new QSpacerItem(kFailureListWidth, 0, QSizePolicy::Minimum, QSizePolicy::Expanding),
                      grid->rowCount(), 0, 1, grid->columnCount());
    box.exec();
}

} // namespace

void CLucorClient::OnBroadcast()
{
    if (QMessageBox::question(this, tr("LucorClient"), tr("Broadcast new params?\n"),
                              QMessageBox::Yes | QMessageBox::No, QMessageBox::NoButton) != QMessageBox::Yes)
        return;
    const ILuController controller = SelectedController();
    std::vector<std::string> failures;
    bool sent = false;
    bool refused = false;
    if (!controller.IsNull() && controller.GetControllerModel() == kModelNWLU4) {
        BroadcastPairs list;
        refused = !BroadcastList(list, controller);
        if (!refused) {
            m_api.SetOperationTimeout(kBroadcastTimeout);
            sent = m_api.GroupBroadcast(&list, &failures);
        }
    }
    m_api.SetOperationTimeout(kOperationTimeout);
    // The controllers' values may have changed under the trigger panel.
    m_triggerWidget->SetRefreshPending(true);

    if (refused) {
        const QString text =
            m_modeCB->currentIndex() < 0
                ? tr("Please choose a running mode before broadcasting.")
                : tr("The running mode \"%1\" cannot be sent by a group broadcast.").arg(m_modeCB->currentText());
        QMessageBox::warning(this, tr("LucorClient"), text);
    } else if (sent) {
        ShowBroadcastResult(failures);
    }
}

bool CLucorClient::BroadcastList(BroadcastPairs& list, const ILuController& controller) const
{
    if (controller.IsNull() || controller.GetControllerModel() != kModelNWLU4)
        return false;
    // The mode from the entry's own value: its text is translated.
    const int mode = m_modeCB->currentIndex() >= 0 ? m_modeCB->currentData().toInt() : 0;
    if (!IsBroadcastMode(mode))
        return false;

    const auto add = [&list](const QString& key, const QString& value) {
        list.emplace_back(ToDevice(key), ToDevice(value));
    };
    add(QStringLiteral("Model"), FromDevice(controller.GetControllerModel()));
    add(QStringLiteral("GroupID"), FromDevice(controller.GetUserDefinedGroup()));
    add(QStringLiteral("RunMode"), QString::number(mode));
    add(QStringLiteral("TriggerEdge"), m_triggerWidget->GetTriggerEdgeString());

    // Without a voltage output the pairs are missing and the library refuses
    // the list.
    QStringList voltage;
    m_physOutputWidget->GetVoltageStrings(voltage);
    if (voltage.size() == 2) {
        add(QStringLiteral("OutputVoltageMode"), voltage[1]);
        add(QStringLiteral("OutputVoltage"), voltage[0]);
    }

    // Trigger rows hold on, off and delay time and the mode; channel rows
    // the current and the trigger index.
    QList<QStringList> triggers;
    m_triggerWidget->GetTriggerStrings(triggers);
    for (int i = 0; i < triggers.size(); ++i) {
        const QString index = QString::number(i);
        add(QStringLiteral("TriggerDelayTime#") + index, triggers[i][2]);
        add(QStringLiteral("TriggerOnTime#") + index, triggers[i][0]);
        add(QStringLiteral("TriggerOffTime#") + index, triggers[i][1]);
        add(QStringLiteral("TriggerMode#") + index, triggers[i][3]);
    }
    QList<QStringList> channels;
    m_physOutputWidget->GetChannelStrings(channels);
    for (int j = 0; j < channels.size(); ++j) {
        const QString index = QString::number(j);
        add(QStringLiteral("ChannelCurrent#") + index, channels[j][0]);
        add(QStringLiteral("ChannelTriggerIndex#") + index, channels[j][1]);
    }
    return true;
}

} // namespace lucor
