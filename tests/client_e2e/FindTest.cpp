// Searching from the main window against the simulator: what the list shows
// of each controller, and which controllers the find dialog's choices reach.
#include "SimulatedWindow.h"

#include "main/CFindDlg.h"

#include <QNetworkInterface>
#include <QProcess>
#include <QPushButton>
#include <QSet>

namespace lucor::test {
namespace {

// Compares the two icons by their 16-pixel images, since QIcon has no equality operator of its
// own.
bool SameIcon(const QIcon& icon, const char* resource)
{
    return icon.pixmap(16).toImage() == QIcon(QString::fromLatin1(resource)).pixmap(16).toImage();
}

// Three simulated controllers: two network ones with groups 7 and 0, and a serial bench unit with
// model VANT-LU1 and group 255. The simulator indices are kept for RowOf and ControllerOf.
class FindTest : public SimulatedWindowTest
{
protected:
    void SetUp() override
    {
        SimulatedWindowTest::SetUp();
        sim::ControllerConfig first = sim::DefaultNetworkConfig(0);
        first.group = 7;
        sim::ControllerConfig second = sim::DefaultNetworkConfig(1);
        second.group = 0;
        sim::ControllerConfig bench = sim::DefaultSerialConfig(0);
        bench.model = "VANT-LU1";
        bench.group = 255;
        net0 = AddNetwork(first);
        net1 = AddNetwork(second);
        serial = AddSerial(bench);
        // Start runs only after every controller has been added.
        Start();
    }

    // Gives the tree row of a simulator index, or nullptr while that controller is not listed
    // (RowOf below 0).
    QTreeWidgetItem* RowItem(int index) const
    {
        const int row = RowOf(index);
        return row < 0 ? nullptr : window->m_controllersTree->topLevelItem(row);
    }
    // The subset of the three indices that currently have a row in the tree.
    QSet<int> Listed() const
    {
        QSet<int> listed;
        for (int index : {net0, net1, serial}) {
            if (RowOf(index) >= 0)
                listed.insert(index);
        }
        return listed;
    }
    // Datagrams the simulator has received, counted to tell whether a search broadcast anything.
    int Datagrams() const { return simulator.ReceivedDatagrams().size(); }

    int net0 = -1;
    int net1 = -1;
    int serial = -1;
};

// The group column shows 7 as "7", group 0 as "-" and the serial unit's 255 as empty. Every found
// row starts Disconnected with the Delete icon and switches to Connected with the Accept icon once
// connected.
TEST_F(FindTest, ListsEveryControllerWithItsColumnsIconAndTooltip)
{
    // Nothing is searched before the user asks.
    EXPECT_EQ(window->m_controllersTree->topLevelItemCount(), 0);
    EXPECT_EQ(Datagrams(), 0);
    EXPECT_TRUE(window->m_findButton->isEnabled());
    EXPECT_FALSE(window->m_connectButton->isEnabled());
    EXPECT_EQ(window->m_version->text(), "1.3.0.0");

    Find();
    QTreeWidget* tree = window->m_controllersTree;
    ASSERT_EQ(tree->topLevelItemCount(), 3);
    struct Expected
    {
        int index;
        const char* connection;
        const char* model;
        const char* name;
        const char* group;
    };
    const Expected expected[] = {{net0, "10.231.0.2", "VANT-NWLU4", "Line 1", "7"},
                                 {net1, "10.231.1.2", "VANT-NWLU4", "Line 2", "-"},
                                 {serial, "COM33", "VANT-LU1", "Bench 1", ""}};
    for (const Expected& e : expected) {
        QTreeWidgetItem* row = RowItem(e.index);
        ASSERT_NE(row, nullptr) << e.connection;
        EXPECT_EQ(row->text(1), e.model) << e.connection;
        EXPECT_EQ(row->text(2), e.name) << e.connection;
        EXPECT_EQ(row->text(3), e.group) << e.connection;
        EXPECT_EQ(row->toolTip(0), "Disconnected") << e.connection;
        EXPECT_TRUE(SameIcon(row->icon(0), ":/images/Delete.png")) << e.connection;
    }
    // A search ends with nothing selected: only Find is offered.
    EXPECT_EQ(window->SelectedController(), ILuController());
    EXPECT_TRUE(window->m_findButton->isEnabled());
    EXPECT_FALSE(window->m_connectButton->isEnabled());
    EXPECT_FALSE(window->m_tabWidget->isTabEnabled(0));
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_TRUE(window->m_lastOpTime->text().endsWith(" [ms]"));

    Connect(net0);
    EXPECT_EQ(RowItem(net0)->toolTip(0), "Connected");
    EXPECT_TRUE(SameIcon(RowItem(net0)->icon(0), ":/images/Accept.png"));
    EXPECT_EQ(RowItem(net1)->toolTip(0), "Disconnected");
    Connect(serial);
    EXPECT_EQ(RowItem(serial)->toolTip(0), "Connected");
    EXPECT_TRUE(SameIcon(RowItem(serial)->icon(0), ":/images/Accept.png"));
}

// The library counts an address entry that is not IPv4 as matching every
// controller; a namespace with IPv4 entries only lets it tell.
bool DropIPv6Addresses()
{
    // Flushes IPv6 addresses on every interface with the ip tool, giving up on the first non-zero
    // exit.
    for (const QNetworkInterface& networkInterface : QNetworkInterface::allInterfaces()) {
        if (QProcess::execute("ip", {"-6", "addr", "flush", "dev", networkInterface.name()}) != 0)
            return false;
    }
    // Checks every entry again, since any entry that is not IPv4 would make the library match the
    // controller anyway.
    for (const QNetworkInterface& networkInterface : QNetworkInterface::allInterfaces()) {
        for (const QNetworkAddressEntry& entry : networkInterface.addressEntries()) {
            if (entry.ip().protocol() != QAbstractSocket::IPv4Protocol)
                return false;
        }
    }
    return true;
}

// Searching again while net0 is connected keeps its row Connected. The search probes it with "+"
// and "RA", and a later read still sends the whole "+", "RA", "-" exchange.
TEST_F(FindTest, SearchAgainKeepsAConnectedControllerConnected)
{
    Find(true, false);
    Connect(net0);
    ASSERT_FALSE(HasFatalFailure());
    TakeLines(net0);
    Find(true, false);
    ASSERT_EQ(window->m_controllersTree->topLevelItemCount(), 2);
    EXPECT_EQ(RowItem(net0)->toolTip(0), "Connected");
    EXPECT_EQ(RowItem(net1)->toolTip(0), "Disconnected");
    // The search looked whether it still answers; its next read is whole.
    EXPECT_EQ(TakeLines(net0), (std::vector<std::string>{"+\r", "RA\r"}));
    Select(net0);
    Read();
    EXPECT_EQ(TakeLines(net0), (std::vector<std::string>{"+\r", "RA\r", "-\r"}));
    EXPECT_EQ(window->m_typeLabel->text(), "VANT-NWLU4");
}

TEST_F(FindTest, ControllerOutsideEveryLocalNetworkIsNotConnectable)
{
    ASSERT_TRUE(DropIPv6Addresses());
    // It answers the search from an address that no local network holds.
    sim::ControllerConfig moved = simulator.Config(net1);
    moved.address = "192.168.77.5";
    simulator.SetConfig(net1, moved);
    Find(true, false);
    ASSERT_EQ(window->m_controllersTree->topLevelItemCount(), 2);
    const QList<QTreeWidgetItem*> found = window->m_controllersTree->findItems("192.168.77.5", Qt::MatchExactly, 0);
    ASSERT_EQ(found.size(), 1);
    QTreeWidgetItem* row = found.front();
    EXPECT_EQ(row->toolTip(0), "Not connectable");
    EXPECT_TRUE(SameIcon(row->icon(0), ":/images/Warning.png"));
    window->m_controllersTree->setCurrentItem(row);
    EXPECT_FALSE(window->m_connectButton->isEnabled());
    EXPECT_TRUE(window->m_setIpButton->isEnabled());
}

// Network only lists net0 and net1 without probing the serial line, and serial only lists the
// bench unit without any broadcast.
TEST_F(FindTest, ChoicesDecideWhatIsSearched)
{
    Find(true, false);
    EXPECT_EQ(Listed(), QSet<int>({net0, net1}));
    EXPECT_TRUE(TakeLines(serial).empty()); // no serial line was probed

    const int datagrams = Datagrams();
    Find(false, true);
    EXPECT_EQ(Listed(), QSet<int>({serial}));
    EXPECT_EQ(Datagrams(), datagrams); // nothing was broadcast
    EXPECT_FALSE(TakeLines(serial).empty());

    // Neither kind, or no model: the search runs and finds nothing.
    Find(false, false);
    EXPECT_EQ(window->m_controllersTree->topLevelItemCount(), 0);
    // The third argument false leaves the model filter empty, so no controller matches.
    Find(true, true, false);
    EXPECT_EQ(window->m_controllersTree->topLevelItemCount(), 0);
    EXPECT_EQ(window->FindDialog()->ModelFilter(), "");

    Find();
    EXPECT_EQ(Listed(), QSet<int>({net0, net1, serial}));
    EXPECT_EQ(window->FindDialog()->ConnectionMask(), 29);
}

// Cancel discards the dialog's edits: nothing is broadcast or probed, the rows and selection stay,
// and the RS-232 box and mask go back to the last confirmed choice.
TEST_F(FindTest, CancelSearchesNothingAndKeepsTheRows)
{
    Find(true, false);
    ASSERT_EQ(window->m_controllersTree->topLevelItemCount(), 2);
    Select(net0);
    const int datagrams = Datagrams();
    CFindDlg* dialog = window->FindDialog();
    // The dialog is modal, so its edits and Cancel have to run from the hook that fires when it
    // opens.
    OnNextModal([dialog](QWidget*) {
        dialog->m_rs232CB->setChecked(true);
        dialog->m_buttonBox->button(QDialogButtonBox::Cancel)->click();
    });
    QTest::mouseClick(window->m_findButton, Qt::LeftButton);
    EXPECT_EQ(Datagrams(), datagrams);
    EXPECT_TRUE(TakeLines(serial).empty());
    EXPECT_EQ(window->m_controllersTree->topLevelItemCount(), 2);
    EXPECT_EQ(window->SelectedController(), ControllerOf(net0));
    // The confirmed choice stays, on screen too.
    EXPECT_FALSE(dialog->m_rs232CB->isChecked());
    EXPECT_EQ(dialog->ConnectionMask(), 28);
}

} // namespace
} // namespace lucor::test
