// The main window's status, lighthead and description pages and its help,
// with stand-in controllers.
#include "PagesFixture.h"

#include "model/CDIDLightheadFormat.h"
#include "model/CEepromSignature.h"
#include "simulator/LightheadImage.h"

#include <QFile>
#include <QFileInfo>
#include <QMessageBox>

namespace lucor::test {
namespace {

// The folder the program is built in, with the pages and help it ships.
const QString kBuiltProgramFolder = QStringLiteral(LUCOR_CLIENT_PROGRAM_DIR);

// Parent folders are made first, so callers can name files in folders that do not exist yet. An
// ASSERT failure here ends only this helper, though the test is marked failed.
void WriteFile(const QString& path, const QByteArray& content)
{
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
}

// The identity that a digital lighthead's EEPROM gives, decoded as the
// library decodes it.
void TakeLightheadFrom(const sim::LightheadImage& image, PageState& page)
{
    // The signature gets the image's id and each page at its own index, in order.
    CEepromSignature signature;
    signature.SetId(image.id);
    for (int i = 0; i < image.pages.size(); ++i)
        signature.SetPage(i, image.pages[i]);
    CDIDLightheadFormat format;
    // Labels are filled only if decoding succeeds; otherwise the helper returns with hasLighthead
    // unset.
    ASSERT_TRUE(format.ReadFromSignature(signature));
    page.hasLighthead = true;
    page.lightVendor = format.vendor;
    page.lightModel = format.model;
    page.lightSerial = format.serial_number;
    page.lightId = format.id;
}

// A cell with no item reads as empty text, so tests can compare blank cells without checking for
// null.
QString Cell(const QTableWidget* table, int row, int column)
{
    const QTableWidgetItem* item = table->item(row, column);
    return item ? item->text() : QString();
}

TEST_F(PagesTest, StatusLabelsAndTable)
{
    ShowOne([](FakeControllerState& base, PageState& page) {
        // Markup in the name must appear as literal text in the label.
        base.name = "Line <b>1</b>";
        base.statusInfos = {{"Uptime", "12 h"}, {"Analog ID", "17"}, {"Fan", "ok"}, {"Boot", "1.0"}};
        page.uniqueAddress = "02:A0:B1:C2:00:00";
        page.firmwareVersion = "1.3";
        page.serialNumber = "S-0042";
        page.hardwareVersion = "2.0";
        page.temperature = 36.6;
        page.faultCode = 5;
        page.inputVoltage = 24.04;
        page.maxInputPower = 150;
    });
    CLucorClient& w = *window;
    // The model is not in PageState; it comes from the wrapped controller.
    EXPECT_EQ(w.m_typeLabel->text(), "VANT-NWLU4");
    EXPECT_EQ(w.m_userNameLabel->text(), "Line <b>1</b>");
    EXPECT_EQ(w.m_uniqueLabel->text(), "02:A0:B1:C2:00:00");
    EXPECT_EQ(w.m_fwVersionLabel->text(), "1.3");
    // Temperature is shown with no decimals: 36.6 becomes 37.
    EXPECT_EQ(w.m_temperatureLabel->text(), "37");
    EXPECT_EQ(w.m_faultCodeLabel->text(), "5");
    // Voltage and power get one decimal: 24.04 becomes 24.0 and 150 becomes 150.0.
    EXPECT_EQ(w.m_inputVoltageLabel->text(), "24.0");
    EXPECT_EQ(w.m_maxInputPowerLabel->text(), "150.0");
    EXPECT_TRUE(w.m_lightIdLabel->text().isEmpty());

    // Three fixed rows (vendor, serial number, hardware version) plus the four status infos give
    // 7.
    ASSERT_EQ(w.m_statusTable->rowCount(), 7);
    EXPECT_EQ(Cell(w.m_statusTable, 0, 0), "Controller Vendor");
    EXPECT_EQ(Cell(w.m_statusTable, 0, 1), "Vantrel");
    EXPECT_EQ(Cell(w.m_statusTable, 1, 1), "S-0042");
    EXPECT_EQ(Cell(w.m_statusTable, 2, 0), "Hardware Version");
    EXPECT_EQ(Cell(w.m_statusTable, 2, 1), "2.0");
    EXPECT_EQ(Cell(w.m_statusTable, 3, 0), "Uptime");
    // Row 6 is the last status info, the fourth entry set above.
    EXPECT_EQ(Cell(w.m_statusTable, 6, 1), "1.0");
    for (int page = 2; page < 5; ++page)
        EXPECT_TRUE(w.m_tabWidget->isTabEnabled(page)) << page;

    // Deselecting resets the view to its three fixed rows.
    w.m_controllersTree->clearSelection();
    // Only the fixed rows remain, and their values are cleared.
    EXPECT_EQ(w.m_statusTable->rowCount(), 3);
    EXPECT_TRUE(Cell(w.m_statusTable, 0, 1).isEmpty());
    EXPECT_TRUE(w.m_temperatureLabel->text().isEmpty());
}

TEST_F(PagesTest, StatusTableByModelAndMaxInputPower)
{
    const struct
    {
        const char* model;
        double maxInputPower;
        int rows;
        const char* power;
    } cases[] = {{"VANT-NWLU4", 0, 7, ""}, {"PWLU1", -3, 3, ""}, {"VANT-NWLU4", 60.04, 7, "60.0"}};
    for (const auto& c : cases) {
        // Emptying the list first keeps the new controller at row 0.
        RemoveAll();
        ShowOne([&c](FakeControllerState& base, PageState& page) {
            base.model = c.model;
            base.statusInfos.assign(4, {"Info", "1"});
            page.maxInputPower = c.maxInputPower;
        });
        EXPECT_EQ(window->m_statusTable->rowCount(), c.rows) << c.model;
        EXPECT_EQ(window->m_maxInputPowerLabel->text(), c.power) << c.maxInputPower;
    }
}

TEST_F(PagesTest, LightheadFromItsEepromWithTheShippedPage)
{
    // Points the window at the build folder, so the shipped lighthead page is found.
    window->SetProgramFolder(kBuiltProgramFolder);
    CPageController& controller =
        ShowOne([](FakeControllerState&, PageState& page) { TakeLightheadFrom(sim::DefaultLighthead(4, 77), page); });
    const PageState& page = controller.Page();
    // Checked first, so a decoding mismatch stops the test before the label checks.
    ASSERT_EQ(page.lightVendor, "Norvake");
    CLucorClient& w = *window;
    EXPECT_EQ(w.m_lightIdLabel->text(), "RL-630-4");
    EXPECT_EQ(w.m_lightVendorLabel->text(), "Norvake");
    EXPECT_EQ(w.m_lightModelLabel->text(), "RL-630-4");
    EXPECT_EQ(w.m_lightSerialLabel->text(), QString::fromStdString(page.lightSerial));
    EXPECT_EQ(w.m_lightUniqueId->text(), QString::fromStdString(page.lightId));
    EXPECT_EQ(w.m_lightUniqueId->text().size(), 16);
    EXPECT_TRUE(w.m_checkParamsButton->isEnabled());
    EXPECT_TRUE(w.m_detectDidButton->isEnabled());
    // Load is enabled only when the controller cannot detect the lighthead itself; autoDetectable
    // is true by default here.
    EXPECT_FALSE(w.m_loadDidButton->isEnabled());

    const QString path = QDir(kBuiltProgramFolder).absoluteFilePath("defs/lights/Norvake/RL-630-4.htm");
    // The absolute path starts with a slash, so the link begins with three slashes.
    EXPECT_EQ(w.m_lightDescLink->text(), "file://" + path);
    EXPECT_TRUE(w.m_lightDescLink->text().startsWith("file:///"));
    EXPECT_EQ(w.m_lightDescBrowser->source(), QUrl::fromLocalFile(path));
    EXPECT_TRUE(w.m_lightDescBrowser->toPlainText().contains("red LED lighthead"));

    // The lighthead goes: labels, page and check button with it.
    controller.Page().hasLighthead = false;
    // Changing the state alone does not refresh the window; this call makes it read the lighthead
    // again.
    w.UpdateControllerActions();
    EXPECT_TRUE(w.m_lightIdLabel->text().isEmpty());
    EXPECT_TRUE(w.m_lightVendorLabel->text().isEmpty());
    EXPECT_TRUE(w.m_lightDescLink->text().isEmpty());
    EXPECT_TRUE(w.m_lightDescBrowser->toPlainText().isEmpty());
    EXPECT_FALSE(w.m_checkParamsButton->isEnabled());
}

TEST_F(PagesTest, ShippedControllerPageInTheBuildTree)
{
    window->SetProgramFolder(kBuiltProgramFolder);
    ShowOne();
    const QString path = QDir(kBuiltProgramFolder).absoluteFilePath("defs/controllers/vantrel/VANT-NWLU4.htm");
    EXPECT_EQ(window->m_descLink->text(), "file://" + path);
    EXPECT_EQ(window->m_descBrowser->source(), QUrl::fromLocalFile(path));
    EXPECT_TRUE(window->m_descBrowser->toPlainText().contains("network strobe controller"));
    EXPECT_TRUE(window->m_descBrowser->toPlainText().contains("Running modes"));

    window->m_controllersTree->clearSelection();
    // Deselecting clears both the link and the page text.
    EXPECT_TRUE(window->m_descLink->text().isEmpty());
    EXPECT_TRUE(window->m_descBrowser->toPlainText().isEmpty());
}

TEST_F(PagesTest, MissingPagesAreSaidSoInPlainText)
{
    const QString defs = QDir::cleanPath(QDir(ProgramFolder()).absoluteFilePath("../defs"));
    // The defs folder is one level above bin, with both subfolders present but no pages in them.
    ASSERT_TRUE(QDir().mkpath(defs + "/controllers"));
    ASSERT_TRUE(QDir().mkpath(defs + "/lights"));
    ShowOne([](FakeControllerState& base, PageState& page) {
        base.model = "<b>X";
        page.hasLighthead = true;
        page.lightVendor = "Acme";
        page.lightModel = "<i>Spot";
    });
    const QString description = defs + "/controllers/vantrel/<b>X.htm";
    // Markup in the model is a plain path part, so the link is still set. The page text then
    // reports the file missing.
    EXPECT_EQ(window->m_descLink->text(), QUrl::fromLocalFile(description).toString());
    EXPECT_EQ(window->m_descBrowser->toPlainText(), "File:" + description + " not found!");
    const QString light = defs + "/lights/Acme/<i>Spot.htm";
    EXPECT_EQ(window->m_lightDescLink->text(), QUrl::fromLocalFile(light).toString());
    EXPECT_EQ(window->m_lightDescBrowser->toPlainText(), "File:" + light + " not found!");
}

TEST_F(PagesTest, PageFolderSearchStopsAtTheFirstDefs)
{
    // A defs folder without "lights" is where lighthead pages are looked for.
    const QString defs = QDir(ProgramFolder()).absoluteFilePath("../defs");
    ASSERT_TRUE(QDir().mkpath(defs + "/controllers"));
    WriteFile(defs + "/Acme/Spot.htm", "<html><body>Spot light</body></html>");
    ShowOne([](FakeControllerState&, PageState& page) {
        page.hasLighthead = true;
        page.lightVendor = "Acme";
        page.lightModel = "Spot";
    });
    EXPECT_EQ(window->m_lightDescLink->text(),
              QUrl::fromLocalFile(QDir::cleanPath(defs + "/Acme/Spot.htm")).toString());
    EXPECT_TRUE(window->m_lightDescBrowser->toPlainText().contains("Spot light"));
}

TEST_F(PagesTest, WithoutDataFolderNothingIsLookedUpAtTheRoot)
{
    ShowOne([](FakeControllerState&, PageState& page) {
        page.hasLighthead = true;
        page.lightVendor = "Acme";
        page.lightModel = "Spot";
    });
    // No defs folder exists, so the links stay empty and the message names only the relative part.
    EXPECT_TRUE(window->m_descLink->text().isEmpty());
    EXPECT_EQ(window->m_descBrowser->toPlainText(), "File:vantrel/VANT-NWLU4.htm not found!");
    EXPECT_TRUE(window->m_lightDescLink->text().isEmpty());
    EXPECT_EQ(window->m_lightDescBrowser->toPlainText(), "File:Acme/Spot.htm not found!");
}

TEST_F(PagesTest, DeviceTextsNeverLeadOutOfTheDefsFolder)
{
    // Pages that an escaping name would reach, outside defs.
    const QString defs = QDir(ProgramFolder()).absoluteFilePath("defs");
    ASSERT_TRUE(QDir().mkpath(defs + "/controllers/vantrel"));
    ASSERT_TRUE(QDir().mkpath(defs + "/lights"));
    const QByteArray secret = "<html><body>SECRET</body></html>";
    WriteFile(QDir(ProgramFolder()).absoluteFilePath("secret.htm"), secret);
    WriteFile(QDir(ProgramFolder()).absoluteFilePath("defs/secret.htm"), secret);
    WriteFile(defs + "/lights/secret.htm", secret);
    WriteFile(defs + "/lights/Acme/secret.htm", secret);

    const struct
    {
        const char* model;
        const char* lightVendor;
        const char* lightModel;
    } cases[] = {
        {"../../../secret", "..", "secret"},        {"../../secret", "Acme/..", "secret"},
        {"x/../../../secret", "Acme", "../secret"}, {"\n../../../secret", "Acme\r", "secret"},
        {"/../../../secret", "", "secret"},
    };
    for (const auto& c : cases) {
        RemoveAll();
        ShowOne([&c](FakeControllerState& base, PageState& page) {
            base.model = c.model;
            page.hasLighthead = true;
            page.lightVendor = c.lightVendor;
            page.lightModel = c.lightModel;
        });
        EXPECT_TRUE(window->m_descLink->text().isEmpty()) << c.model;
        EXPECT_FALSE(window->m_descBrowser->toPlainText().contains("SECRET")) << c.model;
        // A rejected name still produces the not-found text, not a blank page.
        EXPECT_TRUE(window->m_descBrowser->toPlainText().endsWith(" not found!")) << c.model;
        EXPECT_FALSE(window->m_lightDescBrowser->toPlainText().contains("SECRET")) << c.lightVendor;
        EXPECT_TRUE(window->m_lightDescLink->text().isEmpty()) << c.lightVendor;
    }
}

TEST_F(PagesTest, LightheadButtonsAndEmptyIdentity)
{
    CPageController& controller = ShowOne([](FakeControllerState&, PageState& page) {
        page.autoDetectable = false;
        page.hasLighthead = true;
        page.lightVendor = "Acme";
        page.lightSerial = "L-1";
    });
    CLucorClient& w = *window;
    // Without auto-detection, detect is disabled and load enabled; the two are always opposite
    // here.
    EXPECT_FALSE(w.m_detectDidButton->isEnabled());
    EXPECT_TRUE(w.m_loadDidButton->isEnabled());
    // Without a model there is no page, but the labels show what there is.
    EXPECT_EQ(w.m_lightVendorLabel->text(), "Acme");
    EXPECT_EQ(w.m_lightSerialLabel->text(), "L-1");
    EXPECT_TRUE(w.m_lightModelLabel->text().isEmpty());
    // With no model, the lighthead page is left blank instead of reporting a missing file.
    EXPECT_TRUE(w.m_lightDescLink->text().isEmpty());
    EXPECT_TRUE(w.m_lightDescBrowser->toPlainText().isEmpty());

    // Detaching keeps the two buttons as they were (on their page, which is
    // disabled now).
    w.m_controllersTree->clearSelection();
    QWidget* page = w.m_tabWidget->widget(1);
    EXPECT_FALSE(page->isEnabled());
    // isEnabledTo ignores the disabled tab page, so it shows each button's own state.
    EXPECT_FALSE(w.m_detectDidButton->isEnabledTo(page));
    EXPECT_TRUE(w.m_loadDidButton->isEnabledTo(page));
    EXPECT_FALSE(w.m_checkParamsButton->isEnabledTo(w.m_tabWidget->widget(0)));
    EXPECT_TRUE(w.m_lightSerialLabel->text().isEmpty());

    controller.Page().autoDetectable = true;
    // Selecting again reads autoDetectable anew, which swaps the two buttons.
    Select(0);
    EXPECT_TRUE(w.m_detectDidButton->isEnabled());
    EXPECT_FALSE(w.m_loadDidButton->isEnabled());
}

// A help viewer that records what it would start.
struct HelpStarts
{
    // The programs and arguments of each start, in call order.
    QStringList programs;
    QList<QStringList> arguments;

    CHelpViewer Viewer(const QString& viewer)
    {
        // The start function records its call and reports success, so no process is ever started.
        return CHelpViewer(viewer, [this](const QString& program, const QStringList& args) {
            programs << program;
            arguments << args;
            return true;
        });
    }
};

// An executable that stands for an installed viewer; never started.
QString FakeViewer(const QTemporaryDir& folder)
{
    const QString path = folder.filePath("viewer");
    QFile file(path);
    // EXPECT rather than ASSERT, since this helper returns a value; the path is returned even if
    // writing failed.
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("#!/bin/sh\nexit 0\n");
    file.close();
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

// The text of the next message box, which is then closed.
std::shared_ptr<QString> CaptureNextMessage()
{
    // Shared, so the callback can fill the text after this returns and the test can still read it.
    auto text = std::make_shared<QString>();
    OnNextModal([text](QWidget* modal) {
        if (auto* box = qobject_cast<QMessageBox*>(modal))
            *text = box->text();
        // The dialog is closed even when it is not a message box, so the test cannot block on it.
        modal->close();
    });
    return text;
}

TEST_F(PagesTest, HelpOpensTheHelpFileFourFoldersUp)
{
    QTemporaryDir tools;
    const QString viewer = FakeViewer(tools);
    HelpStarts starts;
    window->SetHelpViewer(starts.Viewer(viewer));
    // Four folders above a/b/c/bin, so the search from bin reaches it.
    const QString help = programRoot.filePath("doc/LucorSDK_API.chm");
    WriteFile(help, "ITSF");

    // F1 works with nothing selected.
    window->activateWindow();
    // F1 reaches the window only once it is active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    QTest::keyClick(window.get(), Qt::Key_F1);
    ASSERT_EQ(starts.programs.size(), 1);
    EXPECT_EQ(starts.programs[0], viewer);
    EXPECT_EQ(starts.arguments[0], QStringList{QDir(programRoot.path()).absoluteFilePath("doc/LucorSDK_API.chm")});

    // The Help button; a missing file is the viewer's to report.
    QFile::remove(help);
    QTest::mouseClick(window->m_helpButton, Qt::LeftButton);
    ASSERT_EQ(starts.programs.size(), 2);
    EXPECT_TRUE(starts.arguments[1][0].endsWith("/doc/LucorSDK_API.chm"));
}

TEST_F(PagesTest, HelpSaysSoWhenNoViewerOrNoHelpFolder)
{
    HelpStarts starts;
    window->SetHelpViewer(starts.Viewer("lucor-no-such-help-viewer"));
    std::shared_ptr<QString> message = CaptureNextMessage();
    window->OnHelp();
    // With no doc folder at all, the missing help file is reported, even though the viewer is also
    // missing.
    EXPECT_TRUE(message->contains("The help file LucorSDK_API.chm was not found.")) << message->toStdString();

    // A doc folder beside bin is found, so the next message names the missing viewer and the path.
    ASSERT_TRUE(QDir().mkpath(QDir(ProgramFolder()).absoluteFilePath("doc")));
    message = CaptureNextMessage();
    window->OnHelp();
    EXPECT_TRUE(message->startsWith("No help viewer is installed: install lucor-no-such-help-viewer"))
        << message->toStdString();
    EXPECT_TRUE(message->endsWith("/bin/doc/LucorSDK_API.chm"));
    // A missing viewer means the start function is never called.
    EXPECT_TRUE(starts.programs.isEmpty());
}

TEST(ShippedHelp, BuiltBesideTheProgram)
{
    // Skipped when the build did not produce the help file.
    if (!LUCOR_CLIENT_HELP_BUILT)
        GTEST_SKIP() << "the help file is not built here (no chmcmd)";
    QFile file(QDir(kBuiltProgramFolder).absoluteFilePath("doc/LucorSDK_API.chm"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Checks the same four-byte header the other help tests write, and that the file is more than
    // 4096 bytes long.
    EXPECT_EQ(file.read(4), "ITSF");
    EXPECT_GT(file.size(), 4096);
}

} // namespace
} // namespace lucor::test
