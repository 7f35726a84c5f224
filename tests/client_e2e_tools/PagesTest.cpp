// The status, description and lighthead pages of a simulated controller
// read through the real library, with the pages the program ships.
#include "SimulatedWindow.h"

#include "model/CDIDLightheadFormat.h"
#include "model/CEepromSignature.h"
#include "simulator/LightheadImage.h"

#include <QDir>

namespace lucor::test {
namespace {

// Returns an empty string for a cell that holds no item, so a missing cell fails the comparison
// below instead of dereferencing null.
QString Cell(const QTableWidget* table, int row, int column)
{
    const QTableWidgetItem* item = table->item(row, column);
    return item ? item->text() : QString();
}

// Builds an absolute path under the defs folder next to the built program; the tests compare the
// pages the library picks against these paths.
QString ShippedPage(const QString& relativePath)
{
    return QDir(BuiltProgramFolder()).absoluteFilePath(QStringLiteral("defs/") + relativePath);
}

using SimulatedPages = SimulatedWindowTest;

// The state is set before the search and connect, so the first read already reports the
// temperature, fault code, voltage and power checked here.
TEST_F(SimulatedPages, ReadAllShowsTheStatusTheControllerPageAndTheDetectedLighthead)
{
    sim::ControllerConfig config = sim::DefaultNetworkConfig(0);
    config.analogId = 17;
    const int device = AddNetwork(config);
    sim::ControllerState state = simulator.State(device);
    state.temperature = 36.6;
    state.faultCode = 5;
    state.inputVoltage = 24.04;
    state.maxInputPower = 150;
    simulator.SetState(device, state);
    ASSERT_NO_FATAL_FAILURE(FindAndConnect(true, "Line 1"));
    CLucorClient& w = *window;

    EXPECT_EQ(w.m_typeLabel->text(), "VANT-NWLU4");
    EXPECT_EQ(w.m_userNameLabel->text(), "Line 1");
    EXPECT_EQ(w.m_uniqueLabel->text(), "02:A0:B1:C2:00:00");
    EXPECT_EQ(w.m_fwVersionLabel->text(), config.firmwareVersion);
    // The labels round what the controller reports: 36.6 is shown as whole degrees ("37"), 24.04
    // with one decimal ("24.0"), and the integer 150 also with one decimal ("150.0").
    EXPECT_EQ(w.m_temperatureLabel->text(), "37");
    EXPECT_EQ(w.m_faultCodeLabel->text(), "5");
    EXPECT_EQ(w.m_inputVoltageLabel->text(), "24.0");
    EXPECT_EQ(w.m_maxInputPowerLabel->text(), "150.0");
    const QTableWidget* table = w.m_statusTable;
    // The maker's name, the device's MAC as serial number, and the status
    // values the identification and the read gave.
    const QStringList expected[] = {{"Controller Vendor", "Vantrel"},
                                    {"Serial Number", config.mac},
                                    {"Hardware Version", config.hardwareVersion},
                                    {"ID Check Mode", config.idCheckMode},
                                    {"Analog ID", "17"}};
    // A network controller gets five rows; the serial test below expects three more for its
    // network settings.
    ASSERT_EQ(table->rowCount(), 5);
    for (int row = 0; row < 5; ++row)
        EXPECT_EQ(QStringList({Cell(table, row, 0), Cell(table, row, 1)}), expected[row]) << row;

    // The page the library names for its model, as the program ships it.
    const QString controllerPage =
        ShippedPage("controllers/" + QString::fromStdString(Selected().GetDescriptionFileName()));
    // The description file name comes from the library, so this checks that it resolves to the
    // shipped page of this model and vendor.
    ASSERT_EQ(controllerPage, ShippedPage("controllers/vantrel/VANT-NWLU4.htm"));
    EXPECT_EQ(w.m_descLink->text(), "file://" + controllerPage);
    EXPECT_EQ(w.m_descBrowser->source(), QUrl::fromLocalFile(controllerPage));
    EXPECT_TRUE(w.m_descBrowser->toPlainText().contains("network strobe controller"));

    // The lighthead the controller identified itself, as its EEPROM says.
    CEepromSignature signature;
    // The configured EEPROM image is decoded with the program's own format reader, so the expected
    // serial number and unique ID are not written out here, and a change in the image still
    // matches.
    signature.SetId(config.lighthead.id);
    for (int i = 0; i < config.lighthead.pages.size(); ++i)
        signature.SetPage(i, config.lighthead.pages[i]);
    CDIDLightheadFormat format;
    ASSERT_TRUE(format.ReadFromSignature(signature));
    ASSERT_EQ(format.vendor, "Norvake");
    ASSERT_EQ(format.model, "RL-630-4");
    EXPECT_EQ(w.m_lightIdLabel->text(), "RL-630-4");
    EXPECT_EQ(w.m_lightVendorLabel->text(), "Norvake");
    EXPECT_EQ(w.m_lightModelLabel->text(), "RL-630-4");
    EXPECT_EQ(w.m_lightSerialLabel->text(), QString::fromStdString(format.serial_number));
    EXPECT_EQ(w.m_lightUniqueId->text(), QString::fromStdString(format.id));
    EXPECT_TRUE(w.m_detectDidButton->isEnabled());
    // With a lighthead detected, Auto Detect and Check Params are enabled but Load stays disabled.
    EXPECT_FALSE(w.m_loadDidButton->isEnabled());
    EXPECT_TRUE(w.m_checkParamsButton->isEnabled());
    const QString lightheadPage = ShippedPage("lights/Norvake/RL-630-4.htm");
    EXPECT_EQ(w.m_lightDescLink->text(), "file://" + lightheadPage);
    EXPECT_EQ(w.m_lightDescBrowser->source(), QUrl::fromLocalFile(lightheadPage));
    EXPECT_TRUE(w.m_lightDescBrowser->toPlainText().contains("red LED lighthead"));

    // Auto Detect reads the lighthead again; the same one stays shown.
    simulator.ClearReceived();
    QTest::mouseClick(w.m_detectDidButton, Qt::LeftButton);
    ASSERT_TRUE(WaitForTransaction());
    EXPECT_TRUE(simulator.ReceivedLines(device).contains("RL\r"));
    EXPECT_EQ(w.m_lightModelLabel->text(), "RL-630-4");
    EXPECT_EQ(w.m_lightDescBrowser->source(), QUrl::fromLocalFile(lightheadPage));
}

TEST_F(SimulatedPages, LightheadUnpluggedAndAnotherPluggedInBetweenReads)
{
    const int device = AddNetwork(sim::DefaultNetworkConfig(0));
    ASSERT_NO_FATAL_FAILURE(FindAndConnect(true, "Line 1"));
    CLucorClient& w = *window;
    ASSERT_EQ(w.m_lightModelLabel->text(), "RL-630-4");
    QLabel* const labels[] = {w.m_lightIdLabel,     w.m_lightVendorLabel, w.m_lightModelLabel,
                              w.m_lightSerialLabel, w.m_lightUniqueId,    w.m_lightDescLink};

    // Unplugged: the next read finds no lighthead and the page empties.
    sim::ControllerConfig config = simulator.Config(device);
    // With an empty image, the next read reports a lighthead count of zero and every lighthead
    // field is cleared.
    config.lighthead = sim::LightheadImage{};
    simulator.SetConfig(device, config);
    ASSERT_TRUE(ReadSelected());
    EXPECT_EQ(Selected().GetLightheadCount(), 0);
    // The link label is in the list too, so no stale page path survives the unplugging.
    for (const QLabel* label : labels)
        EXPECT_TRUE(label->text().isEmpty()) << qPrintable(label->objectName());
    EXPECT_TRUE(w.m_lightDescBrowser->toPlainText().isEmpty());
    EXPECT_FALSE(w.m_checkParamsButton->isEnabled());
    // Auto Detect stays enabled with nothing plugged in, while Check Params is disabled.
    EXPECT_TRUE(w.m_detectDidButton->isEnabled());

    // Another one, of which no page is shipped: its EEPROM is read and the
    // page says that it is missing.
    sim::LightheadDescription description;
    description.vendor = "Norvake";
    description.model = "BL-470-2";
    description.serialNumber = "B0042";
    sim::CircuitRecord circuit;
    circuit.maxDcCurrent = 1.0;
    circuit.maxPulseCurrent = 4.0;
    circuit.maxDcPower = 3.0;
    circuit.maxOnTime = 0.01;
    circuit.forwardVoltage = 3.2;
    circuit.wavelength = 47;
    description.circuits = {circuit, circuit};
    // The controller reports this encoded description and one-wire ID from the next read on,
    // without a new connect.
    config.lighthead = sim::EncodeLighthead(description, sim::OneWireId(0x23, 0x42));
    simulator.SetConfig(device, config);
    simulator.ClearReceived();
    // The read asks for the lighthead's EEPROM again, which the "RL" line below shows, and the
    // labels take the new model, vendor and serial number.
    ASSERT_TRUE(ReadSelected());
    EXPECT_TRUE(simulator.ReceivedLines(device).contains("RL\r"));
    EXPECT_EQ(w.m_lightIdLabel->text(), "BL-470-2");
    EXPECT_EQ(w.m_lightVendorLabel->text(), "Norvake");
    EXPECT_EQ(w.m_lightModelLabel->text(), "BL-470-2");
    EXPECT_EQ(w.m_lightSerialLabel->text(), "B0042");
    EXPECT_TRUE(w.m_checkParamsButton->isEnabled());
    const QString page = ShippedPage("lights/Norvake/BL-470-2.htm");
    EXPECT_EQ(w.m_lightDescLink->text(), "file://" + page);
    // When no page is shipped for the model, the link still names the expected path and the
    // browser shows "File:" with that path and " not found!".
    EXPECT_EQ(w.m_lightDescBrowser->toPlainText(), "File:" + page + " not found!");
}

TEST_F(SimulatedPages, SerialControllerNamesItsNetworkSettingsOnceAfterEveryRead)
{
    sim::ControllerConfig config = sim::DefaultSerialConfig(0);
    config.analogId = 3;
    AddSerial(config);
    // The search is made with the flag false here, where the network tests pass true.
    ASSERT_NO_FATAL_FAILURE(FindAndConnect(false, "Bench 1"));
    // A serial controller gets three rows more than a network one (IP Address, IP Mask, DHCP),
    // placed between Hardware Version and ID Check Mode.
    const QStringList expected[] = {{"Controller Vendor", "Vantrel"},
                                    {"Serial Number", config.mac},
                                    {"Hardware Version", config.hardwareVersion},
                                    {"IP Address", config.address},
                                    {"IP Mask", config.mask},
                                    {"DHCP", "No"},
                                    {"ID Check Mode", config.idCheckMode},
                                    {"Analog ID", "3"}};
    const QTableWidget* table = window->m_statusTable;
    // The table is checked after the connect and again after one more read; the same eight rows
    // each time show that a read replaces the rows rather than appending the network settings
    // again.
    for (int read = 0; read < 2; ++read) {
        ASSERT_EQ(table->rowCount(), int(std::size(expected))) << "read " << read;
        for (int row = 0; row < table->rowCount(); ++row)
            EXPECT_EQ(QStringList({Cell(table, row, 0), Cell(table, row, 1)}), expected[row]) << row;
        ASSERT_TRUE(ReadSelected());
    }
    QString mac = config.mac;
    // Colons go in from the right, at 10, 8, 6, 4 and 2, so each insertion leaves the earlier
    // positions unchanged: "AABBCCDDEEFF" becomes "AA:BB:CC:DD:EE:FF".
    for (int colon = 10; colon > 0; colon -= 2)
        mac.insert(colon, ':');
    EXPECT_EQ(window->m_uniqueLabel->text(), mac);
    // The serial controller shows the same shipped description page as the network one of the same
    // model.
    EXPECT_EQ(window->m_descBrowser->source(), QUrl::fromLocalFile(ShippedPage("controllers/vantrel/VANT-NWLU4.htm")));
}

} // namespace
} // namespace lucor::test
