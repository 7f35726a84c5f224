// The firmware dialog's form, the choice of the file and its check against
// the selected controller.
#include "DialogFixture.h"
#include "client/FitChecks.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

namespace lucor::test {
namespace {

using FirmwareDialog = DialogTest;

TEST_F(FirmwareDialog, FormAndStartState)
{
    // Set before the dialog is built, to show that the file name edit is filled from the window at
    // construction.
    window->m_lastFirmwareFile = "/data/last.fw_update";
    CFirmwareUpdateDlg& d = OpenDialog();
    EXPECT_EQ(d.objectName(), "ui_CFirmwareUpdateDlg");
    EXPECT_EQ(d.windowTitle(), "Firmware Update Dialog");
    EXPECT_EQ(d.size(), QSize(675, 561));
    EXPECT_EQ(d.font().family(), "Arial");
    EXPECT_EQ(d.font().pointSize(), 10);
    EXPECT_EQ(d.parentWidget(), window.get());
    EXPECT_EQ(d.m_fileNameLabel->text(), "File name");
    EXPECT_EQ(d.m_browseButton->text(), "Browse...");
    EXPECT_EQ(d.m_checkFirmwareButton->text(), "Check firmware file");
    EXPECT_EQ(d.m_updateFirmwareButton->text(), "Upload new firmware to device");
    EXPECT_EQ(d.label_4->text(), "Status");
    EXPECT_TRUE(d.m_statusBox->isReadOnly());
    EXPECT_TRUE(d.m_statusBox->toPlainText().isEmpty());

    EXPECT_EQ(d.m_fileNameEdit->text(), "/data/last.fw_update");
    EXPECT_TRUE(d.m_fileNameEdit->isEnabled());
    EXPECT_TRUE(d.m_browseButton->isEnabled());
    EXPECT_TRUE(d.m_checkFirmwareButton->isEnabled());
    // Upload stays off until a check passes, even with a file name already filled in.
    EXPECT_FALSE(d.m_updateFirmwareButton->isEnabled());
    EXPECT_FALSE(d.IsUpdating());
}

TEST_F(FirmwareDialog, EveryTextShowsWholeAtTheOpeningSize)
{
    // The style scope lives for the whole test so the layout is checked under it.
    CProgramStyleScope style;
    CFirmwareUpdateDlg& d = OpenDialog();
    d.show();
    QCoreApplication::processEvents();
    ExpectEveryTextWhole(d);
    // The dialog is destroyed here, while the style scope is still alive, rather than later in
    // TearDown.
    dialog.reset();
}

TEST_F(FirmwareDialog, PassedCheckEnablesUploadAndSharesTheFile)
{
    OpenDialog();
    FirmwareFile file;
    // These two pattern sizes reappear below as CHUNK_1_SIZE = 30 and CHUNK_2_SIZE = 12.
    file.program = Pattern(30, 1);
    file.eeprom = Pattern(12, 2);
    const QString path = Write(file.Bytes());
    EXPECT_TRUE(Check(path));
    // The check prints the file's header between two rows of 36 asterisks, then the verdict line.
    EXPECT_EQ(Log(),
              QStringList({QString(36, '*'), "VENDOR_NAME = Vantrel", "MODEL_NAME = VANT-NWLU4",
                           "APPLICATION = Strobe controller", "FIRMWARE_VERSION = 1.4", "BUILD_DATE = 2024-05-02",
                           "MIN_HARDWARE_VERSION = 1.5", "MAX_HARDWARE_VERSION = 2.3", "FORMAT_VERSION = 1.2",
                           "NUM_OF_CHUNKS = 2", "CHUNK_1_DESC = Program memory", "CHUNK_1_SIZE = 30",
                           "CHUNK_2_DESC = Controller EEPROM", "CHUNK_2_SIZE = 12", QString(36, '*'), kCompatible}));
    EXPECT_EQ(window->m_lastFirmwareFile, path);
    EXPECT_TRUE(controller.Update().calls.empty()) << "a check never talks to the controller";

    // Typing changes nothing until the next check, which reads the typed name.
    file.vendor = "Other";
    const QString other = Write(file.Bytes(), "other.fw_update");
    dialog->m_fileNameEdit->setText(other);
    // Setting the text alone keeps the earlier pass; only the next click on the check button looks
    // at the file again.
    EXPECT_TRUE(dialog->m_updateFirmwareButton->isEnabled());
    EXPECT_FALSE(Check(other));
    EXPECT_EQ(Log().last(), kNotCompatible);
    EXPECT_EQ(window->m_lastFirmwareFile, path) << "only a passed file is kept";
}

TEST_F(FirmwareDialog, ChecksTheSelectedControllersIdentity)
{
    struct Case
    {
        const char* name;
        std::function<void(FirmwareFile&, RecordedUpdate&)> change;
        bool passes;
    };
    // Each case changes either the file or the controller identity away from the defaults, which
    // pass unchanged.
    const Case cases[] = {
        {"as it is", [](FirmwareFile&, RecordedUpdate&) {}, true},
        {"another vendor", [](FirmwareFile&, RecordedUpdate& c) { c.vendor = "Norvake"; }, false},
        {"another model", [](FirmwareFile& f, RecordedUpdate&) { f.model = "VANT-NWLU8"; }, false},
        {"hardware equal to MAX", [](FirmwareFile&, RecordedUpdate& c) { c.hardwareVersion = "2.3"; }, true},
        {"hardware below MIN", [](FirmwareFile&, RecordedUpdate& c) { c.hardwareVersion = "1.4.9"; }, false},
        {"1.10 above a MAX of 1.9",
         [](FirmwareFile& f, RecordedUpdate& c) {
             // With a maximum of 1.9, 1.10 must fail. This shows hardware versions compare part by
             // part as numbers, not as text where "1.10" sorts before "1.9". Likewise 1.4.9 falls
             // below the minimum of 1.5.
             f.maxHardware = "1.9";
             c.hardwareVersion = "1.10";
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FirmwareFile file;
        RecordedUpdate& identity = controller.Update();
        // The identity is reset each round so one case's change does not carry into the next.
        identity = RecordedUpdate();
        c.change(file, identity);
        // A fresh dialog per case so an earlier verdict and log do not carry over.
        OpenDialog();
        EXPECT_EQ(Check(Write(file.Bytes())), c.passes);
        EXPECT_EQ(Log().last(), c.passes ? kCompatible : kNotCompatible);
    }
}

TEST_F(FirmwareDialog, FileThatCannotBeOpenedEndsAnEarlierPass)
{
    OpenDialog();
    const QString path = Write(FirmwareFile().Bytes());
    ASSERT_TRUE(Check(path));
    // The passing check's line count is kept so that only the failed check's lines are compared.
    const int lines = Log().size();
    EXPECT_FALSE(Check(dir.filePath("missing.fw_update")));
    // The failure shows the path with native separators, followed by the system's error text.
    EXPECT_EQ(Log().mid(lines).join('\n').toStdString(),
              ("Could not open file!\n" + QDir::toNativeSeparators(dir.filePath("missing.fw_update")) +
               ": No such file or directory")
                  .toStdString());
    EXPECT_EQ(window->m_lastFirmwareFile, path);
}

// What the check of one file said goes when another file is picked, so that
// a failure never shows beside the next file's result; a cancelled pick
// keeps it.
TEST_F(FirmwareDialog, ANewPickClearsTheLastChecksLines)
{
    OpenDialog();
    const QString good = Write(FirmwareFile().Bytes());
    const QString empty = Write(QByteArray(), "empty.fw_update");
    // An empty file fails with exactly two lines: the path with its reason, then the
    // not-compatible verdict.
    EXPECT_FALSE(Check(empty));
    EXPECT_EQ(Log().join('\n').toStdString(),
              (QDir::toNativeSeparators(empty) + ": The file is empty.\n" + kNotCompatible).toStdString());

    // Rejecting the file dialog stands for the user cancelling the pick.
    OnNextModal([](QWidget* modal) { qobject_cast<QDialog*>(modal)->reject(); });
    dialog->m_browseButton->click();
    // The log still holds only the two lines of the empty file's check.
    EXPECT_EQ(Log().size(), 2) << "a cancelled pick changes nothing";

    OnNextModal([&good](QWidget* modal) { ChooseFileIn(modal, good); });
    dialog->m_browseButton->click();
    // Choosing a file empties the status box before any check is run.
    EXPECT_TRUE(dialog->m_statusBox->toPlainText().isEmpty());
    EXPECT_TRUE(Check(good));
    EXPECT_EQ(Log().first().toStdString(), std::string(36, '*'));
    EXPECT_EQ(Log().last(), kCompatible);
}

TEST_F(FirmwareDialog, WithoutControllerTheCheckReadsNothing)
{
    // Built without SetController, unlike OpenDialog.
    dialog = std::make_unique<CFirmwareUpdateDlg>(window.get());
    const QString path = Write(FirmwareFile().Bytes());
    // With no controller the check fails and writes nothing, not even a verdict line.
    EXPECT_FALSE(Check(path));
    EXPECT_TRUE(dialog->m_statusBox->toPlainText().isEmpty());
}

TEST_F(FirmwareDialog, BrowseTakesTheChosenFileAndItsFolder)
{
    OpenDialog();
    const QString first = Write(FirmwareFile().Bytes());
    // The check passes first, so the assertion after the pick shows that choosing a file turns
    // upload off again.
    ASSERT_TRUE(Check(first));

    QString caption;
    QStringList filters;
    OnNextModal([&](QWidget* modal) {
        auto* files = qobject_cast<QFileDialog*>(modal);
        EXPECT_NE(files, nullptr);
        if (files) {
            caption = files->windowTitle();
            filters = files->nameFilters();
        }
        // The same file is chosen again; it still lands in the edit and becomes the window's last
        // file.
        ChooseFileIn(modal, first);
    });
    dialog->m_browseButton->click();
    EXPECT_EQ(caption, "Open encrypted firmware programming file");
    EXPECT_EQ(filters, QStringList({"Encrypted firmware programming file (*.fw_update)"}));
    EXPECT_EQ(dialog->m_fileNameEdit->text(), first);
    EXPECT_EQ(window->m_lastFirmwareFile, first);
    EXPECT_FALSE(dialog->m_updateFirmwareButton->isEnabled()) << "a chosen file waits for its check";

    // The next choice starts in that folder; cancelling it changes nothing.
    dialog->m_fileNameEdit->setText("typed");
    QString startFolder;
    OnNextModal([&](QWidget* modal) {
        auto* files = qobject_cast<QFileDialog*>(modal);
        EXPECT_NE(files, nullptr);
        if (files)
            startFolder = files->directory().absolutePath();
        // Closing the file dialog acts as a cancel.
        modal->close();
    });
    dialog->m_browseButton->click();
    // The start folder comes from the last chosen file, not from the typed text in the edit.
    EXPECT_EQ(startFolder, QFileInfo(first).absolutePath());
    EXPECT_EQ(dialog->m_fileNameEdit->text(), "typed");
    EXPECT_EQ(window->m_lastFirmwareFile, first);
}

} // namespace
} // namespace lucor::test
