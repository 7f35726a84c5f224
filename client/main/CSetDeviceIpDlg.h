#pragma once

#include "main/LucorHandles.h"
#include "ui_CSetDeviceIpDlg.h"

#include <QDialog>

#include <string>
#include <vector>

class QAbstractButton;

namespace lucor {

// Changes one controller's network settings, user-defined name and group.
// Closes accepted only after the library reports the change done.
class CSetDeviceIpDlg : public QDialog, public Ui::ui_CSetDeviceIpDlg
{
    Q_OBJECT

public:
    explicit CSetDeviceIpDlg(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());

    // Shows the controller's current settings; call once before running.
    void SetController(const ILuController& controller);

    // The 32-bit form of a dotted address, first number highest. Only four
    // numbers of 0 to 255 are an address: anything else gives 0 and ok false.
    static quint32 IpTextToValue(const QString& text, bool* ok = nullptr);
    static QString IpValueToText(quint32 value);

    // The settings as the address change takes them, or none and the reason
    // when the entries cannot be sent as they are.
    std::vector<std::string> ConnectionParams(QString* refusal) const;

public slots:
    void OnClicked(QAbstractButton* button);

private:
    bool HasGroup() const;

    ILuController m_controller;
};

} // namespace lucor
