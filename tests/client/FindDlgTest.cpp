/*
 * Tests the find dialog's first form and its wording, that every text fits at the opening size,
 * and how its boxes turn into ConnectionMask and ModelFilter. OK confirms the boxes, the Cancel
 * button restores the last confirmed choice, and Escape rejects while leaving the boxes as they
 * are. Each run answers the dialog from inside its own exec loop.
 */
#include "ClientTestSupport.h"
#include "FitChecks.h"
#include "main/CFindDlg.h"

#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace lucor::test {
namespace {

// Runs the dialog; set changes the boxes, then the button is pressed.
int RunDialog(CFindDlg& dialog, const std::function<void()>& set, QDialogButtonBox::StandardButton press)
{
    // Registered before exec, so the changes and the button press happen inside the dialog's own
    // event loop.
    OnNextModal([&](QWidget*) {
        set();
        dialog.m_buttonBox->button(press)->click();
    });
    return dialog.exec();
}

TEST(FindDlg, FormAndFirstChoice)
{
    CFindDlg dialog;
    EXPECT_EQ(dialog.windowTitle(), "Find Controllers");
    EXPECT_EQ(dialog.objectName(), "ui_CFindDlg");
    EXPECT_EQ(dialog.font().family(), "Arial");
    EXPECT_TRUE(dialog.label->text().startsWith("Find Controllers operation is searching for controllers.\n"));
    EXPECT_TRUE(dialog.m_ethernetCB->isChecked() && dialog.m_rs232CB->isChecked() && dialog.m_vantrelCB->isChecked());
    EXPECT_TRUE(dialog.m_ethernetCB->font().bold());
    EXPECT_EQ(dialog.label_2->text(), "VANT-NWLU4");
    // The cases below make the Ethernet box worth 28 and the RS-232 box worth 1, so 29 means both
    // are checked.
    EXPECT_EQ(dialog.ConnectionMask(), 29);
    EXPECT_EQ(dialog.ModelFilter(), "NWLUX");
}

TEST(FindDlg, EveryTextShowsWholeAtTheOpeningSize)
{
    CProgramStyleScope style;
    CFindDlg dialog;
    dialog.show();
    QCoreApplication::processEvents();
    ExpectEveryTextWhole(dialog);
}

struct ChoiceCase
{
    bool ethernet;
    bool rs232;
    bool model;
    int mask;
    const char* filter;
};

class FindDlgChoice : public ::testing::TestWithParam<ChoiceCase>
{
};

TEST_P(FindDlgChoice, OkConfirmsTheBoxes)
{
    const ChoiceCase& c = GetParam();
    CFindDlg dialog;
    const int result = RunDialog(
        dialog,
        [&] {
            dialog.m_ethernetCB->setChecked(c.ethernet);
            dialog.m_rs232CB->setChecked(c.rs232);
            dialog.m_vantrelCB->setChecked(c.model);
        },
        QDialogButtonBox::Ok);
    EXPECT_EQ(result, QDialog::Accepted);
    EXPECT_EQ(dialog.ConnectionMask(), c.mask);
    EXPECT_EQ(dialog.ModelFilter(), QString::fromLatin1(c.filter));
}

// Clearing a connection box drops its part of the mask; clearing the model box empties the filter.
INSTANTIATE_TEST_SUITE_P(Choices, FindDlgChoice,
                         ::testing::Values(ChoiceCase{true, true, true, 29, "NWLUX"},
                                           ChoiceCase{false, true, true, 1, "NWLUX"},
                                           ChoiceCase{true, false, true, 28, "NWLUX"},
                                           ChoiceCase{false, false, true, 0, "NWLUX"},
                                           ChoiceCase{true, true, false, 29, ""}));

TEST(FindDlg, CancelRestoresTheConfirmedChoice)
{
    CFindDlg dialog;
    // This first run confirms a choice with RS-232 off, giving mask 28, which the cancelled run
    // below must restore.
    RunDialog(
        dialog, [&] { dialog.m_rs232CB->setChecked(false); }, QDialogButtonBox::Ok);
    const int result = RunDialog(
        dialog,
        [&] {
            dialog.m_ethernetCB->setChecked(false);
            dialog.m_rs232CB->setChecked(true);
        },
        QDialogButtonBox::Cancel);
    EXPECT_EQ(result, QDialog::Rejected);
    EXPECT_TRUE(dialog.m_ethernetCB->isChecked());
    EXPECT_FALSE(dialog.m_rs232CB->isChecked());
    EXPECT_EQ(dialog.ConnectionMask(), 28);
}

TEST(FindDlg, EscapeRejectsWithoutRestoring)
{
    CFindDlg dialog;
    OnNextModal([&](QWidget* modal) {
        dialog.m_ethernetCB->setChecked(false);
        QTest::keyClick(modal, Qt::Key_Escape);
    });
    EXPECT_EQ(dialog.exec(), QDialog::Rejected);
    // The box keeps the unconfirmed change; the search keeps the old choice.
    EXPECT_FALSE(dialog.m_ethernetCB->isChecked());
    // Escape bypasses the Cancel button, so the confirmed mask stays at 29 even though the
    // Ethernet box is now cleared.
    EXPECT_EQ(dialog.ConnectionMask(), 29);
}

} // namespace
} // namespace lucor::test
