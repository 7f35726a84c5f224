// Searching from the main window. The search broadcasts, so this program
// runs only inside a private network namespace; and it never searches the
// machine's serial ports: every confirmed choice leaves RS232 out.
#include "WindowFixture.h"
#include "main/CFindDlg.h"

#include <QPushButton>

namespace lucor::test {
namespace {

using Search = WindowTest;

// Confirms a network-only search in the find dialog.
void ConfirmNetworkOnly(CLucorClient& window)
{
    CFindDlg* dialog = window.FindDialog();
    OnNextModal([dialog](QWidget*) {
        dialog->m_rs232CB->setChecked(false);
        dialog->m_buttonBox->button(QDialogButtonBox::Ok)->click();
    });
}

TEST_F(Search, CancelledFindKeepsTheRowsAndTheSelection)
{
    FakeControllerState& s = ShowOne();
    ASSERT_EQ(Trigger()->Rows().size(), 2u);
    bool findShown = false;
    OnNextModal([&](QWidget* modal) {
        findShown = modal == window->FindDialog();
        // Everything is off while the dialog is up.
        EXPECT_FALSE(window->m_connectButton->isEnabled());
        EXPECT_FALSE(window->m_findButton->isEnabled());
        window->FindDialog()->m_buttonBox->button(QDialogButtonBox::Cancel)->click();
    });
    QTest::mouseClick(window->m_findButton, Qt::LeftButton);
    EXPECT_TRUE(findShown);
    EXPECT_EQ(window->m_controllersTree->topLevelItemCount(), 1);
    EXPECT_EQ(window->SelectedController(), HandleOf(fakes[0]));
    // Detached and attached again.
    EXPECT_EQ(Trigger()->Rows().size(), 2u);
    EXPECT_TRUE(window->m_readButton->isEnabled());
    EXPECT_TRUE(s.begun.empty());
}

TEST_F(Search, ConfirmedFindListsWhatTheLibraryFound)
{
    ShowOne();
    ConfirmNetworkOnly(*window);
    QTest::mouseClick(window->m_findButton, Qt::LeftButton);
    EXPECT_EQ(window->FindDialog()->ConnectionMask(), 28);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    // The list is the library's; a search ends with nothing selected.
    EXPECT_EQ(window->m_controllersTree->topLevelItemCount(),
              static_cast<int>(window->Api().GetAllControllers().size()));
    EXPECT_EQ(window->SelectedController(), ILuController());
    EXPECT_TRUE(Trigger()->Rows().empty());
    EXPECT_TRUE(window->m_findButton->isEnabled());
    EXPECT_FALSE(window->m_connectButton->isEnabled());
    EXPECT_FALSE(window->m_readButton->isEnabled());
    EXPECT_FALSE(window->m_tabWidget->isTabEnabled(0));
    EXPECT_TRUE(window->m_lastOpTime->text().endsWith(" [ms]"));
}

TEST_F(Search, SkippedDialogSearchesWithTheLastChoice)
{
    ConfirmNetworkOnly(*window);
    window->OnFindAllControllers();
    ShowOne();
    window->SearchControllers(true);
    EXPECT_EQ(window->FindDialog()->ConnectionMask(), 28);
    EXPECT_EQ(QApplication::activeModalWidget(), window.get());
    EXPECT_EQ(window->SelectedController(), ILuController());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(Search, NoSearchWhileATransactionIsPending)
{
    FakeControllerState& s = ShowOne([](FakeControllerState& device) { device.completeTransactions = false; });
    window->OnReadController();
    ASSERT_TRUE(Polling());
    window->SearchControllers(true);
    window->OnFindAllControllers();
    EXPECT_EQ(QApplication::activeModalWidget(), window.get());
    EXPECT_EQ(window->m_controllersTree->topLevelItemCount(), 1);
    EXPECT_EQ(window->SelectedController(), HandleOf(fakes[0]));
    EXPECT_TRUE(Polling());
    s.completeTransactions = true;
    ASSERT_TRUE(WaitUntil([&] { return !Polling(); }));
    EXPECT_EQ(s.waits, 1);
}

} // namespace
} // namespace lucor::test
