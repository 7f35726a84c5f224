// The set-address dialog: what it shows, what it sends and what it refuses.
#include "ClientLogSupport.h"
#include "FitChecks.h"
#include "main/CSetDeviceIpDlg.h"

#include <QIntValidator>

namespace lucor::test {
namespace {

using Params = std::vector<std::string>;

// Tests change s before Open, because SetController reads the fake's state once to fill the
// fields.
class SetAddressDialog : public ::testing::Test
{
protected:
    void Open()
    {
        // Fills the fields from the fake's connection settings, name and group.
        dialog.SetController(HandleOf(fake));
        dialog.show();
    }
    // OK, then the given steps for the boxes that follow.
    void PressOk(std::vector<CModalScript::Step> steps)
    {
        // The script is made before the click, since OK shows modal boxes that would block the
        // test otherwise.
        CModalScript script(std::move(steps));
        dialog.m_buttonBox->button(QDialogButtonBox::Ok)->click();
        // Replaced on each press, so earlier boxes do not count.
        seen = script.Seen();
    }
    // Yes answers the confirmation question that comes before anything is sent.
    void PressOkAndConfirm() { PressOk({CModalScript::Answer(QMessageBox::Yes)}); }
    // Result 0 means neither accepted nor rejected: the dialog is still waiting.
    bool StillOpen() const { return dialog.isVisible() && dialog.result() == 0; }

    CFakeController fake;
    // Declared after fake, and members are built in declaration order, so the reference binds to a
    // fake that already exists.
    FakeControllerState& s = fake.State();
    CSetDeviceIpDlg dialog;
    std::vector<SeenBox> seen;
};

TEST_F(SetAddressDialog, FormAsBuilt)
{
    EXPECT_EQ(dialog.objectName(), "ui_CSetDeviceIpDlg");
    EXPECT_EQ(dialog.windowTitle(), "Set Device Ip Address");
    EXPECT_EQ(dialog.size(), QSize(257, 242));
    EXPECT_EQ(dialog.font().family(), "Arial");
    EXPECT_EQ(dialog.font().pointSize(), 10);
    EXPECT_EQ(dialog.m_DHCPRadio->text(), "DHCP");
    EXPECT_EQ(dialog.m_persRadio->text(), "Permanent Ip Address");
    EXPECT_FALSE(dialog.m_DHCPRadio->isChecked());
    EXPECT_FALSE(dialog.m_persRadio->isChecked());
    // Each 0 in the mask is an optional digit, and blanks show as '_'.
    EXPECT_EQ(dialog.m_ipAddress->inputMask(), "000.000.000.000;_");
    EXPECT_EQ(dialog.m_subnetMask->inputMask(), "000.000.000.000;_");
    // Names longer than 15 characters are cut, as the "name cut by the field" case shows.
    EXPECT_EQ(dialog.m_userName->maxLength(), 15);
    const auto* validator = qobject_cast<const QIntValidator*>(dialog.m_groupID->validator());
    ASSERT_NE(validator, nullptr);
    EXPECT_EQ(validator->bottom(), 0);
    // The validator only bounds the value at 0 to 255; OK checks it again, as
    // TypedAddressIsNormalised shows.
    EXPECT_EQ(validator->top(), 255);
    EXPECT_EQ(dialog.m_buttonBox->standardButtons(), QDialogButtonBox::Ok | QDialogButtonBox::Cancel);

    // Tab order: address, mask, the buttons, name, the radios (one stop),
    // group, and round again.
    dialog.show();
    // Focus and Tab keys need the window to be active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    dialog.m_ipAddress->setFocus();
    std::vector<QWidget*> order = {QApplication::focusWidget()};
    // Seven Tabs pass the eight stops, so the last stop is the address again.
    for (int i = 0; i < 7; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        order.push_back(QApplication::focusWidget());
    }
    // The two radios are one stop: Tab goes from the DHCP radio to the group, skipping the
    // permanent radio.
    const std::vector<QWidget*> expected = {dialog.m_ipAddress,
                                            dialog.m_subnetMask,
                                            dialog.m_buttonBox->button(QDialogButtonBox::Ok),
                                            dialog.m_buttonBox->button(QDialogButtonBox::Cancel),
                                            dialog.m_userName,
                                            dialog.m_DHCPRadio,
                                            dialog.m_groupID,
                                            dialog.m_ipAddress};
    EXPECT_EQ(order, expected);
}

TEST_F(SetAddressDialog, EveryTextShowsWholeAtTheOpeningSize)
{
    CProgramStyleScope style;
    // Built inside the style scope, so its fonts and sizes are the program's.
    CSetDeviceIpDlg shown; // built in the program's style
    shown.SetController(HandleOf(fake));
    shown.show();
    QCoreApplication::processEvents();
    ExpectEveryTextWhole(shown);
}

TEST_F(SetAddressDialog, ShowsTheNetworkSettingsOfTheController)
{
    struct Case
    {
        const char* mode;
        bool dhcp;
        bool persistent;
    };
    // Matching is case sensitive: "dhcp" checks neither radio.
    for (const Case& c : {Case{"DHCP", true, false}, Case{"PERSISTENT", false, true}, Case{"dhcp", false, false}}) {
        CFakeController other;
        other.State().connectionParams = {"192.168.1.10", "255.255.0.0", c.mode};
        CSetDeviceIpDlg d;
        d.SetController(HandleOf(other));
        EXPECT_EQ(d.m_ipAddress->text(), "192.168.1.10") << c.mode;
        EXPECT_EQ(d.m_subnetMask->text(), "255.255.0.0") << c.mode;
        EXPECT_EQ(d.m_DHCPRadio->isChecked(), c.dhcp) << c.mode;
        EXPECT_EQ(d.m_persRadio->isChecked(), c.persistent) << c.mode;
        // Name and group are the fake's defaults; the group is enabled for this model.
        EXPECT_EQ(d.m_userName->text(), "Line 1");
        EXPECT_EQ(d.m_groupID->text(), "7");
        EXPECT_TRUE(d.m_groupID->isEnabled());
    }
}

TEST_F(SetAddressDialog, SendsTheSettingsAndClosesOnSuccess)
{
    Open();
    PressOkAndConfirm();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].title, "LucorClient");
    EXPECT_EQ(seen[0].icon, QMessageBox::Question);
    // The text is compared exactly, spelling included.
    EXPECT_EQ(seen[0].text, "Do you realy want to set new address to controller?\nAfter setting new address please be "
                            "patient and wait (up to 60 second).\n");
    // Sent in this order: address, mask, mode, name, group, all from the fake's defaults.
    EXPECT_EQ(s.connectionChanges, (std::vector<Params>{{"10.231.0.2", "255.255.255.0", "DHCP", "Line 1", "7"}}));
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

TEST_F(SetAddressDialog, BuildsTheListFromTheEntries)
{
    struct Case
    {
        const char* name;
        std::function<void(FakeControllerState&)> device;
        std::function<void(CSetDeviceIpDlg&)> edit;
        Params sent;
    };
    const Case cases[] = {
        {"leading zeros go",
         nullptr,
         [](CSetDeviceIpDlg& d) {
             d.m_ipAddress->setText("010.000.000.001");
             d.m_subnetMask->setText("255.255.255.128");
         },
         {"10.0.0.1", "255.255.255.128", "DHCP", "Line 1", "7"}},
        {"no radio is permanent",
         [](FakeControllerState& c) { c.connectionParams[2] = "other"; },
         nullptr,
         {"10.231.0.2", "255.255.255.0", "PERSISTENT", "Line 1", "7"}},
        {"permanent chosen",
         nullptr,
         [](CSetDeviceIpDlg& d) { d.m_persRadio->setChecked(true); },
         {"10.231.0.2", "255.255.255.0", "PERSISTENT", "Line 1", "7"}},
        {"empty group is 0",
         nullptr,
         [](CSetDeviceIpDlg& d) { d.m_groupID->clear(); },
         {"10.231.0.2", "255.255.255.0", "DHCP", "Line 1", "0"}},
        {"other model has no group",
         [](FakeControllerState& c) { c.model = "PWLU1"; },
         nullptr,
         {"10.231.0.2", "255.255.255.0", "DHCP", "Line 1"}},
        {"name cut by the field",
         [](FakeControllerState& c) { c.name = "A name far too long"; },
         [](CSetDeviceIpDlg& d) { d.m_userName->setText(d.m_userName->text() + "xyz"); },
         {"10.231.0.2", "255.255.255.0", "DHCP", "A name far too ", "7"}},
        {"Latin-1 name",
         nullptr,
         [](CSetDeviceIpDlg& d) { d.m_userName->setText(QString::fromUtf8("Straße 2")); },
         {"10.231.0.2", "255.255.255.0", "DHCP",
          "Stra\xdf"
          "e 2",
          "7"}},
    };
    for (const Case& c : cases) {
        CFakeController other;
        if (c.device)
            c.device(other.State());
        CSetDeviceIpDlg d;
        d.SetController(HandleOf(other));
        d.show();
        if (c.edit)
            c.edit(d);
        // The group field is enabled only for model VANT-NWLU4.
        EXPECT_EQ(d.m_groupID->isEnabled(), other.State().model == "VANT-NWLU4") << c.name;
        CModalScript script({CModalScript::Answer(QMessageBox::Yes)});
        d.m_buttonBox->button(QDialogButtonBox::Ok)->click();
        // Every case sends exactly one change and accepts the dialog.
        EXPECT_EQ(other.State().connectionChanges, std::vector<Params>{c.sent}) << c.name;
        EXPECT_EQ(d.result(), QDialog::Accepted) << c.name;
    }
}

TEST_F(SetAddressDialog, TypedAddressIsNormalised)
{
    Open();
    dialog.m_ipAddress->clear();
    dialog.m_ipAddress->setFocus();
    dialog.m_ipAddress->home(false);
    QTest::keyClicks(dialog.m_ipAddress, "192168001010");
    EXPECT_EQ(dialog.m_ipAddress->text(), "192.168.001.010");

    // The group field takes 300 while typing; OK refuses it.
    dialog.m_groupID->clear();
    // QIntValidator lets 300 stand while typing as an intermediate value with no more digits than
    // 255.
    QTest::keyClicks(dialog.m_groupID, "300");
    EXPECT_EQ(dialog.m_groupID->text(), "300");
    // OK shows the group warning, dismissed with Ok, and nothing is sent.
    PressOk({CModalScript::Answer(QMessageBox::Ok)});
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_TRUE(seen[0].text.startsWith("Please enter a group ID"));
    EXPECT_TRUE(s.connectionChanges.empty());

    dialog.m_groupID->clear();
    QTest::keyClicks(dialog.m_groupID, "73");
    PressOkAndConfirm();
    // The address is sent without leading zeros and the group as typed.
    EXPECT_EQ(s.connectionChanges, (std::vector<Params>{{"192.168.1.10", "255.255.255.0", "DHCP", "Line 1", "73"}}));
}

TEST_F(SetAddressDialog, RefusesEntriesThatCannotBeSent)
{
    struct Case
    {
        const char* name;
        std::function<void(CSetDeviceIpDlg&)> edit;
        const char* start;
    };
    // Each case sets one bad entry; start is the beginning of the warning that OK must show.
    const Case cases[] = {
        {"octet above 255", [](CSetDeviceIpDlg& d) { d.m_ipAddress->setText("300.1.1.1"); }, "Please enter the Ip"},
        {"octet missing", [](CSetDeviceIpDlg& d) { d.m_ipAddress->setText("192.168.1."); }, "Please enter the Ip"},
        {"no address", [](CSetDeviceIpDlg& d) { d.m_ipAddress->clear(); }, "Please enter the Ip"},
        {"mask with a gap", [](CSetDeviceIpDlg& d) { d.m_subnetMask->setText("255.0.255.0"); }, "Please enter a valid"},
        {"mask of nothing", [](CSetDeviceIpDlg& d) { d.m_subnetMask->setText("0.0.0.0"); }, "Please enter a valid"},
        {"mask octet above 255", [](CSetDeviceIpDlg& d) { d.m_subnetMask->setText("255.255.256.0"); },
         "Please enter a valid"},
        {"no mask", [](CSetDeviceIpDlg& d) { d.m_subnetMask->clear(); }, "Please enter a valid"},
        {"'#' in the name", [](CSetDeviceIpDlg& d) { d.m_userName->setText("Line#1"); }, "The name must not"},
        {"tab in the name", [](CSetDeviceIpDlg& d) { d.m_userName->setText("Line\t1"); }, "The name must not"},
        {"DEL in the name", [](CSetDeviceIpDlg& d) { d.m_userName->setText("Line\x7f"); }, "The name must not"},
        {"not Latin-1", [](CSetDeviceIpDlg& d) { d.m_userName->setText(QString::fromUtf8("Linie \xce\xa9")); },
         "The name must not"},
        // The device's own group text is shown as it came.
        {"group that is no number", [](CSetDeviceIpDlg& d) { d.m_groupID->setText("1#2"); }, "Please enter a group"},
        {"group above 255", [](CSetDeviceIpDlg& d) { d.m_groupID->setText("256"); }, "Please enter a group"},
    };
    for (const Case& c : cases) {
        CFakeController other;
        CSetDeviceIpDlg d;
        d.SetController(HandleOf(other));
        d.show();
        c.edit(d);
        CModalScript script({CModalScript::Answer(QMessageBox::Ok)});
        d.m_buttonBox->button(QDialogButtonBox::Ok)->click();
        // One warning per case; nothing is sent, and the dialog stays open with result 0.
        ASSERT_EQ(script.Seen().size(), 1u) << c.name;
        EXPECT_EQ(script.Seen()[0].title, "LucorClient") << c.name;
        EXPECT_EQ(script.Seen()[0].icon, QMessageBox::Warning) << c.name;
        EXPECT_TRUE(script.Seen()[0].text.startsWith(c.start)) << c.name << ": " << script.Seen()[0].text.toStdString();
        EXPECT_TRUE(other.State().connectionChanges.empty()) << c.name;
        EXPECT_TRUE(d.isVisible()) << c.name;
        EXPECT_EQ(d.result(), 0) << c.name;
    }
}

TEST_F(SetAddressDialog, SerialControllerShowsNoAddressAndSendsNone)
{
    // A connection of type 1 whose only parameter is a device path; the test treats it as a serial
    // controller.
    s.connectionType = 1;
    s.connectionParams = {"/dev/ttyS0"};
    Open();
    for (QWidget* widget : {static_cast<QWidget*>(dialog.m_ipAddress), static_cast<QWidget*>(dialog.m_subnetMask),
                            static_cast<QWidget*>(dialog.m_DHCPRadio), static_cast<QWidget*>(dialog.m_persRadio)})
        EXPECT_FALSE(widget->isEnabled()) << widget->objectName().toStdString();
    // With no address, only the mask's dots remain.
    EXPECT_TRUE(QString(dialog.m_ipAddress->text()).remove('.').isEmpty());
    EXPECT_TRUE(QString(dialog.m_subnetMask->text()).remove('.').isEmpty());
    EXPECT_FALSE(dialog.m_DHCPRadio->isChecked() || dialog.m_persRadio->isChecked());
    EXPECT_TRUE(dialog.m_userName->isEnabled());
    EXPECT_TRUE(dialog.m_groupID->isEnabled());

    // OK is refused with a warning about the serial port, and the dialog stays open.
    PressOk({CModalScript::Answer(QMessageBox::Ok)});
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].icon, QMessageBox::Warning);
    EXPECT_TRUE(seen[0].text.contains("serial port"));
    EXPECT_TRUE(s.connectionChanges.empty());
    EXPECT_TRUE(StillOpen());
}

TEST_F(SetAddressDialog, AnsweringNoSendsNothing)
{
    Open();
    // No to the confirmation: nothing is sent, and the dialog stays open.
    PressOk({CModalScript::Answer(QMessageBox::No)});
    EXPECT_EQ(seen.size(), 1u);
    EXPECT_TRUE(s.connectionChanges.empty());
    EXPECT_TRUE(StillOpen());
}

TEST_F(SetAddressDialog, FailedChangeKeepsTheEntriesForAnotherTry)
{
    // The change fails: an information box follows the question, and the entries stay for another
    // try.
    s.changeConnectionSucceeds = false;
    Open();
    dialog.m_userName->setText("Line 9");
    PressOk({CModalScript::Answer(QMessageBox::Yes), CModalScript::Answer(QMessageBox::Ok)});
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1].title, "LucorClient");
    EXPECT_EQ(seen[1].text, "Can not set new address to controller!");
    EXPECT_EQ(seen[1].icon, QMessageBox::Information);
    EXPECT_TRUE(StillOpen());
    EXPECT_EQ(dialog.m_userName->text(), "Line 9");

    s.changeConnectionSucceeds = true;
    PressOkAndConfirm();
    // The fake records the failed attempt too, so the retry is the second entry and carries the
    // edited name.
    EXPECT_EQ(s.connectionChanges.size(), 2u);
    EXPECT_EQ(s.connectionChanges[1][3], "Line 9");
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

TEST_F(SetAddressDialog, CancelSendsNothing)
{
    Open();
    dialog.m_buttonBox->button(QDialogButtonBox::Cancel)->click();
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_TRUE(s.connectionChanges.empty());
}

TEST(SetAddressValues, DottedTextAndAddressValue)
{
    bool ok = false;
    // The first octet is the high byte: 192, 168, 1, 10 are 0xC0, 0xA8, 0x01, 0x0A.
    EXPECT_EQ(CSetDeviceIpDlg::IpTextToValue("192.168.1.10", &ok), 0xC0A8010Au);
    EXPECT_TRUE(ok);
    // Leading zeros are read as decimal: 010 gives 10 (0x0A), not an octal 8.
    EXPECT_EQ(CSetDeviceIpDlg::IpTextToValue("010.000.000.001", &ok), 0x0A000001u);
    EXPECT_TRUE(ok);
    EXPECT_EQ(CSetDeviceIpDlg::IpValueToText(0xC0A8010Au), "192.168.1.10");
    EXPECT_EQ(CSetDeviceIpDlg::IpValueToText(0xFFFFFFFFu), "255.255.255.255");
    // Refused: an octet above 255, three or five parts, empty parts or text, a space, a sign, or
    // hex; each gives 0 with ok false.
    for (const char* text : {"300.1.1.1", "1.2.3", "1.2.3.4.5", "...", "", "1. 2.3.4", "+1.2.3.4", "1.2.3.0x4"}) {
        EXPECT_EQ(CSetDeviceIpDlg::IpTextToValue(text, &ok), 0u) << text;
        EXPECT_FALSE(ok) << text;
    }
}

// The window's side: offered only while not connected, searched again after
// a change.
using SetAddressCommand = StandInWindowTest;

TEST_F(SetAddressCommand, ConnectedControllerGetsNoDialog)
{
    FakeControllerState& s = ShowOne();
    CModalScript script({[](QWidget* modal) { modal->close(); }});
    // A connected controller gets no dialog, so the closing step is never used.
    window->OnSetIpController();
    QCoreApplication::processEvents();
    EXPECT_FALSE(script.Done());
    EXPECT_TRUE(s.connectionChanges.empty());
}

TEST_F(SetAddressCommand, AcceptedChangeSearchesAgainWithoutTheFindDialog)
{
    // Not connected, so the set-address button is enabled.
    FakeControllerState& s = ShowOne([](FakeControllerState& c) { c.connected = false; });
    ASSERT_TRUE(window->m_setIpButton->isEnabled());
    CFakeController found;
    found.State().name = "Found again";
    // The search after the change will find only this controller.
    api.State().controllers = {found.Handle()};

    bool sawDialog = false;
    // The first modal is the dialog, renamed and confirmed with OK; the second step answers Yes to
    // the question.
    CModalScript script({[&sawDialog](QWidget* modal) {
                             auto* dialog = qobject_cast<CSetDeviceIpDlg*>(modal);
                             sawDialog = dialog != nullptr;
                             if (!dialog) {
                                 modal->close();
                                 return;
                             }
                             dialog->m_userName->setText("Renamed");
                             dialog->m_buttonBox->button(QDialogButtonBox::Ok)->click();
                         },
                         CModalScript::Answer(QMessageBox::Yes)});
    window->m_setIpButton->click();
    EXPECT_TRUE(sawDialog);
    ASSERT_EQ(s.connectionChanges.size(), 1u);
    EXPECT_EQ(s.connectionChanges[0][3], "Renamed");
    // Exactly one search, and it runs without the find dialog.
    EXPECT_EQ(api.State().searches, 1);
    // The list is rebuilt from the search result, and nothing is selected afterwards.
    ASSERT_EQ(window->m_controllersTree->topLevelItemCount(), 1);
    EXPECT_EQ(window->m_controllersTree->topLevelItem(0)->text(2), "Found again");
    EXPECT_TRUE(window->SelectedController().IsNull());
}

TEST_F(SetAddressCommand, CancelledDialogSearchesNothing)
{
    ShowOne([](FakeControllerState& c) { c.connected = false; });
    CModalScript script({[](QWidget* modal) {
        // Cancel on the dialog; any other modal is closed.
        if (auto* dialog = qobject_cast<CSetDeviceIpDlg*>(modal))
            dialog->m_buttonBox->button(QDialogButtonBox::Cancel)->click();
        else
            modal->close();
    }});
    window->OnSetIpController();
    EXPECT_TRUE(script.Done());
    // A cancelled dialog starts no search, and the list keeps its one controller.
    EXPECT_EQ(api.State().searches, 0);
    EXPECT_EQ(window->m_controllersTree->topLevelItemCount(), 1);
}

} // namespace
} // namespace lucor::test
