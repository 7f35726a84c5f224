// The group broadcast command: the list it builds from the panels, the
// time-out around it and what it shows afterwards.
#include "ClientLogSupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QSpinBox>

namespace lucor::test {
namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

class Broadcast : public StandInWindowTest
{
protected:
    // Presses Broadcast with the answer to its question and OK for every
    // box after it.
    void Press(QMessageBox::StandardButton answer = QMessageBox::Yes)
    {
        // The script must exist before the click, because the question box runs its own event loop
        // inside click(). The first step answers the question, the second presses OK on the result
        // box, and any further box is closed.
        CModalScript script({CModalScript::Answer(answer), CModalScript::Answer(QMessageBox::Ok)});
        ASSERT_TRUE(window->m_broadcastButton->isEnabled());
        window->m_broadcastButton->click();
        // Copied while the script still lives, so the recorded boxes stay available to the test's
        // checks.
        seen = script.Seen();
    }
    FakeApiState& Api() { return api.State(); }

    std::vector<SeenBox> seen;
};

TEST_F(Broadcast, SendsTheShownValuesAsTwentyTwoPairs)
{
    ShowOne([](FakeControllerState& c) {
        c.group = "26";
        c.channels[1].triggerIndex = 1;
        c.voltages[0].autosense = true;
    });
    // Edits made here must come out in the pairs: the first trigger's delay of 20 becomes
    // TriggerDelayTime#0, and the unchecked second trigger sends TriggerMode#1 as 0.
    const std::vector<TriggerRow>& rows = Trigger()->Rows();
    rows[0].delaySpin->setValue(20);
    rows[1].enableBox->setChecked(false);
    // What the fields hold counts, not what they display.
    rows[1].onTimeSpin->setSuffix(QStringLiteral(" us"));
    Outputs()->ChannelRows()[3].currentSpin->setValue(1234);
    Outputs()->ChannelRows()[3].currentSpin->setPrefix(QStringLiteral("~"));
    // The mode is found by its value, whatever its entry says.
    window->m_modeCB->setItemText(window->m_modeCB->currentIndex(), QStringLiteral("Externer Trigger"));

    Press();
    ASSERT_EQ(Api().broadcasts.size(), 1u);
    // Six shared values, then four keys for each of the two triggers, then current and trigger
    // index for each of four channels: 6 + 8 + 8 = 22 pairs. Channel 1's index comes from the
    // state set above, and the others are -1.
    const Pairs expected = {
        {"Model", "VANT-NWLU4"},
        {"GroupID", "26"},
        {"RunMode", "2"},
        {"TriggerEdge", "1"},
        {"OutputVoltageMode", "1"},
        {"OutputVoltage", "24"},
        {"TriggerDelayTime#0", "20"},
        {"TriggerOnTime#0", "100"},
        {"TriggerOffTime#0", "800"},
        {"TriggerMode#0", "1"},
        {"TriggerDelayTime#1", "100"},
        {"TriggerOnTime#1", "100"},
        {"TriggerOffTime#1", "800"},
        {"TriggerMode#1", "0"},
        {"ChannelCurrent#0", "500"},
        {"ChannelTriggerIndex#0", "-1"},
        {"ChannelCurrent#1", "500"},
        {"ChannelTriggerIndex#1", "1"},
        {"ChannelCurrent#2", "500"},
        {"ChannelTriggerIndex#2", "-1"},
        {"ChannelCurrent#3", "1234"},
        {"ChannelTriggerIndex#3", "-1"},
    };
    EXPECT_EQ(Api().broadcasts[0], expected);
}

TEST_F(Broadcast, TimeOutIsThreeSecondsAroundTheCallAndTenAfterwards)
{
    ShowOne();
    // Starting from 7 rather than the default 10 shows that the 10 set afterwards is a fixed
    // value, not the earlier time-out restored.
    Api().timeout = 7;
    Press();
    // broadcastTimeouts records the time-out in force inside GroupBroadcast, so 3.0 proves it was
    // set before the call.
    EXPECT_EQ(Api().broadcastTimeouts, std::vector<double>{3.0});
    EXPECT_EQ(Api().timeoutsSet, (std::vector<double>{3.0, 10.0}));
    EXPECT_EQ(Api().timeout, 10.0);
}

TEST_F(Broadcast, AnsweringNoSendsNothingAndKeepsTheTimeOut)
{
    ShowOne();
    Api().timeout = 7;
    // Declining records only the question box, and no time-out is set, so it stays at 7.
    Press(QMessageBox::No);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].title, "LucorClient");
    EXPECT_EQ(seen[0].text, "Broadcast new params?\n");
    EXPECT_EQ(seen[0].icon, QMessageBox::Question);
    EXPECT_TRUE(Api().broadcasts.empty());
    EXPECT_TRUE(Api().timeoutsSet.empty());
}

TEST_F(Broadcast, EveryControllerTookThem)
{
    ShowOne();
    Press();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1].title, "Success");
    EXPECT_EQ(seen[1].text, "Broadcast successfull");
    EXPECT_EQ(seen[1].icon, QMessageBox::Information);
    EXPECT_EQ(seen[1].fontFamily, "Courier New");
    EXPECT_FALSE(seen[1].hasParent);
}

TEST_F(Broadcast, ListsTheControllersThatDidNot)
{
    ShowOne();
    // The rows pass through unchanged, each followed by a newline; the bold tags stay literal
    // because the box uses plain text.
    Api().replyRows = {"0011223344AA   192.168.1.100      VANT-NWLU4    <b>Line 2</b>",
                       "0011223344AB   0.0.0.0            VANT-NWLU4    Line 3"};
    Press();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1].title, "Unsuccessful controller list");
    EXPECT_EQ(seen[1].text, "0011223344AA   192.168.1.100      VANT-NWLU4    <b>Line 2</b>\n"
                            "0011223344AB   0.0.0.0            VANT-NWLU4    Line 3\n");
    EXPECT_EQ(seen[1].icon, QMessageBox::Warning);
    EXPECT_EQ(seen[1].textFormat, Qt::PlainText);
    EXPECT_EQ(seen[1].fontFamily, "Courier New");
    EXPECT_GE(seen[1].width, 500);
    EXPECT_FALSE(seen[1].hasParent);
}

TEST_F(Broadcast, RefusedByTheLibraryShowsNothing)
{
    ShowOne();
    // A refused call still records its pairs and sets 10 afterwards, yet no result box appears.
    Api().broadcastAccepted = false;
    Press();
    EXPECT_EQ(seen.size(), 1u); // only the question
    EXPECT_EQ(Api().broadcasts.size(), 1u);
    EXPECT_EQ(Api().timeout, 10.0);
}

TEST_F(Broadcast, WithoutSelectedControllerSendsNothing)
{
    // OnBroadcast is called directly, so Press's check that the button is enabled is not made.
    // With nothing selected, only the question is answered, and the time-out is still set to 10.
    CModalScript script({CModalScript::Answer(QMessageBox::Yes)});
    window->OnBroadcast();
    EXPECT_TRUE(script.Done());
    EXPECT_TRUE(Api().broadcasts.empty());
    EXPECT_EQ(Api().timeoutsSet, std::vector<double>{10.0});
}

TEST_F(Broadcast, RefusesAModeItCannotCarry)
{
    struct Case
    {
        const char* name;
        int mode; // 0: no entry chosen
    };
    // Mode 32 is made available so that it can be the running mode, yet it is refused. Mode 0,
    // with the combo cleared, means no entry at all. Both cases warn and send nothing.
    for (const Case& c : {Case{"Trigger", 32}, Case{"no mode", 0}}) {
        ShowOne([&c](FakeControllerState& device) {
            device.availableModes |= 32;
            device.runningMode = c.mode;
        });
        if (c.mode == 0)
            window->m_modeCB->setCurrentIndex(-1);
        // Reset for each case, because both cases share the fixture's API state.
        Api().timeout = 7;
        Api().timeoutsSet.clear();
        Press();
        ASSERT_EQ(seen.size(), 2u) << c.name;
        EXPECT_EQ(seen[1].icon, QMessageBox::Warning) << c.name;
        EXPECT_TRUE(seen[1].text.contains(c.mode ? "cannot be sent" : "choose a running mode")) << c.name;
        EXPECT_TRUE(Api().broadcasts.empty()) << c.name;
        EXPECT_EQ(Api().timeoutsSet, std::vector<double>{10.0}) << c.name;
    }
}

TEST_F(Broadcast, TriggerPanelReadsBackBeforeItsNextAction)
{
    FakeControllerState& s = ShowOne();
    Press();
    // Clearing begun leaves only what the trigger button starts after the broadcast, so its first
    // entry can be checked.
    s.begun.clear();
    Trigger()->OnTriggerButton();
    ASSERT_FALSE(s.begun.empty());
    EXPECT_EQ(s.begun.front(), 1);

    // Also when the model test fails: a confirmed broadcast always marks it.
    s.model = "PWLU1";
    // Only Yes is scripted, so any box after the question is closed without an answer.
    CModalScript script({CModalScript::Answer(QMessageBox::Yes)});
    window->OnBroadcast();
    EXPECT_EQ(Api().broadcasts.size(), 1u);
    EXPECT_EQ(Api().timeout, 10.0);
    s.begun.clear();
    Trigger()->OnTriggerButton();
    ASSERT_FALSE(s.begun.empty());
}

} // namespace
} // namespace lucor::test
