// Whole updates through the firmware dialog: the library's side played by
// the stand-in controller, the device's by the simulated controller and its
// bootloader, over UDP (inside the private namespace) and over a
// pseudo-terminal.
#include "DialogFixture.h"
#include "PrivateSerialFolder.h"

#include "simulator/CSimulator.h"

#include <QElapsedTimer>
#include <QMessageBox>
#include <QTimer>

namespace lucor::test {
namespace {

using sim::ControllerConfig;
using sim::ControllerFaults;

// Serves both as the simulated controller's MAC and as the serial number the recorder reports, so
// both sides name the same device.
const char kNetworkSerialNumber[] = "02A0B1C289AB";
// The EEPROM step after the controller's restart: Connect is tried at once
// and again until the application is back.
const CFirmwareUpdateDlg::EepromStepWaits kShortWaits{0, 2000, 300};

// The calls with repeats in a row taken as one.
std::vector<std::string> Collapsed(const std::vector<std::string>& calls)
{
    // Only neighbouring repeats merge. For example,
    // {"Disconnect","Connect","Connect","Buffers","Disconnect"} becomes
    // {"Disconnect","Connect","Buffers","Disconnect"}, so retried Connects count once while the
    // two Disconnects both remain.
    std::vector<std::string> collapsed;
    for (const std::string& call : calls) {
        if (collapsed.empty() || collapsed.back() != call)
            collapsed.push_back(call);
    }
    return collapsed;
}

class UpdateTest : public DialogTest
{
protected:
    // A new dialog with the file checked and passed.
    void Prepare(const CFirmwareUpdateDlg::EepromStepWaits& waits)
    {
        // The waits are set on the fresh dialog before the check and before any upload.
        OpenDialog().SetEepromStepWaitsForTest(waits);
        path = Write(file.Bytes());
        ASSERT_TRUE(Check(path));
        // The check's lines are counted so UpdateLog can drop them and show only what the upload
        // wrote.
        checkLines = Log().size();
    }
    void Upload() { dialog->m_updateFirmwareButton->click(); }
    QStringList UpdateLog() const { return Log().mid(checkLines); }

    void SetFaults(const std::function<void(ControllerFaults&)>& change)
    {
        // Starts from default faults each time, so faults set by an earlier call do not carry
        // over.
        ControllerFaults faults;
        change(faults);
        simulator.SetFaults(0, faults);
    }
    void SetImageSize(int size)
    {
        // The current config is read first so only the image size changes.
        ControllerConfig config = simulator.Config(0);
        config.bootloaderImageSize = size;
        simulator.SetConfig(0, config);
    }

    // Once over: the file may be chosen again, but this dialog neither checks
    // nor uploads again, and the window shows the controller disconnected.
    void ExpectOver()
    {
        EXPECT_FALSE(dialog->IsUpdating());
        EXPECT_FALSE(dialog->m_updateFirmwareButton->isEnabled());
        EXPECT_FALSE(dialog->m_checkFirmwareButton->isEnabled());
        EXPECT_TRUE(dialog->m_browseButton->isEnabled());
        EXPECT_TRUE(dialog->m_fileNameEdit->isEnabled());
        EXPECT_EQ(window->m_lastFirmwareFile, path);
        // The recorder's fake ends disconnected, and the window's update button follows that
        // state.
        EXPECT_FALSE(controller.State().connected);
        EXPECT_FALSE(window->m_firmwareUpdateButton->isEnabled());
    }

    sim::CSimulator simulator;
    FirmwareFile file;
    QString path;
    int checkLines = 0;
};

class DialogNetworkUpdate : public UpdateTest
{
protected:
    void SetUp() override
    {
        UpdateTest::SetUp();
        ControllerConfig config = sim::DefaultNetworkConfig(0);
        config.mac = kNetworkSerialNumber;
        // Kept equal to the program's size. Tests that change the program call SetImageSize with
        // the new size as well.
        config.bootloaderImageSize = file.program.size();
        config.restartMs = 300;
        // The controller must get index 0, the index every later simulator call uses.
        ASSERT_EQ(simulator.AddNetworkController(config), 0) << qPrintable(simulator.LastError());
        ASSERT_TRUE(simulator.Start());
        address = config.address;
        // The fake reports the simulator's address with persistent addressing, which the update
        // requires, as the DHCP case below shows.
        controller.State().connectionParams = {address.toStdString(), "255.255.255.0", "PERSISTENT"};
        ResetRecording();
    }

    // The library connects once the application's TCP port is back.
    void ResetRecording()
    {
        RecordedUpdate& update = controller.Update();
        update = RecordedUpdate();
        update.serialNumber = kNetworkSerialNumber;
        // Connect succeeds only once the simulated endpoint is listening again, so the EEPROM step
        // has to retry until the controller is back after its restart.
        update.connectSucceeds = [this] { return simulator.Endpoint(0).listening; };
    }

    static QStringList ApplicationLines()
    {
        const QString number = kNetworkSerialNumber;
        // The application sees an EEPROM erase, then a reset into the bootloader. Each command
        // carries the serial number and is acknowledged.
        return {"Sending command = Norvake#E#" + number,
                "Received message = Norvake!",
                "Erasing device EEPROM memory successfull.",
                "Reseting device...",
                "Sending command = Norvake#B#" + number,
                "Received message = Norvake!",
                "Reseting device successfull."};
    }
    std::string EepromMessage() const
    {
        // A size header followed by the EEPROM bytes; an EEPROM of 12 bytes would be sent as
        // "UF#12#\r" and then those 12 bytes.
        return ("UF#" + QByteArray::number(file.eeprom.size()) + "#\r" + file.eeprom).toStdString();
    }

    QString address;
};

TEST_F(DialogNetworkUpdate, ProgramsTheControllerWithTheProgramsOwnWaits)
{
    // The default waits are used here, not kShortWaits, so the program's own timing is what gets
    // measured.
    Prepare(CFirmwareUpdateDlg::EepromStepWaits());
    QElapsedTimer clock;
    clock.start();
    Upload();
    EXPECT_GE(clock.elapsed(), 20000) << "the controller is given its time to start again";

    EXPECT_EQ(UpdateLog(), ApplicationLines() + kBootloaderLines +
                               QStringList({"Connecting to controller...", "Programming controller EEPROM memory...",
                                            "Device EEPROM memory programmed successfully.", "Programming PASSED..."}));
    const sim::BootloaderState state = simulator.Bootloader(0);
    EXPECT_EQ(state.image, file.program);
    EXPECT_EQ(state.eraseCount, 1);
    EXPECT_EQ(state.restarts, 1);
    EXPECT_EQ(simulator.State(0).eepromEraseCount, 1);

    const RecordedUpdate& update = controller.Update();
    // One Disconnect before a single reconnect, one raw send with no retries, and a final
    // Disconnect that leaves the controller released.
    EXPECT_EQ(update.calls,
              std::vector<std::string>({"Disconnect", "Connect", "Buffers", "Begin 32", "Wait", "Disconnect"}));
    EXPECT_EQ(update.rawSends, std::vector<std::string>({EepromMessage()}));
    EXPECT_EQ(update.rawSendEndMarker, "U!");
    EXPECT_EQ(update.rawSendReplySize, 256);
    ExpectOver();
}

TEST_F(DialogNetworkUpdate, CannotBeEnteredAgainWhileItRuns)
{
    Prepare(kShortWaits);
    // Shown so that close() and reject() act on a visible dialog.
    dialog->show();
    struct
    {
        bool ran = false;
        std::vector<bool> enabled;
        bool closed = true;
        bool visible = false;
        bool logged = true;
        int disconnects = 0;
    } seen;
    // Runs at the first point where the sequence lets the window work.
    QTimer::singleShot(0, dialog.get(), [&] {
        seen.ran = true;
        for (QWidget* w : std::initializer_list<QWidget*>{dialog->m_updateFirmwareButton, dialog->m_checkFirmwareButton,
                                                          dialog->m_browseButton, dialog->m_fileNameEdit})
            seen.enabled.push_back(w->isEnabled());
        // While the update runs, close must be refused and reject must leave the dialog visible.
        seen.closed = dialog->close();
        dialog->reject();
        seen.visible = dialog->isVisible();
        // Another file under the same name, checked and uploaded meanwhile.
        FirmwareFile other = file;
        other.program = Pattern(file.program.size(), 99);
        other.eeprom = Pattern(file.eeprom.size(), 98);
        // The new chunks are written under the same path, so anything that re-read the file now
        // would pick them up.
        Write(other.Bytes());
        const int lines = Log().size();
        // The slots are called directly, bypassing the disabled buttons, to show the dialog itself
        // ignores them while updating.
        dialog->OnCheckFirmwareFile();
        dialog->OnUpdateFirmware();
        dialog->OnFileNameBrowse();
        seen.logged = Log().size() != lines;
        // Taken here to show that the reentrant upload call caused no second Disconnect.
        seen.disconnects = controller.Update().Count("Disconnect");
    });
    Upload();

    ASSERT_TRUE(seen.ran);
    EXPECT_EQ(seen.enabled, std::vector<bool>({false, false, false, false}));
    EXPECT_FALSE(seen.closed);
    EXPECT_TRUE(seen.visible);
    EXPECT_FALSE(seen.logged);
    EXPECT_EQ(seen.disconnects, 1);

    EXPECT_EQ(UpdateLog().last(), "Programming PASSED...");
    EXPECT_EQ(simulator.Bootloader(0).image, file.program) << "the chunks the update started with";
    EXPECT_EQ(controller.Update().rawSends, std::vector<std::string>({EepromMessage()}));
    ExpectOver();
    // Once the update is over, closing is allowed again.
    EXPECT_TRUE(dialog->close());
}

TEST_F(DialogNetworkUpdate, FailedEepromStepEndsWithTheFailedLines)
{
    // The lines reached once the raw send has been attempted.
    const QStringList reached = {"Connecting to controller...", "Programming controller EEPROM memory...",
                                 "Device EEPROM memory programming failed!", kFailed};
    const std::vector<std::string> rawSendBegun = {"Disconnect", "Connect", "Buffers", "Begin 32"};
    struct Case
    {
        const char* name;
        std::function<void(FakeControllerState&, RecordedUpdate&)> fault;
        QStringList tail;
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {"no reconnection",
         [](FakeControllerState&, RecordedUpdate& u) { u.connectSucceeds = [] { return false; }; },
         {"Connecting to controller...", "Device EEPROM memory programming failed!", kFailed},
         {"Disconnect", "Connect"}},
        {"raw send refused",
         [](FakeControllerState& s, RecordedUpdate&) { s.acceptTransactions = false; },
         reached,
         {"Disconnect", "Connect", "Buffers", "Begin 32", "Disconnect"}},
        {"failure answered",
         [](FakeControllerState&, RecordedUpdate& u) { u.rawSendReply = "UR#1\rU!\r"; },
         reached,
         {"Disconnect", "Connect", "Buffers", "Begin 32", "Wait", "Disconnect"}},
        {"no answer",
         [](FakeControllerState& s, RecordedUpdate&) { s.completeTransactions = false; },
         reached,
         {"Disconnect", "Connect", "Buffers", "Begin 32", "Abort", "Disconnect"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case waits until the application listens again after the previous case's restart,
        // so a reconnection is possible.
        ASSERT_TRUE(simulator.WaitUntil([&] { return simulator.Endpoint(0).listening; }, 5000));
        FakeControllerState& state = controller.State();
        // Undoes whatever an earlier case changed on the fake.
        state.connected = true;
        state.acceptTransactions = true;
        state.completeTransactions = true;
        ResetRecording();
        c.fault(state, controller.Update());
        Prepare(kShortWaits);
        Upload();

        const QStringList log = UpdateLog();
        // Only the tail is compared, since the earlier lines are the same in every case.
        EXPECT_EQ(log.mid(log.size() - c.tail.size()), c.tail);
        EXPECT_EQ(log.count(kFailed), 1);
        EXPECT_EQ(simulator.Bootloader(0).image, file.program) << "the program itself was written";
        // Collapsed because Connect may be tried several times while the controller is still
        // restarting.
        EXPECT_EQ(Collapsed(controller.Update().calls), c.calls);
        // Clears a transaction a case left behind, such as the one never completed, before the
        // next case starts.
        state.transaction = 0;
    }
    EXPECT_GT(controller.Update().Count("Connect"), 1) << "tried again while the controller was not back";
}

TEST_F(DialogNetworkUpdate, FailingPieceEndsTheUpdate)
{
    file.program = Pattern(50, 5);
    SetImageSize(file.program.size());
    // This fault makes the simulated bootloader refuse one piece partway through the program.
    SetFaults([](ControllerFaults& f) { f.refusedPiece = 2; });
    Prepare(kShortWaits);
    Upload();
    EXPECT_EQ(
        UpdateLog().mid(UpdateLog().size() - 3),
        QStringList({"Programming device program memory...", "Device program memory programming failed!", kFailed}));
    // The image holds only what was written before the refused piece.
    EXPECT_EQ(simulator.Bootloader(0).image, file.program.left(24));
    // The update ends before the EEPROM step, so the library is never reconnected.
    EXPECT_EQ(controller.Update().calls, std::vector<std::string>({"Disconnect"})) << "left disconnected";
    ExpectOver();
}

TEST_F(DialogNetworkUpdate, GoesOnWhenTheControllerIsAlreadyInItsBootloader)
{
    {
        // A separate updater on the same address resets the application into its bootloader before
        // the dialog starts. The braces end its lifetime before the upload.
        CFirmwareUpdater starter{FirmwareLog()};
        starter.SetNetworkPath(address);
        starter.SetSerialNumber(kNetworkSerialNumber);
        ASSERT_TRUE(starter.ResetApplication());
    }
    Prepare(kShortWaits);
    Upload();
    const QString erase = "Sending command = Norvake#E#" + QString(kNetworkSerialNumber);
    const QString reset = "Sending command = Norvake#B#" + QString(kNetworkSerialNumber);
    const QStringList log = UpdateLog();
    // With the application gone, erase is tried three times and reset four times. Each is reported
    // as failed, and the update goes on anyway.
    EXPECT_EQ(
        log.mid(0, 10),
        QStringList({erase, erase, erase,
                     "Erasing device EEPROM memory failed. Device might already be in bootloader mode. Continuing...",
                     "Reseting device...", reset, reset, reset, reset,
                     "Reseting device failed. Device might already be in bootloader mode. Continuing..."}));
    EXPECT_EQ(log.mid(10, kBootloaderLines.size()), kBootloaderLines);
    EXPECT_EQ(log.last(), "Programming PASSED...");
    EXPECT_EQ(simulator.Bootloader(0).image, file.program);
}

TEST_F(DialogNetworkUpdate, PreconditionsRefuseWithABoxAndSendNothing)
{
    struct Case
    {
        const char* name;
        int mode;
        std::string addressMode;
        QString text;
    };
    const Case cases[] = {
        {"running mode", 2, "PERSISTENT",
         "Can not update firmware while controller not in OFF mode.\nPlease set running mode to OFF.\nFAILED"},
        {"DHCP address", 1, "DHCP",
         "Can not update firmware while controller uses DHCP IP configuration protocol.\n"
         "Please set persistent IP address.\nFAILED"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case breaks one precondition while keeping the other at a passing value.
        controller.State().runningMode = c.mode;
        controller.State().connectionParams[2] = c.addressMode;
        Prepare(kShortWaits);
        QString title;
        QString text;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        // The box is modal; the handler reads it and then presses Ok so that Upload can return.
        OnNextModal([&](QWidget* modal) {
            QMessageBox* box = ExpectMessageBox(modal);
            if (!box)
                return;
            title = box->windowTitle();
            text = box->text();
            icon = box->icon();
            box->button(QMessageBox::Ok)->click();
        });
        Upload();
        EXPECT_EQ(title, "Firmware Update");
        EXPECT_EQ(text, c.text);
        EXPECT_EQ(icon, QMessageBox::Critical);
        // Refused before anything is sent: no upload line, no call on the controller, and it stays
        // connected.
        EXPECT_TRUE(UpdateLog().isEmpty());
        EXPECT_TRUE(controller.Update().calls.empty());
        EXPECT_TRUE(controller.State().connected);
        EXPECT_TRUE(dialog->m_updateFirmwareButton->isEnabled()) << "the dialog stays usable";
        EXPECT_TRUE(dialog->m_checkFirmwareButton->isEnabled());
        EXPECT_TRUE(window->m_firmwareUpdateButton->isEnabled());
    }
    // Across all cases nothing reached the simulator, neither as a datagram nor as a bootloader
    // request.
    EXPECT_TRUE(simulator.ReceivedDatagrams().isEmpty());
    EXPECT_TRUE(simulator.Bootloader(0).requests.isEmpty());
}

class DialogSerialUpdate : public UpdateTest
{
protected:
    void SetUp() override
    {
        UpdateTest::SetUp();
        ASSERT_TRUE(links.IsValid());
        // The link folder is set before the controller is added and the simulator is started.
        simulator.SetSerialLinkDir(links.Path());
        ControllerConfig config = sim::DefaultSerialConfig(0);
        config.bootloaderImageSize = file.program.size();
        config.restartMs = 300;
        ASSERT_EQ(simulator.AddSerialController(config), 0) << qPrintable(simulator.LastError());
        ASSERT_TRUE(simulator.Start());
        // Switches the fake to the connection type used for serial, whose one parameter is the
        // terminal's name.
        controller.State().connectionType = 1;
        controller.State().connectionParams = {simulator.Endpoint(0).comName.toStdString()};
        // The serial number matches the simulated controller's MAC, so commands addressed by
        // serial reach it.
        controller.Update().serialNumber = config.mac.toStdString();
    }

    CPrivateSerialFolder links;
};

TEST_F(DialogSerialUpdate, ProgramsTheControllerAndSaysItsEepromIsNotWritten)
{
    Prepare(CFirmwareUpdateDlg::EepromStepWaits());
    Upload();
    // Over serial there are no sent or received command lines, and the EEPROM chunk is skipped
    // with a line saying so.
    EXPECT_EQ(UpdateLog(), QStringList({"Erasing device EEPROM memory successfull.", "Reseting device...",
                                        "Reseting device successfull."}) +
                               kBootloaderLines +
                               QStringList({"Device EEPROM memory is not programmed over the serial line.",
                                            "Programming PASSED..."}));
    EXPECT_EQ(simulator.Bootloader(0).image, file.program);
    EXPECT_EQ(simulator.State(0).eepromEraseCount, 1);
    EXPECT_TRUE(simulator.ReceivedFirmware(0).isEmpty());
    // Never reconnected, nothing sent through the library.
    EXPECT_EQ(controller.Update().calls, std::vector<std::string>({"Disconnect"}));
    ExpectOver();
    // The bootloader's restart may come after the dialog has returned, so it is waited for.
    EXPECT_TRUE(simulator.WaitUntil([&] { return simulator.Bootloader(0).restarts == 1; }, 5000));
}

TEST_F(DialogSerialUpdate, UnansweredBootloaderEndsTheUpdate)
{
    // With this fault the bootloader does not answer the connection as expected, as the log below
    // shows.
    SetFaults([](ControllerFaults& f) { f.wrongSequence = true; });
    Prepare(kShortWaits);
    Upload();
    const QStringList log = UpdateLog();
    EXPECT_EQ(log.mid(log.size() - 3),
              QStringList({"Connecting to bootloader...", "Connecting to bootloader failed!", kFailed}));
    EXPECT_EQ(controller.Update().calls, std::vector<std::string>({"Disconnect"}));
    ExpectOver();
    // The failure comes at connection, before the program memory is ever erased.
    EXPECT_EQ(simulator.Bootloader(0).eraseCount, 0);
}

} // namespace
} // namespace lucor::test
