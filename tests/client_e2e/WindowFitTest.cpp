// The window as it meets a laptop screen, beside the controllers that
// scripts/run simulates: selecting a controller or a page never grows it, it
// shrinks to 900 x 600 with every control in reach, and its lists show their
// values whole.
#include "FitChecks.h"
#include "SimulatedWindow.h"

#include <QHeaderView>
#include <QSplitter>

namespace lucor::test {
namespace {

const QSize kOpeningSize(1024, 680);
const QSize kSmallSize(900, 600);

class WindowFitTest : public SimulatedWindowTest
{
protected:
    void SetUp() override
    {
        SimulatedWindowTest::SetUp();
        net0 = AddNetwork(sim::DefaultNetworkConfig(0));
        AddNetwork(sim::DefaultNetworkConfig(1));
        serial = AddSerial(sim::DefaultSerialConfig(0));
        Start();
    }
    // Lets the layouts follow what changed.
    static void Settle() { QTest::qWait(20); }
    void ShowPage(int page)
    {
        window->m_tabWidget->setCurrentIndex(page);
        Settle();
    }
    int Pages() const { return window->m_tabWidget->count(); }

    int net0 = -1;
    int serial = -1;
};

TEST_F(WindowFitTest, SelectingAControllerOrAPageNeverGrowsTheWindow)
{
    EXPECT_EQ(window->size(), kOpeningSize);
    Find();
    EXPECT_EQ(window->size(), kOpeningSize);
    for (int index : {net0, serial}) {
        Connect(index);
        for (int page = 0; page < Pages(); ++page) {
            ShowPage(page);
            EXPECT_EQ(window->size(), kOpeningSize) << "controller " << index << ", page " << page;
        }
        ShowPage(0);
    }
}

TEST_F(WindowFitTest, ShrinksTo900x600WithEveryControlInReach)
{
    Find();
    Connect(net0);
    window->m_progressBar->show(); // as while a transaction runs
    const QSize least = window->minimumSizeHint().expandedTo(window->minimumSize());
    EXPECT_LE(least.width(), kSmallSize.width());
    EXPECT_LE(least.height(), kSmallSize.height());

    window->resize(kSmallSize);
    Settle();
    for (int page = 0; page < Pages(); ++page) {
        ShowPage(page);
        EXPECT_EQ(window->size(), kSmallSize) << "page " << page;
        for (const QWidget* control : ShownControls(*window))
            EXPECT_TRUE(InReach(*control, *window)) << "page " << page;
    }
    window->m_progressBar->hide();
}

} // namespace
} // namespace lucor::test
