/*
 * Helpers for end-to-end tests that drive the main window against the controller simulator. SetUp
 * points the simulator's serial links into the test's own folder. Start launches the simulator and
 * then the window. Find and FindAll answer the find dialog through OnNextModal before clicking
 * Find. RowOf maps a simulator index to a list row by address or port name, and ControllerOf,
 * Select and Connect build on it. Connect, Read and Send wait until the progress bar hides, and
 * TakeLines keeps a per-controller count of lines already returned.
 */
#include "SimulatedWindow.h"

#include "SearchAgain.h"
#include "SimulatorSteps.h"
#include "main/CFindDlg.h"
#include "main/TTreeWidgetItem.h"

#include <QPushButton>

namespace lucor::test {

std::vector<std::string> Texts(const QList<QByteArray>& lines)
{
    std::vector<std::string> texts;
    for (const QByteArray& line : lines)
        texts.push_back(line.toStdString());
    return texts;
}

sim::ControllerConfig WithoutLighthead(sim::ControllerConfig config)
{
    // A default-constructed image stands for no lighthead; the config is taken by value, so the
    // caller's copy keeps its own.
    config.lighthead = sim::LightheadImage();
    return config;
}

void SimulatedWindowTest::SetUp()
{
    ASSERT_TRUE(links.IsValid());
    simulator.SetSerialLinkDir(links.Path());
}

void SimulatedWindowTest::TearDown()
{
    // The window goes first, so the library shuts down while the simulated controllers are still
    // running.
    window.reset(); // shuts the library down
    simulator.Stop();
}

int SimulatedWindowTest::AddNetwork(const sim::ControllerConfig& config)
{
    return AddNetworkController(simulator, config);
}

int SimulatedWindowTest::AddSerial(const sim::ControllerConfig& config)
{
    return AddSerialController(simulator, config);
}

void SimulatedWindowTest::Start()
{
    ASSERT_TRUE(simulator.Start()) << qPrintable(simulator.LastError());
    window = std::make_unique<CLucorClient>();
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
}

int SimulatedWindowTest::StartConnected(const sim::ControllerConfig& config,
                                        const std::function<void(sim::ControllerState&)>& adjust)
{
    const int index = AddNetwork(config);
    // The state is adjusted before Start, so the controller already holds it when the window's
    // first read reaches it.
    if (adjust) {
        sim::ControllerState state = simulator.State(index);
        adjust(state);
        simulator.SetState(index, state);
    }
    Start();
    // An ASSERT inside Start only returns from Start, so the failure is checked here before the
    // window is used.
    if (HasFatalFailure())
        return index;
    // Ethernet only, since the controller added above is a network one.
    FindAll(true, false);
    Connect(index);
    // Discards the lines of the search and connect, so the test's first TakeLines sees only its
    // own exchange.
    TakeLines(index);
    return index;
}

void SimulatedWindowTest::Find(bool ethernet, bool rs232, bool modelFilter)
{
    CFindDlg* dialog = window->FindDialog();
    bool shown = false;
    // Installed before the click, because the click opens the dialog modally; shown records
    // whether the modal that came up was the find dialog.
    OnNextModal([&, dialog](QWidget* modal) {
        shown = modal == dialog;
        dialog->m_ethernetCB->setChecked(ethernet);
        dialog->m_rs232CB->setChecked(rs232);
        dialog->m_vantrelCB->setChecked(modelFilter);
        dialog->m_buttonBox->button(QDialogButtonBox::Ok)->click();
    });
    QTest::mouseClick(window->m_findButton, Qt::LeftButton);
    EXPECT_TRUE(shown);
}

void SimulatedWindowTest::FindAll(bool ethernet, bool rs232)
{
    // Only controllers of the kinds searched must be listed: with rs232 false, an unlisted serial
    // controller does not hold the search back.
    const auto everyOneListed = [&] {
        for (int index = 0; index < simulator.ControllerCount(); ++index) {
            const bool network = simulator.Endpoint(index).kind == sim::ControllerKind::Network;
            if ((network ? ethernet : rs232) && RowOf(index) < 0)
                return false;
        }
        return true;
    };
    const bool listed = SearchUntilListed(
        [&] {
            Find(ethernet, rs232);
            return true;
        },
        everyOneListed);
    ASSERT_TRUE(listed) << "after " << kSearchTries << " searches: " << ListedText();
}

int SimulatedWindowTest::RowOf(int index) const
{
    const sim::ControllerEndpoint endpoint = simulator.Endpoint(index);
    // Column 0 of a row holds the IP address for a network controller and the port name for a
    // serial one.
    const QString connection = endpoint.kind == sim::ControllerKind::Network ? endpoint.address : endpoint.comName;
    QTreeWidget* tree = window->m_controllersTree;
    for (int row = 0; row < tree->topLevelItemCount(); ++row) {
        if (tree->topLevelItem(row)->text(0) == connection)
            return row;
    }
    return -1;
}

std::string SimulatedWindowTest::ListedText() const
{
    QStringList rows;
    QTreeWidget* tree = window->m_controllersTree;
    for (int row = 0; row < tree->topLevelItemCount(); ++row)
        rows << tree->topLevelItem(row)->text(0) + " " + tree->topLevelItem(row)->text(1);
    return rows.join(", ").toStdString();
}

ILuController SimulatedWindowTest::ControllerOf(int index) const
{
    const int row = RowOf(index);
    // An unlisted controller, or a row of another item type, yields a default ILuController.
    const auto* item =
        row < 0 ? nullptr
                : dynamic_cast<const TTreeWidgetItem<ILuController>*>(window->m_controllersTree->topLevelItem(row));
    return item ? item->GetData() : ILuController();
}

void SimulatedWindowTest::Select(int index)
{
    const int row = RowOf(index);
    ASSERT_GE(row, 0) << "controller " << index << " is not listed: " << ListedText();
    window->m_controllersTree->setCurrentItem(window->m_controllersTree->topLevelItem(row));
    // Checks that the window's selected controller follows the tree's current item.
    ASSERT_EQ(window->SelectedController(), ControllerOf(index));
}

void SimulatedWindowTest::Connect(int index)
{
    Select(index);
    ASSERT_TRUE(window->m_connectButton->isEnabled());
    QTest::mouseClick(window->m_connectButton, Qt::LeftButton);
    ASSERT_TRUE(WaitForIdle());
    ASSERT_TRUE(ControllerOf(index).IsConnected());
}

void SimulatedWindowTest::Read()
{
    ASSERT_TRUE(window->m_readButton->isEnabled());
    QTest::mouseClick(window->m_readButton, Qt::LeftButton);
    ASSERT_TRUE(WaitForIdle());
}

void SimulatedWindowTest::Send()
{
    ASSERT_TRUE(window->m_sendButton->isEnabled());
    // Send asks for confirmation in a modal box, so the Yes answer must be queued before the
    // click.
    AnswerNextMessageBox(QMessageBox::Yes);
    QTest::mouseClick(window->m_sendButton, Qt::LeftButton);
    ASSERT_TRUE(WaitForIdle());
}

void SimulatedWindowTest::ChooseNextFile(const QString& path)
{
    OnNextModal([path](QWidget* modal) { ChooseFileIn(modal, path); });
}

bool SimulatedWindowTest::WaitForIdle(int timeoutMs) const
{
    return WaitUntil([this] { return !Polling(); }, timeoutMs);
}

std::vector<std::string> SimulatedWindowTest::TakeLines(int index)
{
    const QList<QByteArray> lines = simulator.ReceivedLines(index);
    int& taken = m_linesTaken[index];
    const QList<QByteArray> fresh = lines.mid(taken);
    taken = lines.size();
    return Texts(fresh);
}

} // namespace lucor::test
