// The status, lighthead and description pages, help and the service tools.
#include "main/CLucorClient.h"
#include "main/ClientDefs.h"
#include "main/DataFolders.h"
#include "main/DeviceText.h"
#include "main/DialogPlacement.h"
#include "main/IpAddressText.h"
#include "tools/CDidDlg.h"
#include "tools/CFirmwareUpdateDlg.h"
#include "tools/CUdpDlg.h"

#include <QFileInfo>
#include <QMessageBox>
#include <QUrl>

#include <algorithm>

namespace lucor {

namespace {

// The first three rows of the status table are always vendor, serial number and hardware version;
// status info rows from the controller follow them, so info i lands in row 3 + i.
constexpr int kFixedStatusRows = 3;
// The program's folder and up to two (pages) or four (help) above it.
constexpr int kPageFolderLevels = 3;
constexpr int kHelpFolderLevels = 5;
// Folder names handed to FindDataFolder: controller pages are looked up under "defs" and
// "controllers", lighthead pages under "defs" and "lights", and help under "doc" alone.
const char* const kPagesFolder = "defs";
const char* const kControllerPages = "controllers";
const char* const kLightheadPages = "lights";
const char* const kHelpFolder = "doc";
const char* const kHelpFile = "LucorSDK_API.chm";
// Appended to the lighthead model to name its page, so model ABC is looked up as ABC.htm inside
// the vendor's folder.
const char* const kPageSuffix = ".htm";
// The UDP terminal's target when the selected controller is absent or not on a network connection.
const char* const kLimitedBroadcast = "255.255.255.255";

// Shows the page below base in the browser and its address in the link. A
// page that cannot be there (no folder, or a name that is not plain) is
// never looked up.
void ShowPage(QLabel* link, QTextBrowser* browser, const QString& base, const QStringList& parts)
{
    // An empty path stands for "cannot be there", so the message shows only the parts as asked,
    // joined by '/', since there is no full path to name.
    const QString path = PathBelow(base, parts);
    if (path.isEmpty()) {
        link->clear();
        browser->setPlainText(CLucorClient::tr("File:%1 not found!").arg(parts.join(QLatin1Char('/'))));
        return;
    }
    // The link shows the same file address the browser loads, so a reader can see where the page
    // was looked for.
    const QUrl address = QUrl::fromLocalFile(path);
    link->setText(address.toString());
    // A path that passes PathBelow may still not exist on disk; the link then keeps the address
    // while the browser names the full path as missing.
    if (QFileInfo(path).isFile()) {
        browser->setSource(address);
        // Re-reads the current source, so showing the same address again still loads the file's
        // present content.
        browser->reload();
    } else {
        browser->setPlainText(CLucorClient::tr("File:%1 not found!").arg(path));
    }
}

// Used when there is nothing to describe: no controller, no lighthead, or a lighthead without
// vendor or model.
void ClearPage(QLabel* link, QTextBrowser* browser)
{
    link->clear();
    browser->clear();
}

} // namespace

// Returns the status page to its state without a controller: labels empty, no mode chosen, a table
// of the three titled rows with empty values, every tab page disabled and the lighthead page
// cleared.
void CLucorClient::ResetStatusView()
{
    m_modeCB->setCurrentIndex(-1);
    for (QLabel* label : {m_typeLabel, m_userNameLabel, m_uniqueLabel, m_fwVersionLabel, m_temperatureLabel,
                          m_faultCodeLabel, m_inputVoltageLabel, m_maxInputPowerLabel, m_lightIdLabel})
        label->clear();
    // clear() drops the titles along with the values, which is why the title column is rebuilt
    // below.
    m_statusTable->clear();
    m_statusTable->setColumnCount(2);
    m_statusTable->setRowCount(kFixedStatusRows);
    const QString titles[] = {tr("Controller Vendor"), tr("Serial Number"), tr("Hardware Version")};
    for (int row = 0; row < kFixedStatusRows; ++row)
        m_statusTable->setItem(row, 0, new QTableWidgetItem(titles[row]));
    m_statusTable->resizeColumnsToContents();
    m_statusTable->resizeRowsToContents();
    for (int page = 0; page < m_tabWidget->count(); ++page)
        EnablePage(page, false);
    // A null controller takes ShowLightheadPage's empty branch; the detect and load buttons keep
    // whatever state they had.
    ShowLightheadPage(ILuController());
}

void CLucorClient::ShowStatusValues(const ILuController& controller)
{
    const std::string model = controller.GetControllerModel();
    m_typeLabel->setText(FromDevice(model));
    m_userNameLabel->setText(FromDevice(controller.GetUserDefinedName()));
    m_uniqueLabel->setText(FromDevice(controller.GetUniqueAddress()));
    m_fwVersionLabel->setText(FromDevice(controller.GetFirmwareVersion()));
    m_temperatureLabel->setText(QString::number(controller.GetTemperature(), 'f', 0));
    m_faultCodeLabel->setText(QString::number(controller.GetFaultCode()));
    m_inputVoltageLabel->setText(QString::number(controller.GetInputVoltage(), 'f', 1));
    // A maximum input power of zero or below is shown as an empty label rather than as 0.0.
    const double maxInputPower = controller.GetMaxInputPower();
    m_maxInputPowerLabel->setText(maxInputPower > 0 ? QString::number(maxInputPower, 'f', 1) : QString());

    // Model PWLU1 gets no info rows, and a negative count is clamped to zero; a count of 5 gives a
    // table of 8 rows.
    const int infos = model == kModelPWLU1 ? 0 : std::max(0, controller.GetStatusInfoCount());
    m_statusTable->setRowCount(kFixedStatusRows + infos);
    // Same order as the titles set in ResetStatusView, so each value lands beside its title.
    const std::string fixed[] = {controller.GetControllerVendor(), controller.GetSerialNumber(),
                                 controller.GetHardwareVersion()};
    for (int row = 0; row < kFixedStatusRows; ++row)
        m_statusTable->setItem(row, 1, new QTableWidgetItem(FromDevice(fixed[row])));
    for (int i = 0; i < infos; ++i) {
        m_statusTable->setItem(kFixedStatusRows + i, 0,
                               new QTableWidgetItem(FromDevice(controller.GetStatusInfoName(i))));
        m_statusTable->setItem(kFixedStatusRows + i, 1,
                               new QTableWidgetItem(FromDevice(controller.GetStatusInfoValue(i))));
    }
    m_statusTable->resizeColumnsToContents();
    m_statusTable->resizeRowsToContents();

    // Only the first lighthead's model is shown; with none the label is emptied.
    m_lightIdLabel->setText(controller.GetLightheadCount() >= 1 ? FromDevice(controller.GetLighthead(0).GetModel())
                                                                : QString());
    ShowLightheadPage(controller);
}

void CLucorClient::ShowControllerDescription(const ILuController& controller)
{
    if (controller.IsNull()) {
        ClearPage(m_descLink, m_descBrowser);
        return;
    }
    // Searched from the program folder and up to two levels above, as the comment on the level
    // constants says.
    const QString base = FindDataFolder(m_programFolder, QLatin1String(kPagesFolder), QLatin1String(kControllerPages),
                                        kPageFolderLevels);
    // The library names the page as a relative path: maker folder and model.
    ShowPage(m_descLink, m_descBrowser, base, FromDevice(controller.GetDescriptionFileName()).split(QLatin1Char('/')));
}

// Only lighthead 0 is described. The detect and load buttons are set only for a non-null
// controller, and exactly one of them is enabled.
void CLucorClient::ShowLightheadPage(const ILuController& controller)
{
    ILuLighthead lighthead;
    if (!controller.IsNull()) {
        const bool autoDetectable = controller.IsLightheadAutoDetectable();
        m_detectDidButton->setEnabled(autoDetectable);
        m_loadDidButton->setEnabled(!autoDetectable);
        if (controller.GetLightheadCount() > 0)
            lighthead = controller.GetLighthead(0);
    }
    QLabel* const labels[] = {m_lightVendorLabel, m_lightModelLabel, m_lightSerialLabel, m_lightUniqueId};
    // Checking parameters needs a lighthead, so the button follows whether one was found.
    m_checkParamsButton->setEnabled(!lighthead.IsNull());
    if (lighthead.IsNull()) {
        for (QLabel* label : labels)
            label->clear();
        ClearPage(m_lightDescLink, m_lightDescBrowser);
        return;
    }

    const QString vendor = FromDevice(lighthead.GetVendor());
    const QString model = FromDevice(lighthead.GetModel());
    const QString texts[] = {vendor, model, FromDevice(lighthead.GetSerialNumber()),
                             FromDevice(lighthead.GetSignatureIdString())};
    // labels and texts are in the same order: vendor, model, serial number, signature id.
    for (int i = 0; i < 4; ++i)
        labels[i]->setText(texts[i]);
    // The page is named by a vendor folder and a model file, so without either there is nothing to
    // look up.
    if (vendor.isEmpty() || model.isEmpty()) {
        ClearPage(m_lightDescLink, m_lightDescBrowser);
        return;
    }
    const QString base =
        FindDataFolder(m_programFolder, QLatin1String(kPagesFolder), QLatin1String(kLightheadPages), kPageFolderLevels);
    // A lighthead of vendor V and model M is looked up as V/M.htm below the lights folder.
    ShowPage(m_lightDescLink, m_lightDescBrowser, base, {vendor, model + QLatin1String(kPageSuffix)});
}

void CLucorClient::OnHelp()
{
    const QString base = FindDataFolder(m_programFolder, QLatin1String(kHelpFolder), QString(), kHelpFolderLevels);
    // An empty path means no doc folder was found within four levels above the program folder, or
    // the name was rejected; the user is told which file is missing.
    const QString path = PathBelow(base, {QLatin1String(kHelpFile)});
    if (path.isEmpty()) {
        QMessageBox::information(this, QStringLiteral("LucorClient"),
                                 tr("The help file %1 was not found.").arg(QLatin1String(kHelpFile)));
        return;
    }
    // A missing file is the viewer's to report.
    m_helpViewer.Open(path, this);
}

// The caller owns the returned dialog; OnShowDid tests it for null before showing it.
std::unique_ptr<QDialog> CLucorClient::CreateSignatureEditor(const ILuController& controller)
{
    auto editor = std::make_unique<CDidDlg>(this);
    editor->SetController(controller);
    return editor;
}

// The caller owns the returned dialog; OnFirmwareUpdate tests it for null before showing it.
std::unique_ptr<QDialog> CLucorClient::CreateFirmwareUpdateDlg(const ILuController& controller)
{
    auto dialog = std::make_unique<CFirmwareUpdateDlg>(this);
    dialog->SetController(controller);
    return dialog;
}

// The editor opens even for a null selection; the window's actions are refreshed afterwards
// whether or not an editor was shown.
void CLucorClient::OnShowDid()
{
    if (std::unique_ptr<QDialog> editor = CreateSignatureEditor(SelectedController())) {
        PlaceOnParentScreen(*editor);
        editor->exec();
    }
    UpdateControllerActions();
}

void CLucorClient::OnFirmwareUpdate()
{
    const ILuController controller = SelectedController();
    // The update disconnects and reconnects the controller: not while the
    // window follows a transaction.
    if (controller.IsNull() || IsTransactionPending())
        return;
    // The dialog refreshes the window's actions itself.
    if (std::unique_ptr<QDialog> dialog = CreateFirmwareUpdateDlg(controller)) {
        // Runs modally; the unique_ptr deletes the dialog when the if-block ends.
        PlaceOnParentScreen(*dialog);
        dialog->exec();
    }
}

void CLucorClient::OnUdpDlg()
{
    const ILuController controller = SelectedController();
    // For a network controller the directed broadcast is derived from its connection parameters 0
    // and 1; anything else falls back to the limited broadcast.
    QString address = QLatin1String(kLimitedBroadcast);
    if (!controller.IsNull() && controller.GetConnectionType() == kNetworkConnection)
        address = DirectedBroadcastAddress(FromDevice(controller.GetConnectionParam(0)),
                                           FromDevice(controller.GetConnectionParam(1)));

    // The terminal opens the serial ports itself. A controller in the middle
    // of a transaction keeps its line, as it would for Disconnect.
    const bool disconnected = !controller.IsNull() && !IsTransactionPending() && controller.IsConnected() &&
                              controller.GetConnectionType() == kSerialConnection;
    // Only a line dropped here is restored after the terminal closes; a controller that was
    // already disconnected stays so.
    if (disconnected)
        controller.Disconnect();
    {
        // The block ends the terminal's lifetime before the controller reconnects.
        CUdpDlg terminal(this, address);
        PlaceOnParentScreen(terminal);
        terminal.exec();
    }
    if (disconnected)
        controller.Connect();
}

} // namespace lucor
