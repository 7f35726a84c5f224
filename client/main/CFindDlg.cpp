/*
 * Keeps the confirmed search options in three flags. Accept copies the boxes into them, and any
 * other button puts the boxes back from them. ConnectionMask and ModelFilter are built only from
 * the flags.
 */
#include "main/CFindDlg.h"
#include "main/ClientDefs.h"

namespace lucor {

CFindDlg::CFindDlg(QWidget* parent, Qt::WindowFlags flags) : QDialog(parent, flags)
{
    setupUi(this);
    connect(m_buttonBox, &QDialogButtonBox::clicked, this, &CFindDlg::OnClicked);
    RestoreChoices();
}

void CFindDlg::OnClicked(QAbstractButton* button)
{
    if (m_buttonBox->buttonRole(button) == QDialogButtonBox::AcceptRole) {
        m_useEthernet = m_ethernetCB->isChecked();
        m_useRs232 = m_rs232CB->isChecked();
        m_useModelFilter = m_vantrelCB->isChecked();
        accept();
        return;
    }
    // Cancel or close undoes unconfirmed ticks, so the dialog reopens with the last accepted
    // choice.
    RestoreChoices();
    reject();
}

void CFindDlg::RestoreChoices()
{
    m_ethernetCB->setChecked(m_useEthernet);
    m_rs232CB->setChecked(m_useRs232);
    m_vantrelCB->setChecked(m_useModelFilter);
}

int CFindDlg::ConnectionMask() const
{
    return (m_useEthernet ? kNetworkConnections : 0) | (m_useRs232 ? kSerialConnection : 0);
}

QString CFindDlg::ModelFilter() const
{
    return m_useModelFilter ? QStringLiteral("NWLUX") : QString();
}

} // namespace lucor
