#pragma once

#include "main/LucorHandles.h"
#include "model/CEepromSignature.h"
#include "ui_CDidDlg.h"

#include <QDialog>

#include <vector>

namespace lucor {

class CCircuitWidget;

// Edits a local copy of a lighthead's EEPROM signature as a lighthead
// description or as raw pages, reads it from and writes it to the controller,
// and opens and saves it as a definition file (*.lucor_did).
class CDidDlg : public QDialog, public Ui::ui_CDidDlg
{
    Q_OBJECT

public:
    explicit CDidDlg(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());

    // Once, before the dialog runs. Without a controller, or with one that
    // holds no signature, the dialog edits a blank local signature only.
    void SetController(const ILuController& controller);

    const CEepromSignature& Signature() const { return m_signature; }
    // Pages of the last write that the lighthead did not confirm.
    const std::vector<int>& FailedPages() const { return m_failedPages; }

public slots:
    void OnReadEEPROM();
    void OnWriteEEPROM();
    void OnOpenFile();
    void OnSaveFile();
    void AddCircuit();
    void RemoveCircuit();
    void RawTabUpdate(int index);

private:
    void ShowNotConnected();
    void RefreshSignature();
    bool ReadEEPROM();
    bool WriteEEPROM();
    bool WritePage(int page);
    bool ConfirmWrite();

    void SignatureToForm();
    void FormToSignature();
    void UpdateRawTab();
    void RawTabToSignature();
    // The local image as the current data page shows it.
    void ViewToSignature();
    void ViewInto(CEepromSignature& signature) const;
    void FormInto(CEepromSignature& signature) const;
    void RawTabInto(CEepromSignature& signature) const;
    CCircuitWidget* CircuitPage(int index) const;

    ILuController m_controller;
    CEepromSignature m_signature;
    QString m_lastFolder;
    QString m_fileFilter;
    // The controller's signature was not read in full, so the views show a
    // blank image instead of what the lighthead holds.
    bool m_readIncomplete = false;
    std::vector<int> m_failedPages;
};

} // namespace lucor
