// The firmware update opened from the main window for a controller of the
// simulator that the window found and connected: the library's side of the
// update (disconnecting, reconnecting for the controller's EEPROM and the
// raw "UF#" send) is the real library's, the device's side the simulated
// controller and its bootloader. Runs inside the private namespace.
#include "ServiceFixture.h"

#include "firmware_dialog/FirmwareSamples.h"
#include "main/DeviceText.h"
#include "simulator/ProgrammingFile.h"
#include "tools/CFirmwareUpdateDlg.h"

#include <QElapsedTimer>
#include <QFile>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTimer>

namespace lucor::test {
namespace {

using sim::ControllerConfig;
using sim::ControllerFaults;

// The controller's application is back 300 ms after its bootloader's reset:
// within the shortened restart wait, so that the first Connect after it
// finds it, or (without the wait) only after Connect has been refused a few
// times. The program's own 20 s wait runs in the dialog's tests.
const CFirmwareUpdateDlg::EepromStepWaits kWaits{1000, 10000, 10000};
const CFirmwareUpdateDlg::EepromStepWaits kNoRestartWait{0, 10000, 10000};

class FirmwareUpdate : public ServiceTest
{
protected:
    // The controller, found and connected from the window, with a
    // bootloader that takes the file's program.
    void StartController(bool serial)
    {
        ASSERT_TRUE(files.isValid());
        ControllerConfig config = serial ? sim::DefaultSerialConfig(0) : sim::DefaultNetworkConfig(0);
        config.bootloaderImageSize = file.program.size();
        config.restartMs = 300;
        ASSERT_NO_FATAL_FAILURE(Start(config, serial));
        ASSERT_NO_FATAL_FAILURE(SearchAndConnect(serial));
        file.vendor = FromDevice(Controller().GetControllerVendor());
        file.minHardware = "1.0";
        file.maxHardware = "2.0";
        path = files.filePath("update.fw_update");
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(file.Bytes());
        serialNumber = config.mac;
        simulator.ClearReceived();
    }
    void SetFaults(const std::function<void(ControllerFaults&)>& change)
    {
        ControllerFaults faults;
        change(faults);
        simulator.SetFaults(index, faults);
    }

    // Opens the dialog with the window's button, checks the file and runs
    // the body in place of the upload; the dialog's log from the upload on.
    QStringList InDialog(const std::function<void(CFirmwareUpdateDlg&)>& upload,
                         const CFirmwareUpdateDlg::EepromStepWaits& waits = kWaits)
    {
        QStringList log;
        const bool opened = InNextDialog<CFirmwareUpdateDlg>(
            [this] { QTest::mouseClick(window->m_firmwareUpdateButton, Qt::LeftButton); },
            [&](CFirmwareUpdateDlg& dialog) {
                dialog.SetEepromStepWaitsForTest(waits);
                dialog.m_fileNameEdit->setText(path);
                dialog.m_checkFirmwareButton->click();
                ASSERT_TRUE(dialog.m_updateFirmwareButton->isEnabled());
                const int checkLines = dialog.m_statusBox->blockCount();
                upload(dialog);
                log = dialog.m_statusBox->toPlainText().split('\n').mid(checkLines);
            });
        EXPECT_TRUE(opened);
        return log;
    }
    QStringList Update(const CFirmwareUpdateDlg::EepromStepWaits& waits = kWaits)
    {
        return InDialog([](CFirmwareUpdateDlg& dialog) { dialog.m_updateFirmwareButton->click(); }, waits);
    }

    QStringList ApplicationLines() const
    {
        return {"Sending command = Norvake#E#" + serialNumber,
                "Received message = Norvake!",
                "Erasing device EEPROM memory successfull.",
                "Reseting device...",
                "Sending command = Norvake#B#" + serialNumber,
                "Received message = Norvake!",
                "Reseting device successfull."};
    }
    // Updates the controller, as lucor-sim sets it up, with the file that
    // lucor-sim writes for it; the program that its bootloader took.
    QByteArray UpdateWithTheSimulatorsOwnFile(bool serial)
    {
        StartController(serial);
        ControllerConfig config = simulator.Config(index);
        config.bootloaderImageSize = sim::DefaultNetworkConfig(0).bootloaderImageSize;
        simulator.SetConfig(index, config);
        QFile out(path);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(sim::ProgrammingFileFor(config));
        out.close();
        const QStringList log = Update();
        EXPECT_FALSE(log.isEmpty());
        EXPECT_EQ(log.value(log.size() - 1), "Programming PASSED...") << qPrintable(log.join('\n'));
        return simulator.Bootloader(index).image;
    }
    // Rows of the window's log that hold this text.
    int LogRows(const QString& text) const
    {
        QTest::qWait(50); // the log view is rebuilt once the reports are in
        int rows = 0;
        for (int i = 0; i < window->m_logList->topLevelItemCount(); ++i) {
            const QTreeWidgetItem* row = window->m_logList->topLevelItem(i);
            for (int column = 0; column < row->columnCount(); ++column)
                rows += row->text(column) == text ? 1 : 0;
        }
        return rows;
    }
    // The library has let the controller go, and the window says so.
    void ExpectDisconnected()
    {
        EXPECT_FALSE(Controller().IsConnected());
        EXPECT_TRUE(window->m_connectButton->isEnabled());
        EXPECT_FALSE(window->m_firmwareUpdateButton->isEnabled());
    }

    QTemporaryDir files;
    FirmwareFile file;
    QString path;
    QString serialNumber;
};

TEST_F(FirmwareUpdate, OverTheNetwork)
{
    file.program = Pattern(2000, 7);
    file.eeprom = Pattern(1000, 3);
    StartController(false);
    ASSERT_EQ(simulator.AcceptedConnections(index), 1);
    // At the first point where the sequence lets the window work, before
    // the first command leaves: the library's Disconnect has closed the
    // controller's connection.
    struct
    {
        bool ran = false;
        bool closed = false;
        bool connected = true;
        int erases = -1;
    } seen;
    const QStringList log = InDialog([&](CFirmwareUpdateDlg& dialog) {
        QTimer::singleShot(0, [&] {
            seen.ran = true;
            seen.closed = simulator.WaitUntil([this] { return simulator.OpenConnections(index) == 0; }, ScaledMs(1000));
            seen.connected = Controller().IsConnected();
            seen.erases = simulator.State(index).eepromEraseCount;
        });
        dialog.m_updateFirmwareButton->click();
    });
    EXPECT_TRUE(seen.ran);
    EXPECT_TRUE(seen.closed);
    EXPECT_FALSE(seen.connected);
    EXPECT_EQ(seen.erases, 0);

    EXPECT_EQ(log, ApplicationLines() + kBootloaderLines +
                       QStringList({"Connecting to controller...", "Programming controller EEPROM memory...",
                                    "Device EEPROM memory programmed successfully.", "Programming PASSED..."}));
    const sim::BootloaderState bootloader = simulator.Bootloader(index);
    EXPECT_EQ(bootloader.image, file.program);
    EXPECT_EQ(bootloader.eraseCount, 1);
    EXPECT_EQ(bootloader.restarts, 1);
    EXPECT_EQ(simulator.State(index).eepromEraseCount, 1);
    // A new connection once the application was back, for the raw send of
    // the EEPROM chunk alone, closed again afterwards.
    EXPECT_EQ(simulator.AcceptedConnections(index), 2);
    EXPECT_EQ(simulator.ReceivedFirmware(index), QList<QByteArray>({file.eeprom}));
    EXPECT_EQ(simulator.ReceivedLines(index),
              QList<QByteArray>({"+\r", "UF#" + QByteArray::number(file.eeprom.size()) + "#\r", "-\r"}));
    EXPECT_TRUE(simulator.WaitUntil([this] { return simulator.OpenConnections(index) == 0; }, ScaledMs(1000)));
    ExpectDisconnected();
}

TEST_F(FirmwareUpdate, RefusedEepromChunkFailsAndLeavesTheControllerDisconnected)
{
    StartController(false);
    SetFaults([](ControllerFaults& f) { f.refusedFirmwareData = true; });
    const QStringList log = Update(kNoRestartWait);
    EXPECT_EQ(log.mid(log.size() - 4),
              QStringList({"Connecting to controller...", "Programming controller EEPROM memory...",
                           "Device EEPROM memory programming failed!", kFailed}));
    EXPECT_EQ(log.count(kFailed), 1);
    EXPECT_EQ(simulator.Bootloader(index).image, file.program) << "the program itself was written";
    EXPECT_EQ(simulator.ReceivedFirmware(index), QList<QByteArray>({file.eeprom}));
    EXPECT_EQ(simulator.AcceptedConnections(index), 2);
    EXPECT_GT(LogRows("Could not connect to device."), 0) << "refused while the controller restarted";
    EXPECT_TRUE(simulator.WaitUntil([this] { return simulator.OpenConnections(index) == 0; }, ScaledMs(1000)));
    ExpectDisconnected();
}

// The controller ends its connection when the "UF#" command arrives: the
// step fails as soon as the library has let the raw send go, not after the
// exchange's 10 s.
TEST_F(FirmwareUpdate, ConnectionLostAtTheEepromChunkFailsPromptly)
{
    StartController(false);
    // The new connection's "+" and then its "UF#" line, which is not taken.
    SetFaults([](ControllerFaults& f) { f.dropAfterLines = 2; });
    QElapsedTimer clock;
    qint64 programmingAt = -1;
    qint64 failedAt = -1;
    const QStringList log = InDialog(
        [&](CFirmwareUpdateDlg& dialog) {
            QObject::connect(dialog.m_statusBox, &QPlainTextEdit::textChanged, &dialog, [&] {
                const QString last = dialog.m_statusBox->document()->lastBlock().text();
                if (last == "Programming controller EEPROM memory...")
                    programmingAt = clock.elapsed();
                else if (last == "Device EEPROM memory programming failed!" && failedAt < 0)
                    failedAt = clock.elapsed();
            });
            clock.start();
            dialog.m_updateFirmwareButton->click();
        },
        kNoRestartWait);
    EXPECT_EQ(log.mid(log.size() - 4),
              QStringList({"Connecting to controller...", "Programming controller EEPROM memory...",
                           "Device EEPROM memory programming failed!", kFailed}));
    ASSERT_GE(programmingAt, 0);
    ASSERT_GE(failedAt, 0);
    EXPECT_LT(failedAt - programmingAt, ScaledMsBelow(3000, kNoRestartWait.rawSendMs))
        << "reported promptly, not after the exchange's 10 s";
    EXPECT_TRUE(simulator.ReceivedFirmware(index).isEmpty());
    EXPECT_EQ(simulator.Bootloader(index).image, file.program) << "the program itself was written";
    ExpectDisconnected();
}

// The serial path: the library's Disconnect releases the line before the
// dialog opens it (it is locked while open), and nothing reconnects it.
TEST_F(FirmwareUpdate, OverTheSerialLine)
{
    StartController(true);
    const QStringList log = Update();
    EXPECT_EQ(log, QStringList({"Erasing device EEPROM memory successfull.", "Reseting device...",
                                "Reseting device successfull."}) +
                       kBootloaderLines +
                       QStringList(
                           {"Device EEPROM memory is not programmed over the serial line.", "Programming PASSED..."}));
    EXPECT_EQ(simulator.Bootloader(index).image, file.program);
    EXPECT_EQ(simulator.State(index).eepromEraseCount, 1);
    EXPECT_TRUE(simulator.ReceivedFirmware(index).isEmpty());
    ASSERT_TRUE(simulator.WaitUntil([this] { return simulator.Bootloader(index).restarts == 1; }, ScaledMs(5000)));
    QTest::qWait(300);
    for (const QByteArray& line : simulator.ReceivedLines(index))
        EXPECT_FALSE(line.startsWith('+')) << "no transaction after the update";
    ExpectDisconnected();

    // The dialog let the line go as well: the window connects and reads again.
    QTest::mouseClick(window->m_connectButton, Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([this] { return !window->IsTransactionPending(); }, 15000));
    EXPECT_TRUE(Controller().IsConnected());
    EXPECT_TRUE(simulator.ReceivedLines(index).contains("RA\r"));
}

// The running mode the window read from the controller refuses the update
// before anything is sent; the controller stays connected.
TEST_F(FirmwareUpdate, RefusedWhileTheControllerRuns)
{
    StartController(false);
    sim::ControllerState state = simulator.State(index);
    state.runningModeCode = 2; // continuous
    simulator.SetState(index, state);
    QTest::mouseClick(window->m_readButton, Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([this] { return !window->IsTransactionPending(); }, 15000));
    ASSERT_EQ(Controller().GetRunningMode(), 4);
    simulator.ClearReceived();

    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    const QStringList log = InDialog([&](CFirmwareUpdateDlg& dialog) {
        CModalResponder responder({[&](QWidget* modal) {
            QMessageBox* box = ExpectMessageBox(modal);
            if (!box)
                return;
            title = box->windowTitle();
            text = box->text();
            icon = box->icon();
            box->button(QMessageBox::Ok)->click();
        }});
        dialog.m_updateFirmwareButton->click();
        EXPECT_TRUE(responder.AllAnswered());
        EXPECT_TRUE(dialog.m_updateFirmwareButton->isEnabled()) << "the dialog stays usable";
    });
    EXPECT_EQ(title, "Firmware Update");
    EXPECT_EQ(text,
              "Can not update firmware while controller not in OFF mode.\nPlease set running mode to OFF.\nFAILED");
    EXPECT_EQ(icon, QMessageBox::Critical);
    EXPECT_TRUE(log.isEmpty());
    EXPECT_TRUE(simulator.ReceivedDatagrams().isEmpty());
    EXPECT_TRUE(simulator.ReceivedLines(index).isEmpty());
    EXPECT_TRUE(simulator.Bootloader(index).requests.isEmpty());
    EXPECT_TRUE(Controller().IsConnected());
    EXPECT_EQ(simulator.OpenConnections(index), 1);
    EXPECT_TRUE(window->m_firmwareUpdateButton->isEnabled());
}

// The programming file that lucor-sim writes beside the program (scripts/run)
// fits the controllers it simulates, over the network and the serial line.
TEST_F(FirmwareUpdate, TheSimulatorsOwnFileUpdatesItsNetworkController)
{
    EXPECT_FALSE(UpdateWithTheSimulatorsOwnFile(false).isEmpty());
    EXPECT_EQ(simulator.ReceivedFirmware(index).size(), 1);
}

TEST_F(FirmwareUpdate, TheSimulatorsOwnFileUpdatesItsSerialController)
{
    EXPECT_FALSE(UpdateWithTheSimulatorsOwnFile(true).isEmpty());
}

} // namespace
} // namespace lucor::test
