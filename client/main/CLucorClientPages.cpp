// The status, lighthead and description pages, help and the service tools.
#include "main/CLucorClient.h"

namespace lucor {

void CLucorClient::ResetStatusView()
{
    m_modeCB->setCurrentIndex(-1);
    for (QLabel* label : {m_typeLabel, m_userNameLabel, m_uniqueLabel, m_fwVersionLabel, m_temperatureLabel,
                          m_faultCodeLabel, m_inputVoltageLabel, m_maxInputPowerLabel, m_lightIdLabel})
        label->clear();
    m_statusTable->clear();
    m_statusTable->setColumnCount(2);
    m_statusTable->setRowCount(3);
    const QString titles[] = {tr("Controller Vendor"), tr("Serial Number"), tr("Hardware Version")};
    for (int row = 0; row < 3; ++row)
        m_statusTable->setItem(row, 0, new QTableWidgetItem(titles[row]));
    m_statusTable->resizeColumnsToContents();
    m_statusTable->resizeRowsToContents();
    for (int page = 0; page < m_tabWidget->count(); ++page)
        EnablePage(page, false);
    ShowLightheadPage(ILuController());
}

// The pages below are filled in by the page and tool support; until then
// they show nothing and the tools do not open.

void CLucorClient::ShowControllerDescription(const ILuController&)
{
}

void CLucorClient::ShowLightheadPage(const ILuController&)
{
}

void CLucorClient::ShowStatusValues(const ILuController&)
{
}

void CLucorClient::OnHelp()
{
}

void CLucorClient::OnShowDid()
{
}

void CLucorClient::OnUdpDlg()
{
}

void CLucorClient::OnFirmwareUpdate()
{
}

} // namespace lucor
