// A connected controller whose device ends the connection on its own (a
// pulled cable, an unplugged serial adapter): the list and the buttons show
// it disconnected within a second, as after a failed connect, without the
// user doing anything, whether the window was idle or waiting for a read.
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
    return std::string(c.line == Line::Network ? "Network" : "Serial") +
           (c.moment == Moment::Idle ? "Idle" : "DuringARead");
}

void PrintTo(const LostCase& c, std::ostream* out)
{
    *out << Name(c);
}

bool SameIcon(const QIcon& icon, const char* resource)
{
    return icon.pixmap(16).toImage() == QIcon(QString::fromLatin1(resource)).pixmap(16).toImage();
}

class LostConnection : public SimulatedWindowTest, public ::testing::WithParamInterface<LostCase>
{
protected:
    void SetUp() override
    {
        SimulatedWindowTest::SetUp();
        const bool serial = GetParam().line == Line::Serial;
        index = serial ? AddSerial(sim::DefaultSerialConfig(0)) : AddNetwork(sim::DefaultNetworkConfig(0));
        ASSERT_NO_FATAL_FAILURE(Start());
        ASSERT_NO_FATAL_FAILURE(FindAll(!serial, serial));
        ASSERT_NO_FATAL_FAILURE(Connect(index));
        ASSERT_EQ(Row()->toolTip(0), "Connected");
    }

    QTreeWidgetItem* Row() const { return window->m_controllersTree->topLevelItem(RowOf(index)); }
    void CutTheLine()
    {
        if (GetParam().line == Line::Serial)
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

    int index = -1;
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
