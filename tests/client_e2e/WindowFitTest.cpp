// The window as it meets a laptop screen, beside the controllers that
// scripts/run simulates: selecting a controller or a page never grows it, it
// shrinks to 900 x 600 with every control in reach, its lists show their
// values whole, and its buttons, check boxes and labels their texts, in the
// program's own style.
#include "FitChecks.h"
#include "SimulatedWindow.h"

#include <QHeaderView>
#include <QScrollBar>
#include <QSplitter>
#include <QWidgetItem>

namespace lucor::test {
namespace {

const QSize kOpeningSize(1024, 680);
const QSize kSmallSize(900, 600);
constexpr int kLogPage = 3;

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
    // Every page shown in turn, its texts checked, then the first page again.
    void ExpectEveryTextWholeOnEveryPage(const std::string& where)
    {
        for (int page = 0; page < Pages(); ++page) {
            ShowPage(page);
            ExpectEveryTextWhole(*window, where + ", page " + std::to_string(page));
        }
        ShowPage(0);
    }

    CProgramStyleScope style; // the window is built in the program's style
    int net0 = -1;
    int serial = -1;
};

TEST_F(WindowFitTest, SelectingAControllerOrAPageNeverGrowsTheWindow)
{
    EXPECT_EQ(window->size(), kOpeningSize);
    FindAll();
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
    FindAll();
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

TEST_F(WindowFitTest, EveryTextShowsWholeAtTheOpeningSize)
{
    ExpectEveryTextWholeOnEveryPage("before a search");
    // The empty list shows its headings without scrolling, the last one,
    // which takes the rest of the width, whole.
    const QHeaderView* headings = window->m_controllersTree->header();
    const int last = headings->count() - 1;
    EXPECT_GE(headings->sectionSize(last), headings->sectionSizeHint(last));
    EXPECT_LE(headings->length(), window->m_controllersTree->viewport()->width());
    FindAll();
    ExpectEveryTextWholeOnEveryPage("after the search");
    for (int index : {net0, serial}) {
        Connect(index);
        ASSERT_EQ(window->size(), kOpeningSize);
        ExpectEveryTextWholeOnEveryPage("controller " + std::to_string(index));
        // The parameters page shows its whole width.
        EXPECT_FALSE(window->m_parametersScrollArea->horizontalScrollBar()->isVisible()) << "controller " << index;
    }
}

TEST_F(WindowFitTest, EveryTextShowsWholeAt900x600)
{
    FindAll();
    window->resize(kSmallSize);
    Settle();
    for (int index : {net0, serial}) {
        Connect(index);
        ASSERT_EQ(window->size(), kSmallSize);
        ExpectEveryTextWholeOnEveryPage("controller " + std::to_string(index));
    }
}

// Every cell of the list drawn whole and in view without scrolling.
void ExpectEveryCellWholeInView(const QTreeWidget& list)
{
    for (int row = 0; row < list.topLevelItemCount(); ++row) {
        for (int column = 0; column < list.columnCount(); ++column) {
            const QModelIndex index = list.model()->index(row, column);
            EXPECT_TRUE(ShowsWhole(list, index)) << NameOf(list);
            EXPECT_TRUE(InVisibleWidth(list, index)) << NameOf(list);
        }
    }
}

TEST_F(WindowFitTest, ListsShowTheirValuesWholeAtTheOpeningSize)
{
    FindAll();
    Connect(net0);
    ASSERT_EQ(window->size(), kOpeningSize);
    QTreeWidget* list = window->m_controllersTree;
    ASSERT_EQ(list->topLevelItemCount(), 3);
    ExpectEveryCellWholeInView(*list);
    for (int column = 0; column < list->columnCount(); ++column)
        EXPECT_GE(list->header()->sectionSize(column), list->header()->sectionSizeHint(column)) << column;

    ShowPage(kLogPage);
    ASSERT_GT(window->m_logList->topLevelItemCount(), 0);
    ExpectEveryCellWholeInView(*window->m_logList);
}

TEST_F(WindowFitTest, RunningModesShowWholeWithTheLeftPaneWidened)
{
    FindAll();
    Connect(net0);
    // On the laptop's whole width, the left pane as wide as the right one lets it.
    window->resize(1366, kOpeningSize.height());
    Settle();
    QSplitter* splitter = window->splitter;
    splitter->setSizes({splitter->width(), 1});
    Settle();
    ASSERT_GT(window->m_tabWidget->width(), 1);
    for (const QComboBox* combo : window->findChildren<QComboBox*>()) {
        if (combo->isVisibleTo(window.get())) {
            EXPECT_TRUE(ShowsEveryItemWhole(*combo)) << NameOf(*combo);
        }
    }

    // No layout makes the running-mode box narrower than its least width.
    QComboBox* modes = window->m_modeCB;
    ASSERT_GE(modes->count(), 5);
    modes->resize(QWidgetItem(modes).minimumSize());
    EXPECT_TRUE(ShowsEveryItemWhole(*modes));
    modes->showPopup();
    Settle();
    const QAbstractItemView* popup = modes->view();
    for (int item = 0; item < modes->count(); ++item)
        EXPECT_TRUE(ShowsWhole(*popup, popup->model()->index(item, 0)));
    modes->hidePopup();
}

} // namespace
} // namespace lucor::test
