#pragma once

#include "main/LucorHandles.h"
#include "tools/CFirmwareFile.h"
#include "tools/CFirmwareUpdater.h"
#include "ui_CFirmwareUpdateDlg.h"

#include <QByteArray>
#include <QDialog>
#include <QString>

namespace lucor {

class CLucorClient;

// The firmware update of one controller: checks a programming file against
// it, then switches it to its bootloader, programs it on its serial line or
// over UDP and, on the network, writes its EEPROM chunk through the library.
// The steps run nested in the upload button's slot, each one emitting the
// signal of the next.
class CFirmwareUpdateDlg : public QDialog, public Ui::ui_CFirmwareUpdateDlg
{
    Q_OBJECT

public:
    // The fixed waits of the controller-EEPROM step. The program always uses
    // these; only tests shorten them.
    struct EepromStepWaits
    {
        int restartMs = 20000;   // the controller's application starts again
        int reconnectMs = 10000; // Connect is tried again for this long
        int rawSendMs = 10000;   // the "UF#" exchange
    };

    // The main window is the parent and shares the last firmware file.
    explicit CFirmwareUpdateDlg(CLucorClient* mainWindow, Qt::WindowFlags flags = Qt::WindowFlags());
    ~CFirmwareUpdateDlg() override;

    void SetController(ILuController controller);
    bool IsUpdating() const { return m_updating; }
    void SetEepromStepWaitsForTest(const EepromStepWaits& waits) { m_waits = waits; }

public slots:
    void OnFileNameBrowse();
    void OnCheckFirmwareFile();
    void OnUpdateFirmware();

    void reject() override;

signals:
    void signalResetApp();
    void signalConnectBootloader();
    void signalEraseProgramMemory();
    void signalProgramMemory();
    void signalResetBootloader();
    void signalProgramEEPROM();
    void signalProgrammingFinished(bool success);

protected:
    void closeEvent(QCloseEvent* event) override;

private slots:
    void OnResetApp();
    void OnConnectBootloader();
    void OnEraseProgramMemory();
    void OnProgramMemory();
    void OnResetBootloader();
    void OnProgramEEPROM();
    void OnProgrammingFinished(bool success);

private:
    class CRunning;

    void Append(const QString& line);
    void LetGuiRun();
    // A step failed: its line, then the end of the update.
    void EndWithFailure(const QString& line);
    // Sleeps in steps of 100 ms, keeping the window drawn, until the clock
    // reaches the milliseconds.
    void Wait(int milliseconds);
    bool ProgramControllerEeprom();
    void ShowPreconditionFailure(const QString& text);

    CLucorClient* m_mainWindow;
    ILuController m_controller;
    bool m_serialPath = false;
    QString m_portName;
    QString m_lastFolder;
    QString m_fileName;
    CFirmwareFile m_file;
    CFirmwareUpdater m_updater;
    EepromStepWaits m_waits;

    // The update in progress: it cannot be started again, and it programs
    // the chunks it started with whatever is checked meanwhile.
    bool m_updating = false;
    QByteArray m_programChunk;
    QByteArray m_eepromChunk;
    // Kept until the raw-send transaction has finished or been aborted.
    QByteArray m_rawSendMessage;
    QByteArray m_rawSendReply;
};

} // namespace lucor
