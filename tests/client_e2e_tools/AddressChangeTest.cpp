// The set-address dialog over the real library: a simulated controller takes
// the new settings (a fixed address, or DHCP without a group), and
// one that never answers leaves the dialog open.
#include "CNetnsChanges.h"
#include "SimulatedWindow.h"

#include "main/CSetDeviceIpDlg.h"

#include <QSet>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>

namespace lucor::test {
namespace {

// A free address of the namespace for the controller to move to.
const QString kNewAddress = QStringLiteral("10.231.0.3");

class SimulatedSetAddress : public SimulatedWindowTest
{
protected:
    // Finds the one controller of this configuration and selects it.
    void FindOne(const sim::ControllerConfig& config)
    {
        device = AddNetwork(config);
        StartSimulator();
        ASSERT_TRUE(SearchUntil(true, false, [this] { return Rows() > 0; }));
        ASSERT_EQ(Rows(), 1);
        ASSERT_TRUE(SelectNamed(config.name));
    }

    // Opens the dialog with the Set Ip button, enters a permanent address,
    // name and group, presses OK and confirms (and OKs a failure box); then
    // looks at the dialog once OK has done its work, and cancels it if it
    // is still open.
    void ChangeTo(const QString& address, const QString& name, const QString& group)
    {
        Change([&](CSetDeviceIpDlg& dialog) {
            dialog.m_persRadio->setChecked(true);
            dialog.m_ipAddress->setText(address);
            dialog.m_subnetMask->setText("255.255.255.0");
            dialog.m_userName->setText(name);
            dialog.m_groupID->setText(group);
        });
    }

    // As above, with the entries that enter makes.
    void Change(const std::function<void(CSetDeviceIpDlg&)>& enter)
    {
        CModalScript script({[&](QWidget* modal) {
                                 auto* dialog = qobject_cast<CSetDeviceIpDlg*>(modal);
                                 ASSERT_NE(dialog, nullptr);
                                 enter(*dialog);
                                 okPressed = Clock::now();
                                 dialog->m_buttonBox->button(QDialogButtonBox::Ok)->click();
                                 changeMs = MsSince(okPressed, Clock::now());
                                 openAfterOk = dialog->isVisible();
                                 entriesAfterOk = QStringList{dialog->m_ipAddress->text(), dialog->m_userName->text(),
                                                              dialog->m_groupID->text()};
                                 if (openAfterOk)
                                     dialog->m_buttonBox->button(QDialogButtonBox::Cancel)->click();
                             },
                             CModalScript::Answer(QMessageBox::Yes), CModalScript::Answer(QMessageBox::Ok)});
        ASSERT_TRUE(window->m_setIpButton->isEnabled());
        QTest::mouseClick(window->m_setIpButton, Qt::LeftButton);
        seen = script.Seen();
    }

    // The address-change datagrams that reached the controllers.
    QSet<QByteArray> AddressChanges() const
    {
        QSet<QByteArray> changes;
        for (const sim::ReceivedDatagram& datagram : simulator.ReceivedDatagrams()) {
            if (datagram.bytes.startsWith("Norvake#I#"))
                changes.insert(datagram.bytes);
        }
        return changes;
    }

    // The address-change datagrams that reached the controllers, by sender.
    QMap<QString, int> AddressChangesBySender() const
    {
        QMap<QString, int> senders;
        for (const sim::ReceivedDatagram& datagram : simulator.ReceivedDatagrams()) {
            if (datagram.bytes.startsWith("Norvake#I#"))
                ++senders[datagram.senderAddress + ":" + QString::number(datagram.senderPort)];
        }
        return senders;
    }

    // The controller's new address on its link, taken back when the test
    // ends (only inside the private namespace; the guard of this program
    // sees to it).
    void AddNewAddressToTheNamespace()
    {
        const std::string entry = kNewAddress.toStdString() + "/24 dev vb0";
        ASSERT_TRUE(addresses.Ip("addr add " + entry, "addr del " + entry));
    }

    CNetnsChanges addresses;

    using Clock = std::chrono::steady_clock;
    static double MsSince(Clock::time_point from, Clock::time_point to)
    {
        return std::chrono::duration<double, std::milli>(to - from).count();
    }

    int device = -1;
    Clock::time_point okPressed;
    double changeMs = 0.0;
    bool openAfterOk = false;
    QStringList entriesAfterOk;
    std::vector<SeenBox> seen;
};

TEST_F(SimulatedSetAddress, ControllerMovesAndTheSearchAfterwardsListsItWithItsNewNameAndGroup)
{
    FindOne(sim::DefaultNetworkConfig(0));
    AddNewAddressToTheNamespace();
    const QString mac = simulator.Config(device).mac;

    ChangeTo(kNewAddress, "Line A", "26");
    // The controller answered, then the library kept its 10 s pause.
    EXPECT_GE(changeMs, 10000);
    EXPECT_LT(changeMs, 10000 + ScaledMs(4000));
    EXPECT_FALSE(openAfterOk);
    ASSERT_EQ(seen.size(), 1u); // the question only
    EXPECT_EQ(seen[0].icon, QMessageBox::Question);
    // Answered at the first try, sent once from every address of the namespace.
    const QMap<QString, int> senders = AddressChangesBySender();
    EXPECT_GE(senders.size(), 4);
    for (auto it = senders.begin(); it != senders.end(); ++it)
        EXPECT_EQ(it.value(), 1) << qPrintable(it.key());
    for (const sim::ReceivedDatagram& datagram : simulator.ReceivedDatagrams()) {
        if (datagram.bytes.startsWith("Norvake#I#")) {
            EXPECT_EQ(datagram.bytes, "Norvake#I#" + mac.toLatin1() + "#F#10.231.0.3#255.255.255.0#Line A#1a");
        }
    }

    // The accepted dialog made the window search again: the controller now
    // listens on its new address under its new name and group.
    const sim::ControllerEndpoint endpoint = simulator.Endpoint(device);
    EXPECT_EQ(endpoint.address, kNewAddress);
    EXPECT_TRUE(endpoint.listening);
    ASSERT_EQ(Rows(), 1);
    EXPECT_EQ(Row(0), QStringList({kNewAddress, "VANT-NWLU4", "Line A", "26"}));
    EXPECT_TRUE(Selected().IsNull());
    ASSERT_TRUE(SelectNamed("Line A"));
    EXPECT_EQ(Selected().GetConnectionParam(2), "PERSISTENT");
    EXPECT_TRUE(ConnectSelected());
    EXPECT_EQ(simulator.OpenConnections(device), 1);
    EXPECT_EQ(window->m_userNameLabel->text(), "Line A");
}

TEST_F(SimulatedSetAddress, UnansweredChangeSaysSoAndKeepsTheDialogOpen)
{
    FindOne(sim::DefaultNetworkConfig(0));
    sim::ControllerFaults silent;
    silent.silent = true;
    simulator.SetFaults(device, silent);
    simulator.ClearReceived();
    // Three tries of half a second each instead of ten.
    window->Api().SetOperationTimeout(0.5);

    ChangeTo(kNewAddress, "Line A", "26");
    // Each try lasts what was left of the 0.5 s when the worker took the
    // change up, which it did before the first try reached the device.
    const QList<sim::ReceivedDatagram> received = simulator.ReceivedDatagrams();
    const auto firstTry = std::find_if(received.begin(), received.end(), [](const sim::ReceivedDatagram& datagram) {
        return datagram.bytes.startsWith("Norvake#I#");
    });
    ASSERT_NE(firstTry, received.end());
    const double firstTryMs = MsSince(okPressed, firstTry->received);
    EXPECT_GE(changeMs, 1500 - 2 * firstTryMs) << "the first try reached the device after " << firstTryMs << " ms";
    EXPECT_LT(changeMs, 1500 + ScaledMs(3500));
    EXPECT_TRUE(openAfterOk);
    EXPECT_EQ(entriesAfterOk, QStringList({kNewAddress, "Line A", "26"}));
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1].title, "LucorClient");
    EXPECT_EQ(seen[1].icon, QMessageBox::Information);
    EXPECT_EQ(seen[1].text, "Can not set new address to controller!");

    const QMap<QString, int> senders = AddressChangesBySender();
    EXPECT_FALSE(senders.isEmpty());
    for (auto it = senders.begin(); it != senders.end(); ++it)
        EXPECT_EQ(it.value(), 3) << qPrintable(it.key());
    // Cancelled afterwards: no new search, the controller as it was.
    EXPECT_EQ(simulator.Config(device).name, "Line 1");
    ASSERT_EQ(Rows(), 1);
    EXPECT_EQ(Row(0), QStringList({"10.231.0.2", "VANT-NWLU4", "Line 1", "1"}));
    EXPECT_EQ(Selected().GetUserDefinedName(), "Line 1");
}

TEST_F(SimulatedSetAddress, DhcpWithAnEmptyGroupAndALatinName)
{
    FindOne(sim::DefaultNetworkConfig(0));
    const QString mac = simulator.Config(device).mac;

    // DHCP ticked over the address shown, the group field emptied, and a
    // name the controller keeps as Latin-1.
    const QString latinName = QStringLiteral("Zelle \u00dc");
    Change([&](CSetDeviceIpDlg& dialog) {
        dialog.m_DHCPRadio->setChecked(true);
        dialog.m_userName->setText(latinName);
        dialog.m_groupID->clear();
    });
    EXPECT_FALSE(openAfterOk);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(AddressChanges(),
              QSet<QByteArray>({"Norvake#I#" + mac.toLatin1() + "#D#10.231.0.2#255.255.255.0#Zelle \xdc#00"}));

    // The simulated network hands the controller its address back.
    const sim::ControllerConfig after = simulator.Config(device);
    EXPECT_TRUE(after.dhcp);
    EXPECT_EQ(after.name, latinName);
    EXPECT_EQ(after.group, 0);
    ASSERT_EQ(Rows(), 1);
    EXPECT_EQ(Row(0), QStringList({"10.231.0.2", "VANT-NWLU4", latinName, "-"}));
    ASSERT_TRUE(SelectNamed(latinName));
    EXPECT_EQ(Selected().GetConnectionParam(2), "DHCP");
}

} // namespace
} // namespace lucor::test
