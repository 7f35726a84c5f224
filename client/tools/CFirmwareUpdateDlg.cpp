/*
 * Runs a controller's firmware update from this dialog. Browse picks a file and voids the last
 * check. Check runs CFirmwareFile against the controller's vendor, model and hardware version and
 * enables upload only on a pass. Upload tests the running mode and address mode, copies the
 * chunks, disconnects, erases the controller's EEPROM and emits signalResetApp. That starts a
 * chain of slots, each emitting the next: application reset, bootloader connect, program erase,
 * program write, bootloader reset, then on the network the EEPROM write, and last the finish.
 * Sender and receiver share a thread, so each emit calls its slot directly and the whole chain
 * runs inside the upload slot. Meanwhile processEvents keeps the window drawn, and m_updating
 * refuses new starts and closing.
 */
#include "tools/CFirmwareUpdateDlg.h"

#include "main/CLucorClient.h"
#include "main/ClientDefs.h"
#include "main/DeviceText.h"
#include "main/TransactionPoll.h"
#include "platform/Sleep.h"
#include "tools/ApplicationCommands.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>

namespace lucor {

namespace {

// The size of the zero-filled reply buffer for the controller-EEPROM exchange.
constexpr int kRawSendReplySize = 256;
constexpr int kWaitStepMs = 100;
// Compared with connection parameter 2 to tell a persistent address from DHCP.
const char kPersistentAddress[] = "PERSISTENT";

} // namespace

// While the update runs: nothing that starts or feeds another one, nor the
// file field, can be used. Afterwards the file may be chosen again, but
// neither checked nor uploaded until the dialog is opened anew.
class CFirmwareUpdateDlg::CRunning
{
public:
    // m_updating is set first, because every log line runs processEvents and queued clicks could
    // reach the slots.
    explicit CRunning(CFirmwareUpdateDlg& dialog) : m_dialog(dialog)
    {
        m_dialog.m_updating = true;
        SetFileWidgetsEnabled(false);
        m_dialog.m_checkFirmwareButton->setEnabled(false);
        m_dialog.m_updateFirmwareButton->setEnabled(false);
    }
    // Runs once the emit at the end of the upload scope returns, that is, after the whole chain.
    // It leaves the check and upload buttons disabled.
    ~CRunning()
    {
        SetFileWidgetsEnabled(true);
        m_dialog.m_updating = false;
    }
    // Not copyable, so only one guard restores the dialog's state.
    CRunning(const CRunning&) = delete;
    CRunning& operator=(const CRunning&) = delete;

private:
    void SetFileWidgetsEnabled(bool enabled)
    {
        m_dialog.m_browseButton->setEnabled(enabled);
        m_dialog.m_fileNameEdit->setEnabled(enabled);
    }

    CFirmwareUpdateDlg& m_dialog;
};

CFirmwareUpdateDlg::CFirmwareUpdateDlg(CLucorClient* mainWindow, Qt::WindowFlags flags)
    : QDialog(mainWindow, flags), m_mainWindow(mainWindow), m_updater([this](const QString& line) {
          Append(line);
          LetGuiRun();
      })
{
    setupUi(this);
    connect(m_browseButton, &QPushButton::clicked, this, &CFirmwareUpdateDlg::OnFileNameBrowse);
    connect(m_checkFirmwareButton, &QPushButton::clicked, this, &CFirmwareUpdateDlg::OnCheckFirmwareFile);
    connect(m_updateFirmwareButton, &QPushButton::clicked, this, &CFirmwareUpdateDlg::OnUpdateFirmware);
    // These connections carry the update chain. Being same-thread, each emit runs its slot before
    // returning.
    connect(this, &CFirmwareUpdateDlg::signalResetApp, this, &CFirmwareUpdateDlg::OnResetApp);
    connect(this, &CFirmwareUpdateDlg::signalConnectBootloader, this, &CFirmwareUpdateDlg::OnConnectBootloader);
    connect(this, &CFirmwareUpdateDlg::signalEraseProgramMemory, this, &CFirmwareUpdateDlg::OnEraseProgramMemory);
    connect(this, &CFirmwareUpdateDlg::signalProgramMemory, this, &CFirmwareUpdateDlg::OnProgramMemory);
    connect(this, &CFirmwareUpdateDlg::signalResetBootloader, this, &CFirmwareUpdateDlg::OnResetBootloader);
    connect(this, &CFirmwareUpdateDlg::signalProgramEEPROM, this, &CFirmwareUpdateDlg::OnProgramEEPROM);
    connect(this, &CFirmwareUpdateDlg::signalProgrammingFinished, this, &CFirmwareUpdateDlg::OnProgrammingFinished);

    // Upload waits for a passed check.
    m_updateFirmwareButton->setEnabled(false);
    if (m_mainWindow)
        m_fileNameEdit->setText(m_mainWindow->m_lastFirmwareFile);
}

CFirmwareUpdateDlg::~CFirmwareUpdateDlg() = default;

void CFirmwareUpdateDlg::SetController(ILuController controller)
{
    m_controller = controller;
    // Any connection type other than serial takes the network path.
    m_serialPath = !m_controller.IsNull() && m_controller.GetConnectionType() == kSerialConnection;
    if (m_serialPath) {
        // Connection parameter 0 is the port name here and the address on the network path.
        m_portName = FromDevice(m_controller.GetConnectionParam(0));
        m_updater.SetSerialPath(m_portName);
    }
}

void CFirmwareUpdateDlg::Append(const QString& line)
{
    m_statusBox->appendPlainText(line);
}

void CFirmwareUpdateDlg::LetGuiRun()
{
    // Input is delivered here too, which is why the slots and close handlers test m_updating.
    QCoreApplication::processEvents();
}

void CFirmwareUpdateDlg::EndWithFailure(const QString& line)
{
    Append(line);
    LetGuiRun();
    // The finish slot still runs, so a serial connection is closed after a failure as well.
    emit signalProgrammingFinished(false);
}

void CFirmwareUpdateDlg::reject()
{
    // Escape does nothing while updating.
    if (!m_updating)
        QDialog::reject();
}

void CFirmwareUpdateDlg::closeEvent(QCloseEvent* event)
{
    if (m_updating)
        event->ignore();
    else
        QDialog::closeEvent(event);
}

void CFirmwareUpdateDlg::OnFileNameBrowse()
{
    if (m_updating)
        return;
    const QString fileName =
        QFileDialog::getOpenFileName(this, tr("Open encrypted firmware programming file"), m_lastFolder,
                                     tr("Encrypted firmware programming file (*.fw_update)"));
    if (fileName.isEmpty())
        return;
    m_lastFolder = QFileInfo(fileName).absolutePath();
    m_fileName = fileName;
    m_fileNameEdit->setText(fileName);
    // What the last file's check said does not concern this one.
    m_statusBox->clear();
    if (m_mainWindow)
        m_mainWindow->m_lastFirmwareFile = fileName;
    // Upload stays refused until the new file passes its own check.
    m_file.ClearPassed();
    m_updateFirmwareButton->setEnabled(false);
}

void CFirmwareUpdateDlg::OnCheckFirmwareFile()
{
    if (m_updating)
        return;
    // The check uses the field's text, which may have been typed, not only browsed.
    m_fileName = m_fileNameEdit->text();
    // Without a controller nothing is checked and the upload button keeps its state.
    if (m_controller.IsNull())
        return;
    const FirmwareTarget target{FromDevice(m_controller.GetControllerVendor()),
                                FromDevice(m_controller.GetControllerModel()),
                                FromDevice(m_controller.GetHardwareVersion())};
    // A file that cannot be opened ends an earlier passed check as well.
    const bool passed = m_file.Check(m_fileName, target, [this](const QString& line) { Append(line); });
    // Only a file that passed is remembered in the main window.
    if (passed && m_mainWindow)
        m_mainWindow->m_lastFirmwareFile = m_fileNameEdit->text();
    m_updateFirmwareButton->setEnabled(passed);
}

void CFirmwareUpdateDlg::ShowPreconditionFailure(const QString& text)
{
    QMessageBox::critical(this, tr("Firmware Update"), text, QMessageBox::Ok);
}

void CFirmwareUpdateDlg::OnUpdateFirmware()
{
    // The button being enabled is not trusted alone: a passed check and a controller are both
    // required.
    if (m_updating || m_controller.IsNull() || !m_file.Passed())
        return;
    const QString address = FromDevice(m_controller.GetConnectionParam(0));
    const QString addressMode = FromDevice(m_controller.GetConnectionParam(2));
    const QString serialNumber = FromDevice(m_controller.GetSerialNumber());

    if (m_controller.GetRunningMode() != kModeOff) {
        ShowPreconditionFailure(tr("Can not update firmware while controller not in OFF mode.\n"
                                   "Please set running mode to OFF.\nFAILED"));
        return;
    }
    // A serial update needs no address, so only the network path requires a persistent one.
    if (!m_serialPath && addressMode != kPersistentAddress) {
        ShowPreconditionFailure(tr("Can not update firmware while controller uses DHCP IP configuration protocol.\n"
                                   "Please set persistent IP address.\nFAILED"));
        return;
    }

    {
        // The guard spans the nested chain started by the emit below, so the dialog cannot be
        // closed or restarted until every step has returned.
        const CRunning running(*this);
        // Copied so that a later Check, which clears m_file's chunks, cannot change what this
        // update programs.
        m_programChunk = m_file.ProgramChunk();
        m_eepromChunk = m_file.EepromChunk();
        if (!m_serialPath)
            m_updater.SetNetworkPath(address);
        m_updater.SetSerialNumber(serialNumber);

        // The controller is disconnected, and the main window's actions are updated to match.
        m_controller.Disconnect();
        if (m_mainWindow)
            m_mainWindow->UpdateControllerActions();

        // A failed erase, like a failed reset, does not stop the update, since a device already in
        // bootloader mode would fail both. Only the later steps end it.
        if (m_updater.EraseControllerEeprom())
            Append(tr("Erasing device EEPROM memory successfull."));
        else
            Append(
                tr("Erasing device EEPROM memory failed. Device might already be in bootloader mode. Continuing..."));
        Append(tr("Reseting device..."));
        LetGuiRun();
        emit signalResetApp();
    }

    // Reached after the chain has returned. The file must be checked again in a reopened dialog.
    m_updateFirmwareButton->setEnabled(false);
    m_checkFirmwareButton->setEnabled(false);
    if (m_mainWindow)
        m_mainWindow->m_lastFirmwareFile = m_fileNameEdit->text();
}

void CFirmwareUpdateDlg::OnResetApp()
{
    if (m_updater.ResetApplication())
        Append(tr("Reseting device successfull."));
    else
        Append(tr("Reseting device failed. Device might already be in bootloader mode. Continuing..."));
    Append(tr("Connecting to bootloader..."));
    LetGuiRun();
    emit signalConnectBootloader();
}

void CFirmwareUpdateDlg::OnConnectBootloader()
{
    if (!m_updater.ConnectBootloader()) {
        EndWithFailure(tr("Connecting to bootloader failed!"));
        return;
    }
    Append(tr("Connected to bootloader."));
    Append(tr("Erasing device program memory..."));
    LetGuiRun();
    emit signalEraseProgramMemory();
}

void CFirmwareUpdateDlg::OnEraseProgramMemory()
{
    if (!m_updater.EraseProgramMemory()) {
        EndWithFailure(tr("Erasing device program memory failed!"));
        return;
    }
    Append(tr("Device program memory erased."));
    Append(tr("Programming device program memory..."));
    LetGuiRun();
    emit signalProgramMemory();
}

void CFirmwareUpdateDlg::OnProgramMemory()
{
    if (!m_updater.ProgramMemoryData(m_programChunk)) {
        EndWithFailure(tr("Device program memory programming failed!"));
        return;
    }
    Append(tr("Device program memory programmed successfully."));
    Append(tr("Reseting device..."));
    LetGuiRun();
    emit signalResetBootloader();
}

void CFirmwareUpdateDlg::OnResetBootloader()
{
    if (!m_updater.ResetBootloader()) {
        EndWithFailure(tr("Device reseting failed!"));
        return;
    }
    Append(tr("Device reseted successfully."));
    // On the network the EEPROM step follows, and on serial the update ends as passed.
    if (!m_serialPath) {
        emit signalProgramEEPROM();
        return;
    }
    // The controller's EEPROM was erased at the start and its chunk goes
    // only over the network: the log must not imply it was written.
    Append(tr("Device EEPROM memory is not programmed over the serial line."));
    emit signalProgrammingFinished(true);
}

void CFirmwareUpdateDlg::Wait(int milliseconds)
{
    QElapsedTimer clock;
    clock.start();
    // Ends on the first step at or past the time, so for example 20000 ms takes about 200 steps
    // and may overshoot by up to one.
    while (clock.elapsed() < milliseconds) {
        SleepMilliseconds(kWaitStepMs);
        LetGuiRun();
    }
}

void CFirmwareUpdateDlg::OnProgramEEPROM()
{
    Append(tr("Connecting to controller..."));
    LetGuiRun();
    // Gives the restarted application time to come up before any Connect.
    Wait(m_waits.restartMs);

    QElapsedTimer clock;
    clock.start();
    // Connect is tried every 100 ms until it succeeds or reconnectMs has passed since the wait
    // ended.
    while (!m_controller.Connect() && clock.elapsed() < m_waits.reconnectMs) {
        SleepMilliseconds(kWaitStepMs);
        LetGuiRun();
    }
    // The connection state, not the loop's exit, decides whether the EEPROM step proceeds.
    if (!m_controller.IsConnected()) {
        EndWithFailure(tr("Device EEPROM memory programming failed!"));
        return;
    }

    Append(tr("Programming controller EEPROM memory..."));
    LetGuiRun();
    if (ProgramControllerEeprom()) {
        Append(tr("Device EEPROM memory programmed successfully."));
        emit signalProgrammingFinished(true);
    } else {
        EndWithFailure(tr("Device EEPROM memory programming failed!"));
    }
    // The controller is disconnected after either outcome, and after the finish slot has run.
    m_controller.Disconnect();
    if (m_mainWindow)
        m_mainWindow->UpdateControllerActions();
}

bool CFirmwareUpdateDlg::ProgramControllerEeprom()
{
    m_rawSendMessage = ControllerEepromMessage(m_eepromChunk);
    // A fresh zero-filled reply, so ControllerEepromWritten judges only this exchange's answer.
    m_rawSendReply.fill('\0', kRawSendReplySize);
    const int markerLength = int(qstrlen(CONTROLLER_EEPROM_END_MARKER));
    m_controller.SetBuffersForRawSend(m_rawSendMessage.constData(), m_rawSendMessage.size(), m_rawSendReply.data(),
                                      m_rawSendReply.size(), CONTROLLER_EEPROM_END_MARKER, markerLength);
    // A transaction that does not start or does not finish within rawSendMs fails the step without
    // reading the reply.
    if (!m_controller.BeginTransaction(kRawSend) || !AwaitTransaction(m_controller, m_waits.rawSendMs))
        return false;
    m_controller.WaitForTransaction();
    // The verdict rests on the reply's contents alone.
    return ControllerEepromWritten(m_rawSendReply);
}

void CFirmwareUpdateDlg::OnProgrammingFinished(bool success)
{
    if (success)
        Append(tr("Programming PASSED..."));
    else
        Append(tr("Programming FAILED! Please check device and retry..."));
    // Only the serial path holds the updater's own connection. The network path has already
    // disconnected in OnProgramEEPROM.
    if (m_serialPath) {
        m_updater.CloseSerialConnection();
        if (m_mainWindow)
            m_mainWindow->UpdateControllerActions();
    }
}

} // namespace lucor
