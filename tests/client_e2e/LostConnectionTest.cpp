// A connected controller whose device ends the connection on its own (a
// pulled cable, an unplugged serial adapter): the list and the buttons show
// it disconnected within a second, as after a failed connect, without the
// user doing anything, whether the window was idle or waiting for a read.
// While a dialog of the window is open the window waits for its end, and a
// loss never takes away what the user has edited.
#include "SimulatedWindow.h"

#include <QElapsedTimer>
#include <QSpinBox>

#include <ostream>

namespace lucor::test {
namespace {

enum class Line
{
    Network,
    Serial
};

std::string Name(Line line)
{
    return line == Line::Network ? "Network" : "Serial";
}

enum class Moment
{
    Idle,
    DuringARead
};

struct LostCase
{
    Line line;
    Moment moment;
};

std::string Name(const LostCase& c)
{
    return Name(c.line) + (c.moment == Moment::Idle ? "Idle" : "DuringARead");
}

void PrintTo(const LostCase& c, std::ostream* out)
{
    *out << Name(c);
}

bool SameIcon(const QIcon& icon, const char* resource)
{
    return icon.pixmap(16).toImage() == QIcon(QString::fromLatin1(resource)).pixmap(16).toImage();
}

// One controller on this line, found and connected.
class OneConnected : public SimulatedWindowTest
{
protected:
    void ConnectOne(Line kind, const sim::ControllerConfig& network, const sim::ControllerConfig& serial)
    {
        line = kind;
        index = line == Line::Serial ? AddSerial(serial) : AddNetwork(network);
        ASSERT_NO_FATAL_FAILURE(Start());
        ASSERT_NO_FATAL_FAILURE(FindAll(line == Line::Network, line == Line::Serial));
        ASSERT_NO_FATAL_FAILURE(Connect(index));
        ASSERT_EQ(Row()->toolTip(0), "Connected");
    }

    QTreeWidgetItem* Row() const { return window->m_controllersTree->topLevelItem(RowOf(index)); }
    void CutTheLine()
    {
        if (line == Line::Serial)
            simulator.HangUp(index);
        else
            simulator.DropConnections(index);
    }
    // What a failed connect leaves.
    bool ShowsDisconnected() const
    {
        return Row()->toolTip(0) == "Disconnected" && window->m_connectButton->isEnabled() &&
               !window->m_disconnectButton->isEnabled();
    }

    Line line = Line::Network;
    int index = -1;
};

class LostConnection : public OneConnected, public ::testing::WithParamInterface<LostCase>
{
protected:
    void SetUp() override
    {
        OneConnected::SetUp();
        ASSERT_NO_FATAL_FAILURE(
            ConnectOne(GetParam().line, sim::DefaultNetworkConfig(0), sim::DefaultSerialConfig(0)));
    }

    void ExpectDisconnectedShown() const
    {
        EXPECT_EQ(Row()->toolTip(0), "Disconnected");
        EXPECT_TRUE(SameIcon(Row()->icon(0), ":/images/Delete.png"));
        EXPECT_TRUE(window->m_findButton->isEnabled());
        EXPECT_TRUE(window->m_setIpButton->isEnabled());
        EXPECT_TRUE(window->m_connectButton->isEnabled());
        EXPECT_FALSE(window->m_disconnectButton->isEnabled());
        EXPECT_FALSE(window->m_readButton->isEnabled());
        EXPECT_FALSE(window->m_sendButton->isEnabled());
        EXPECT_FALSE(window->m_broadcastButton->isEnabled());
        EXPECT_FALSE(window->m_firmwareUpdateButton->isEnabled());
        EXPECT_FALSE(window->m_tabWidget->isTabEnabled(0));
        EXPECT_FALSE(Polling());
    }
};

TEST_P(LostConnection, ShowsDisconnectedWithoutAnyAction)
{
    if (GetParam().moment == Moment::DuringARead) {
        sim::ControllerFaults slow;
        slow.replyDelayMs = 3000;
        simulator.SetFaults(index, slow);
        QTest::mouseClick(window->m_readButton, Qt::LeftButton);
        ASSERT_TRUE(Polling());
        QTest::qWait(200);
    }
    QElapsedTimer clock;
    clock.start();
    CutTheLine();
    EXPECT_TRUE(WaitUntil([this] { return ShowsDisconnected(); }, 3000))
        << "after " << clock.elapsed() << " ms: " << Row()->toolTip(0).toStdString();
    ExpectDisconnectedShown();

    // And it connects again as after a failed connect.
    simulator.SetFaults(index, sim::ControllerFaults());
    TakeLines(index);
    ASSERT_NO_FATAL_FAILURE(Connect(index));
    EXPECT_EQ(TakeLines(index), (std::vector<std::string>{"+\r", "RA\r", "-\r"}));
    EXPECT_EQ(Row()->toolTip(0), "Connected");
    EXPECT_TRUE(window->m_readButton->isEnabled());
}

INSTANTIATE_TEST_SUITE_P(Cuts, LostConnection,
                         ::testing::Values(LostCase{Line::Network, Moment::Idle},
                                           LostCase{Line::Network, Moment::DuringARead},
                                           LostCase{Line::Serial, Moment::Idle},
                                           LostCase{Line::Serial, Moment::DuringARead}),
                         [](const ::testing::TestParamInfo<LostCase>& info) { return Name(info.param); });

// The device goes away while a dialog of the window is open, and the
// library sees it before the dialog is answered: what the user edits is what
// is saved or stored, the window waits for the dialog's end and then shows
// the controller disconnected, the edits still in the panels.
enum class Dialog
{
    Save,
    SendAnsweredYes,
    SendAnsweredNo
};

struct DialogCase
{
    Line line;
    Dialog dialog;
};

std::string Name(const DialogCase& c)
{
    const char* dialogs[] = {"Save", "SendAnsweredYes", "SendAnsweredNo"};
    return Name(c.line) + dialogs[static_cast<int>(c.dialog)];
}

void PrintTo(const DialogCase& c, std::ostream* out)
{
    *out << Name(c);
}

class LossUnderADialog : public OneConnected, public ::testing::WithParamInterface<DialogCase>
{
protected:
    void SetUp() override
    {
        OneConnected::SetUp();
        ASSERT_TRUE(folder.isValid());
        ASSERT_NO_FATAL_FAILURE(ConnectOne(GetParam().line, WithoutLighthead(sim::DefaultNetworkConfig(0)),
                                           WithoutLighthead(sim::DefaultSerialConfig(0))));
    }

    QSpinBox* Current() const { return window->PhysOutputPanel()->ChannelRows()[0].currentSpin; }
    QSpinBox* Delay() const { return TriggerRowAt(0).delaySpin; }

    QTemporaryDir folder;
};

TEST_P(LossUnderADialog, KeepsTheEditsAndShowsTheLossWhenTheDialogEnds)
{
    Current()->setValue(1234);
    Delay()->setValue(Delay()->value() + 7);
    const int editedDelay = Delay()->value();
    const QString file = folder.filePath("edited.lucor_par");
    const Dialog dialog = GetParam().dialog;

    bool seenLost = false;
    QString shownWhileOpen;
    OnNextModal([&](QWidget* modal) {
        CutTheLine();
        seenLost = WaitUntil([&] { return !ControllerOf(index).IsConnected(); }, 5000);
        // Time enough for the window's watch to have looked at it twice.
        QTest::qWait(2500);
        shownWhileOpen = Row()->toolTip(0);
        auto* box = qobject_cast<QMessageBox*>(modal);
        if (dialog == Dialog::Save)
            ChooseFileIn(modal, file);
        else if (box)
            box->button(dialog == Dialog::SendAnsweredYes ? QMessageBox::Yes : QMessageBox::No)->click();
        else
            modal->close();
    });
    QTest::mouseClick(dialog == Dialog::Save ? window->m_saveButton : window->m_sendButton, Qt::LeftButton);
    ASSERT_TRUE(seenLost);
    EXPECT_EQ(shownWhileOpen, "Connected");

    EXPECT_TRUE(WaitUntil([this] { return ShowsDisconnected(); }, 5000)) << Row()->toolTip(0).toStdString();
    EXPECT_FALSE(window->m_tabWidget->isTabEnabled(0));
    EXPECT_FALSE(Polling());
    EXPECT_EQ(Current()->value(), 1234);
    EXPECT_EQ(Delay()->value(), editedDelay);
    if (dialog == Dialog::Save) {
        // The file holds the edits: a fresh connection reads the device's
        // values, opening the file shows the edits again.
        ASSERT_NO_FATAL_FAILURE(Connect(index));
        EXPECT_EQ(Current()->value(), 0);
        ChooseNextFile(file);
        QTest::mouseClick(window->m_openButton, Qt::LeftButton);
        EXPECT_EQ(Current()->value(), 1234);
        EXPECT_EQ(Delay()->value(), editedDelay);
    }
}

INSTANTIATE_TEST_SUITE_P(Dialogs, LossUnderADialog,
                         ::testing::Values(DialogCase{Line::Network, Dialog::Save},
                                           DialogCase{Line::Network, Dialog::SendAnsweredYes},
                                           DialogCase{Line::Network, Dialog::SendAnsweredNo},
                                           DialogCase{Line::Serial, Dialog::Save},
                                           DialogCase{Line::Serial, Dialog::SendAnsweredYes}),
                         [](const ::testing::TestParamInfo<DialogCase>& info) { return Name(info.param); });

// Another controller's loss shows in its row only: the selected one stays
// as it was, unsent edits included.
using OtherControllerLost = SimulatedWindowTest;

TEST_F(OtherControllerLost, ShowsInItsRowAndTheSelectedOneKeepsItsEdits)
{
    const int kept = AddNetwork(sim::DefaultNetworkConfig(0));
    const int lost = AddNetwork(sim::DefaultNetworkConfig(1));
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_NO_FATAL_FAILURE(FindAll(true, false));
    ASSERT_NO_FATAL_FAILURE(Connect(lost));
    ASSERT_NO_FATAL_FAILURE(Connect(kept));
    QSpinBox* delay = TriggerRowAt(0).delaySpin;
    delay->setValue(delay->value() + 7);
    const int edited = delay->value();

    simulator.DropConnections(lost);
    QTreeWidgetItem* lostRow = window->m_controllersTree->topLevelItem(RowOf(lost));
    EXPECT_TRUE(WaitUntil([&] { return lostRow->toolTip(0) == "Disconnected"; }, 3000));
    EXPECT_EQ(window->m_controllersTree->topLevelItem(RowOf(kept))->toolTip(0), "Connected");
    EXPECT_EQ(delay->value(), edited);
    EXPECT_TRUE(window->m_sendButton->isEnabled());
    EXPECT_TRUE(window->m_disconnectButton->isEnabled());
}

} // namespace
} // namespace lucor::test
