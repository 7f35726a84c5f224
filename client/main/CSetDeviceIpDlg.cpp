/*
 * Checks and sends one controller's new network settings, user-defined name and, on one model, its
 * group ID. SetController fills the fields from the controller and stores it; HasGroup and
 * ConnectionParams read that stored controller, so it must be called before the dialog runs.
 * OnClicked passes an accept-role click to ConnectionParams, which returns either the device
 * strings or an empty list with a reason. After the user confirms, it calls
 * ChangeConnectionParams, and the dialog closes accepted only when that call reports success.
 */
#include "main/CSetDeviceIpDlg.h"

#include "main/ClientDefs.h"
#include "main/CWaitCursor.h"
#include "main/DeviceText.h"

#include <QIntValidator>
#include <QMessageBox>

namespace lucor {

namespace {

constexpr int kOctets = 4;
constexpr quint32 kOctetMax = 255;

// A subnet mask is a run of one bits from the top, at least one of them.
bool IsSubnetMask(quint32 mask)
{
    const quint32 hostBits = ~mask;
    return mask != 0 && (hostBits & (hostBits + 1)) == 0;
}

// The controller stores its name as Latin-1 and splits its datagrams at '#'.
bool IsStorableName(const QString& name)
{
    // An empty name passes.
    for (const QChar c : name) {
        if (c == QLatin1Char('#') || c.unicode() > 0xff || c.category() == QChar::Other_Control)
            return false;
    }
    return true;
}

bool IsByteNumber(const QString& text)
{
    // Only digits are accepted, so blanks and signs that toUInt would take are refused. An empty
    // or overlong text makes toUInt fail, so ok stays false and the result is false even though
    // the 0 it returns is at most 255.
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    bool ok = false;
    return text.toUInt(&ok) <= kOctetMax && ok;
}

} // namespace

CSetDeviceIpDlg::CSetDeviceIpDlg(QWidget* parent, Qt::WindowFlags flags) : QDialog(parent, flags)
{
    setupUi(this);
    connect(m_buttonBox, &QDialogButtonBox::clicked, this, &CSetDeviceIpDlg::OnClicked);
    // The validator lets the field be empty, which ConnectionParams reads as group 0.
    m_groupID->setValidator(new QIntValidator(0, int(kOctetMax), this));
}

void CSetDeviceIpDlg::SetController(const ILuController& controller)
{
    m_controller = controller;
    // Only the kModelNWLU4 model has a group field; on other models it is disabled and never sent.
    if (HasGroup())
        m_groupID->setText(FromDevice(controller.GetUserDefinedGroup()));
    else
        m_groupID->setEnabled(false);

    // Over a serial port the network fields stay disabled and empty, and ConnectionParams refuses
    // to send.
    if (controller.GetConnectionType() == kSerialConnection) {
        for (QWidget* widget : {static_cast<QWidget*>(m_ipAddress), static_cast<QWidget*>(m_subnetMask),
                                static_cast<QWidget*>(m_DHCPRadio), static_cast<QWidget*>(m_persRadio)})
            widget->setEnabled(false);
    } else {
        m_ipAddress->setText(FromDevice(controller.GetConnectionParam(0)));
        m_subnetMask->setText(FromDevice(controller.GetConnectionParam(1)));
        const std::string mode = controller.GetConnectionParam(2);
        // Any other mode text leaves both radio buttons as they were.
        if (mode == "DHCP")
            m_DHCPRadio->setChecked(true);
        else if (mode == "PERSISTENT")
            m_persRadio->setChecked(true);
    }
    m_userName->setText(FromDevice(controller.GetUserDefinedName()));
}

bool CSetDeviceIpDlg::HasGroup() const
{
    return m_controller.GetControllerModel() == kModelNWLU4;
}

quint32 CSetDeviceIpDlg::IpTextToValue(const QString& text, bool* ok)
{
    // ok is cleared first, so every early return leaves it false.
    if (ok)
        *ok = false;
    const QStringList numbers = text.split(QLatin1Char('.'));
    if (numbers.size() != kOctets)
        return 0;
    quint32 value = 0;
    for (const QString& number : numbers) {
        // Digits only: toUInt would also take blanks and signs.
        if (number.isEmpty() || number.size() > 3 || !IsByteNumber(number))
            return 0;
        value = (value << 8) | number.toUInt();
    }
    if (ok)
        *ok = true;
    return value;
}

QString CSetDeviceIpDlg::IpValueToText(quint32 value)
{
    return QStringLiteral("%1.%2.%3.%4")
        .arg(value >> 24)
        .arg((value >> 16) & 0xff)
        .arg((value >> 8) & 0xff)
        .arg(value & 0xff);
}

std::vector<std::string> CSetDeviceIpDlg::ConnectionParams(QString* refusal) const
{
    // The change always carries an address and a mask; a controller on a
    // serial port shows neither, and inventing one would move the device.
    if (m_controller.GetConnectionType() == kSerialConnection) {
        *refusal = tr("This controller is reached through a serial port: it shows no Ip address and subnet "
                      "mask to send with the new settings.");
        return {};
    }
    bool addressOk = false;
    bool maskOk = false;
    // Both fields are parsed before any check, so an address error is reported before a mask
    // error.
    const quint32 address = IpTextToValue(m_ipAddress->text(), &addressOk);
    const quint32 mask = IpTextToValue(m_subnetMask->text(), &maskOk);
    if (!addressOk) {
        *refusal = tr("Please enter the Ip address as four numbers from 0 to 255.");
        return {};
    }
    if (!maskOk || !IsSubnetMask(mask)) {
        *refusal = tr("Please enter a valid subnet mask, such as 255.255.255.0.");
        return {};
    }
    const QString name = m_userName->text();
    if (!IsStorableName(name)) {
        *refusal = tr("The name must not hold '#', control characters or characters outside Latin-1.");
        return {};
    }
    // The order is address, mask, mode, name and, where the model has one, the group; the first
    // check that fails decides the reason returned.
    std::vector<std::string> params = {ToDevice(IpValueToText(address)), ToDevice(IpValueToText(mask)),
                                       m_DHCPRadio->isChecked() ? "DHCP" : "PERSISTENT", ToDevice(name)};
    if (HasGroup()) {
        const QString group = m_groupID->text().isEmpty() ? QStringLiteral("0") : m_groupID->text();
        if (!IsByteNumber(group)) {
            *refusal = tr("Please enter a group ID from 0 to 255.");
            return {};
        }
        params.push_back(ToDevice(group));
    }
    return params;
}

void CSetDeviceIpDlg::OnClicked(QAbstractButton* button)
{
    // Any button without the accept role closes the dialog rejected.
    if (m_buttonBox->buttonRole(button) != QDialogButtonBox::AcceptRole) {
        reject();
        return;
    }
    QString refusal;
    const std::vector<std::string> params = ConnectionParams(&refusal);
    // An empty list always comes with the refusal text filled in.
    if (params.empty()) {
        QMessageBox::warning(this, tr("LucorClient"), refusal);
        return;
    }
    QMessageBox question(QMessageBox::Question, tr("LucorClient"),
                         tr("Do you realy want to set new address to controller?\nAfter setting new address please "
                            "be patient and wait (up to 60 second).\n"),
                         QMessageBox::Yes | QMessageBox::No, this);
    if (question.exec() != QMessageBox::Yes)
        return;

    bool changed = false;
    {
        // The wait cursor lasts only for the blocking change, so it is gone before any message box
        // appears.
        CWaitCursor waitCursor;
        changed = m_controller.ChangeConnectionParams(params);
    }
    if (changed)
        accept();
    else
        QMessageBox::information(this, tr("LucorClient"), tr("Can not set new address to controller!"));
}

} // namespace lucor
