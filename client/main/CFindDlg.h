#pragma once

#include "ui_CFindDlg.h"

#include <QDialog>

class QAbstractButton;

namespace lucor {

// The options of a controller search; the last confirmed choice is kept for
// the next search.
class CFindDlg : public QDialog, public Ui::ui_CFindDlg
{
    Q_OBJECT

public:
    explicit CFindDlg(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());

    // The search arguments from the confirmed choice (never the boxes).
    int ConnectionMask() const;
    QString ModelFilter() const;

    void RestoreChoices();

public slots:
    void OnClicked(QAbstractButton* button);

private:
    bool m_useEthernet = true;
    bool m_useRs232 = true;
    bool m_useModelFilter = true;
};

} // namespace lucor
